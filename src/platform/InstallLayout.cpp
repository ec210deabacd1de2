#include "platform/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

InstallLayout::InstallLayout(const QString &executableFolder) : m_programFolder(executableFolder)
{
    const QDir beside(executableFolder);
    if (QFileInfo(beside.filePath(QStringLiteral("DATA"))).isDir())
        return;
    const QString shared = QDir::cleanPath(beside.filePath(QStringLiteral(VELMORA_SHARE_FROM_BIN)));
    if (QFileInfo(shared + QStringLiteral("/DATA/Velmora.mdb")).isFile()) {
        m_installed = true;
        m_programFolder = shared;
    }
}

const InstallLayout &InstallLayout::current()
{
    // The kernel's own link: right however the program was started, also
    // before QCoreApplication exists, and through symbolic links to it.
    static const InstallLayout layout(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path());
    return layout;
}
