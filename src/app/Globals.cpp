/*
 * Holds the state the running program shares, and the program folder, which SetProgramFolder can
 * override.
 */
#include "app/Globals.h"

#include "app/InstallLayout.h"

QString gcDatabasePath;
QString gcPassword;
std::unique_ptr<engine::Database> goDatabase;
frmMain *goMainForm = nullptr;
qint16 giToolbarCount = 0;
QString gcLanguage;

namespace {
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    const QString &chosen = programFolderOverride();
    // An empty override falls back to the install layout's folder.
    return (chosen.isEmpty() ? InstallLayout::current().programFolder() : chosen).trimmed();
}

void SetProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}
