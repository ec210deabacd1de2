#include "platform/DatabaseFile.h"

#include "engine/DefaultPassword.h"
#include "engine/Error.h"
#include "repair/Salvage.h"
#include "engine/ServerAddress.h"
#include "filestorage/StorageDamage.h"
#include "platform/InstallLayout.h"
#include "platform/KeptRepairReport.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/RepairMessages.h"
#include "platform/Settings.h"
#include "platform/StorageNotice.h"
#include "platform/UserDatabase.h"
#include "resources/ShippedLabels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>

#include <memory>

bool databaseFileExists(const QString &path)
{
    // A server's database is there or not when it is opened.
    if (engine::isServerAddress(path))
        return true;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

namespace {

/// A file that nothing authenticates under the password may just as well be
/// damaged: ER49 says so, in the built-in English since nothing of the file
/// can be read. Any other failure: the engine's description.
QString openFailureText(const engine::Error &error)
{
    if (error.number() == engine::ErrNotValidPassword && !engine::isServerAddress(gcDatabasePath))
        return RepairMessages(nullptr).word(QStringLiteral("ER49"));
    return error.description();
}

void showUnexpected(const QString &description)
{
    platform().msgBox(QStringLiteral("Unexpected Error: ") + description);
}

/// A database on a server that cannot be opened is said as the windows say
/// a server's failure: the notice of its kind (out of reach, login refused,
/// no such database, no answer in time) with the server's words beside it.
/// The language stored in the database cannot be read: the notice is in the
/// language chosen for this run, else in English, from the program's own
/// copy of the labels. Empty for an error that has no notice.
QString serverFailureText(const engine::Error &error)
{
    const QString key = storageFailureLabel(error, true);
    const ShippedLabels::Row *row = key.isEmpty() ? nullptr : ShippedLabels::find(key);
    if (!row)
        return {};
    const QString &language = languageForThisRun();
    const bool thai = !language.isEmpty() && language != QLatin1String("E") && !row->other.isEmpty();
    return storageNoticeText(thai ? row->other : row->english, error.description());
}

/// The check of a large file that changed since its last check reads it all:
/// seconds on a million rows, before any window is up. From the second on, a
/// small window says what is going on and keeps painting.
class CheckProgress {
public:
    explicit CheckProgress(const QString &path) : m_path(path) { m_clock.start(); }

    void step()
    {
        if (m_clock.elapsed() < kQuietMs)
            return;
        if (!m_dialog) {
            m_dialog = std::make_unique<QProgressDialog>();
            m_dialog->setWindowTitle(QStringLiteral("Velmora"));
            m_dialog->setLabelText(QStringLiteral("Checking the database %1 ...").arg(QFileInfo(m_path).fileName()));
            m_dialog->setCancelButton(nullptr);
            m_dialog->setRange(0, 0); // how long is not known
            m_dialog->setMinimumDuration(0);
            m_dialog->setAccessibleName(m_dialog->labelText());
            m_dialog->show();
        }
        m_dialog->setValue(0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    static constexpr qint64 kQuietMs = 1000;
    QString m_path;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
};

/// Damage met in the file while it is in use: the stamp of its last check
/// stops vouching for it at once, so the next start reads it through, finds
/// the damage and offers the repair, even if this run ends without closing.
void watchForDamage()
{
    engine::storagedamage::setObserver([](const QString &) {
        const auto forget = [] { SaveSetting(QStringLiteral("CheckedDatabase"), QString()); };
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            forget();
        else // a thread of its own (the index of places) met it: the settings are the program thread's
            QMetaObject::invokeMethod(app, forget, Qt::QueuedConnection);
    });
}

/// A repair whose report a killed start never showed: said now, from the
/// repaired file's label table.
void showKeptRepairReport()
{
    const std::optional<engine::RepairReport> kept = takeKeptRepairReport(gcDatabasePath);
    if (kept)
        platform().msgBox(RepairMessages(goDatabase.get()).finished(*kept));
}

qint64 &largeFileSize()
{
    static qint64 bytes = -1;
    return bytes;
}

std::function<void(int)> &repairStepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

void setLargeDatabaseFile(qint64 bytes)
{
    largeFileSize() = bytes;
}

void setRepairStepHook(std::function<void(int step)> hook)
{
    repairStepHook() = std::move(hook);
}

QString defaultDatabasePath()
{
    const QString shipped = programFolder() + QStringLiteral("/DATA/Velmora.mdb");
    if (!InstallLayout::current().installed())
        return shipped;
    // Nobody may write the installed file: each user opens their own copy.
    const QString copy = UserDatabase::path();
    QString error;
    if (!UserDatabase::provide(shipped, copy, &error))
        qWarning("velmora: %s", qUtf8Printable(error));
    return copy;
}

void rememberCheckedDatabase()
{
    if (goDatabase && goDatabase->isOpen())
        SaveSetting(QStringLiteral("CheckedDatabase"), goDatabase->checkedStamp());
}

bool repairDatabaseFile()
{
    engine::Repair repair(gcDatabasePath, gcPassword, repairStepHook());
    std::unique_ptr<RepairMessages> messages;
    {
        // The texts come from the repaired copy, in its own language.
        std::unique_ptr<engine::Database> copy = repair.openCopy();
        messages = std::make_unique<RepairMessages>(copy.get());
    }
    if (!RepairMessages::neededTablesLost(repair.report()).isEmpty()) {
        // Running without one of them would show blank menus or an empty
        // directory as if all were well: the damaged file stays as it is.
        platform().msgBox(messages->neededTablesLost(repair.report(), gcDatabasePath), MsgStyle::Critical);
        return false;
    }
    // Kept before the copy takes the file's place, shown at the next start
    // if this one ends before it has said it.
    const engine::RepairReport report =
        repair.commit([](const engine::RepairReport &done) { keepRepairReport(gcDatabasePath, done); });
    engine::storagedamage::forget(); // the file at the path is a new one
    platform().msgBox(messages->finished(report));
    forgetRepairReport();
    return true;
}

bool OpenDatabaseFile()
{
    bool defaultTried = false;
    bool repairTried = false;
    goDatabase.reset();
    // A server's password is never kept in the address that is saved or
    // shown: the address's own, else the setting ServerPassword, else libpq's
    // own sources (~/.pgpass, a service file).
    if (engine::isServerAddress(gcDatabasePath))
        gcPassword = engine::takeServerPassword(gcDatabasePath, GetSetting(QStringLiteral("ServerPassword")));
    watchForDamage();
    for (;;) {
        try {
            engine::Database::OpenCheck check;
            check.checkedStamp = GetSetting(QStringLiteral("CheckedDatabase"));
            CheckProgress progress(gcDatabasePath);
            check.checking = [&progress] { progress.step(); };
            // A large file is checked once the window is up (DatabaseCheck).
            check.deferLarge = true;
            if (largeFileSize() >= 0)
                check.checkAtOpenUpTo = largeFileSize();
            goDatabase = engine::Database::open(gcDatabasePath, gcPassword, check);
            rememberCheckedDatabase();
            if (!goDatabase->onServer())
                showKeptRepairReport();
            return true;
        } catch (const engine::Error &error) {
            if (error.number() == engine::ErrFileNotFound && !defaultTried) {
                defaultTried = true;
                platform().msgBox(QStringLiteral("Unexpected Error: ") + error.description() + QLatin1Char('\r')
                                  + QStringLiteral("Default Database is opened (") + defaultDatabasePath()
                                  + QLatin1Char(')'));
                gcDatabasePath = defaultDatabasePath();
                continue;
            }
            if (error.number() == engine::ErrDatabaseDamaged && !repairTried) {
                repairTried = true;
                platform().msgBox(QStringLiteral("Database is corrupt. Attempting repair..."));
                try {
                    if (!repairDatabaseFile())
                        return false;
                } catch (const engine::Error &repairError) {
                    showUnexpected(openFailureText(repairError));
                    return false;
                } catch (const std::exception &repairError) {
                    showUnexpected(QString::fromStdString(repairError.what()));
                    return false;
                }
                continue;
            }
            const QString serverFailure =
                engine::isServerAddress(gcDatabasePath) ? serverFailureText(error) : QString();
            if (!serverFailure.isEmpty())
                platform().msgBox(serverFailure, MsgStyle::OkOnly | MsgStyle::Critical);
            else
                showUnexpected(openFailureText(error));
            return false;
        } catch (const std::exception &error) {
            showUnexpected(QString::fromStdString(error.what()));
            return false;
        }
    }
}
