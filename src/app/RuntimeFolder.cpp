#include "app/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    const uid_t uid = ::geteuid();
    const passwd *account = ::getpwuid(uid);
    const QString name = account ? QString::fromLocal8Bit(account->pw_name) : QString::number(uid);
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + name;
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // Whatever was there (made by anyone, or a link) must be this account's
    // own private folder.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid
        || (info.st_mode & 0777) != 0700)
        return {};
    qputenv("XDG_RUNTIME_DIR", native);
    return folder;
}
