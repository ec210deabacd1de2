/*
 * Starts the windowed program. It takes the database path from the DataBaseZ setting, falling back
 * to the default path when that is empty or names no file, takes the stored password, and opens
 * the database. It then creates and shows the main window and says once that the database is
 * read-only when it is.
 */
#include "app/Main.h"

#include "engine/DefaultPassword.h"
#include "mainwindow/frmMain.h"
#include "platform/DatabaseFile.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/Settings.h"
#include "platform/StorageNotice.h"

bool Main()
{
    gcDatabasePath = GetSetting(QStringLiteral("DataBaseZ"));
    if (gcDatabasePath.isEmpty())
        gcDatabasePath = defaultDatabasePath();
    if (!databaseFileExists(gcDatabasePath))
        gcDatabasePath = defaultDatabasePath();
    // Without a stored password, the built-in default is used.
    gcPassword = GetSetting(QStringLiteral("DatabasePassword"), QString::fromUtf8(engine::kDefaultPasswordUtf8));

    if (!OpenDatabaseFile())
        return false;

    goMainForm = new frmMain;
    giToolbarCount = 0;
    goMainForm->show();
    // Labels are read once the frame has loaded its label table.
    if (goDatabase->readOnly())
        platform().msgBox(storageNoticeText(goMainForm->GetWord(QString::fromLatin1(kReadOnlyNoticeLabel)),
                                            goDatabase->readOnlyReason()),
                          MsgStyle::OkOnly | MsgStyle::Exclamation);
    return true;
}
