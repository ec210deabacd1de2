#include "app/StartUp.h"

#include "app/Globals.h"
#include "app/Platform.h"
#include "app/Settings.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"
#include "engine/Salvage.h"
#include "mainwindow/frmMain.h"

#include <QFileInfo>

namespace {

/// A file is there when the path names something other than a folder; hidden
/// files count like any other.
bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

void showUnexpected(const QString &description)
{
    platform().MsgBox(QStringLiteral("Unexpected Error: ") + description);
}

} // namespace

QString DefaultDatabasePath()
{
    return ProgramFolder() + QStringLiteral("/DATA/Velmora.mdb");
}

void RememberCheckedDatabase()
{
    if (goDatabase && goDatabase->isOpen())
        SaveSetting(QStringLiteral("CheckedDatabase"), goDatabase->checkedStamp());
}

bool OpenDatabaseFile()
{
    bool defaultTried = false;
    bool repairTried = false;
    goDatabase.reset();
    for (;;) {
        try {
            engine::Database::OpenCheck check;
            check.checkedStamp = GetSetting(QStringLiteral("CheckedDatabase"));
            goDatabase = engine::Database::open(gcDatabasePath, gcPassword, check);
            RememberCheckedDatabase();
            return true;
        } catch (const engine::Error &error) {
            if (error.number() == engine::ErrFileNotFound && !defaultTried) {
                defaultTried = true;
                platform().MsgBox(QStringLiteral("Unexpected Error: ") + error.description() + QLatin1Char('\r')
                                  + QStringLiteral("Default Database is opened (") + DefaultDatabasePath()
                                  + QLatin1Char(')'));
                gcDatabasePath = DefaultDatabasePath();
                continue;
            }
            if (error.number() == engine::ErrDatabaseDamaged && !repairTried) {
                repairTried = true;
                platform().MsgBox(QStringLiteral("Database is corrupt. Attempting repair..."));
                try {
                    const engine::RepairReport report = engine::repairDatabase(gcDatabasePath, gcPassword);
                    platform().MsgBox(QStringLiteral("Repair finished. Rows that could not be saved: %1.\r"
                                                     "The damaged original is kept as %2")
                                          .arg(report.compact.rowsLost)
                                          .arg(report.backupPath));
                } catch (const engine::Error &repairError) {
                    showUnexpected(repairError.description());
                    return false;
                } catch (const std::exception &repairError) {
                    showUnexpected(QString::fromStdString(repairError.what()));
                    return false;
                }
                continue;
            }
            showUnexpected(error.description());
            return false;
        } catch (const std::exception &error) {
            showUnexpected(QString::fromStdString(error.what()));
            return false;
        }
    }
}

bool Main()
{
    gcDatabasePath = GetSetting(QStringLiteral("DataBaseZ"));
    if (gcDatabasePath.isEmpty())
        gcDatabasePath = DefaultDatabasePath();
    if (!fileExists(gcDatabasePath))
        gcDatabasePath = DefaultDatabasePath();
    gcPassword = GetSetting(QStringLiteral("DatabasePassword"), QString::fromUtf8(engine::kDefaultPasswordUtf8));

    if (!OpenDatabaseFile())
        return false;

    goMainForm = new frmMain;
    giToolbarCount = 0;
    goMainForm->show();
    return true;
}
