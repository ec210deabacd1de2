#include "platform/DatabaseCheck.h"

#include "engine/Database.h"
#include "engine/Error.h"

#include <QThread>

#include <atomic>

struct DatabaseCheck::Run {
    std::atomic_bool cancelled{false};
    std::unique_ptr<QThread> thread;
    // Written by the thread, read after it has finished.
    Verdict verdict = Verdict::Failed;
    QString stamp;
    int errorNumber = 0;
    QString description;
};

DatabaseCheck::DatabaseCheck(QObject *parent) : QObject(parent) {}

DatabaseCheck::~DatabaseCheck()
{
    stop();
}

void DatabaseCheck::stop()
{
    if (!m_run)
        return;
    m_run->cancelled = true;
    m_run->thread->wait();
    m_run.reset();
}

void DatabaseCheck::start(const QString &path, const QString &password)
{
    stop();
    auto run = std::make_shared<Run>();
    m_run = run;
    // The thread sees its run by address only: this object keeps the run
    // until the thread has ended.
    Run *r = run.get();
    r->thread.reset(QThread::create([r, path, password] {
        try {
            engine::Database::OpenCheck check;
            // Asked every 50 ms while the check reads: a stop ends it there.
            check.checking = [r] {
                if (r->cancelled)
                    throw engine::Error(engine::ErrInternal, QStringLiteral("The check was stopped."));
            };
            const std::unique_ptr<engine::Database> db = engine::Database::open(path, password, check);
            r->stamp = db->checkedStamp();
            r->verdict = Verdict::Sound;
        } catch (const engine::Error &error) {
            r->verdict = error.number() == engine::ErrDatabaseDamaged ? Verdict::Damaged : Verdict::Failed;
            r->errorNumber = error.number();
            r->description = error.description();
        } catch (const std::exception &error) {
            r->errorNumber = engine::ErrInternal;
            r->description = QString::fromLocal8Bit(error.what());
        }
    }));
    connect(
        r->thread.get(), &QThread::finished, this,
        [this, run] {
            if (run != m_run)
                return; // stopped meanwhile
            run->thread->wait();
            m_run.reset();
            emit finished(run->verdict, run->stamp, run->errorNumber, run->description);
        },
        Qt::QueuedConnection);
    r->thread->start();
}
