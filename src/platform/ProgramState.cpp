/*
 * Defines the program-wide globals, an optional override of the program folder, the language
 * chosen for this run, and a reset that puts all of them, the run-only settings and the failure
 * words back to their start-up values.
 */
#include "platform/ProgramState.h"

#include "platform/FailureGuard.h"
#include "platform/InstallLayout.h"
#include "platform/Settings.h"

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

QString programFolder()
{
    const QString &chosen = programFolderOverride();
    // Trimming applies to an override as well as to the installed folder, so " /tmp/x " gives
    // "/tmp/x".
    return (chosen.isEmpty() ? InstallLayout::current().programFolder() : chosen).trimmed();
}

void setProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}

QString &languageForThisRun()
{
    static QString code;
    return code;
}

void resetProgramState()
{
    // Resetting the pointer closes the database; the main window pointer is only set to null, not
    // deleted.
    goDatabase.reset();
    goMainForm = nullptr;
    giToolbarCount = 0;
    gcDatabasePath.clear();
    gcPassword.clear();
    gcLanguage.clear();
    languageForThisRun().clear();
    setProgramFolder({});
    clearSettingsForThisRun();
    setFailureWords({});
}
