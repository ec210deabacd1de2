#include "places/PlaceIndex.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "places/PlaceData.h"
#include "places/PlaceSnapshot.h"

#include <QMutex>
#include <algorithm>
#include <QThread>
#include <QThreadPool>

namespace places {

struct PlaceIndex::Job {
    std::atomic_bool cancelled{false};
    std::unique_ptr<QThread> thread;
    QMutex mutex; // guards the fields below
    std::unique_ptr<PlaceData> data;
    int errorNumber = 0;
    QString errorDescription;
};

namespace {

std::unique_ptr<PlaceData> readAll(engine::Database &db, const std::atomic_bool *cancelled)
{
    auto data = std::make_unique<PlaceData>();
    if (!PlaceSnapshot::read(db, *data, cancelled) || !data->prepare(cancelled))
        return nullptr;
    return data;
}

} // namespace

PlaceIndex::PlaceIndex(QObject *parent) : QObject(parent) {}

PlaceIndex::~PlaceIndex()
{
    // Every read still going on ends within one block of rows: each is
    // waited for, so none outlives the index it reports to.
    stopJob();
    for (const std::shared_ptr<Job> &job : std::exchange(m_stopped, {}))
        job->thread->wait();
}

PlaceIndex::Opener PlaceIndex::openerFor(const engine::Database &db, const QString &password)
{
    // A second connection to the file the program holds open: the program
    // checks the file on its own connection, so this one reads at once.
    engine::Database::OpenCheck check;
    check.skip = true;
    return db.opener(password, check);
}

void PlaceIndex::stopJob()
{
    // Cancelled, not waited for: a read ends within one block of rows on its
    // own thread, and is let go when it has (finished()).
    if (!m_job)
        return;
    m_job->cancelled = true;
    m_stopped.push_back(std::exchange(m_job, nullptr));
}

void PlaceIndex::finished(const std::shared_ptr<Job> &job)
{
    if (job == m_job) {
        takeIn(job);
        return;
    }
    const auto it = std::find(m_stopped.begin(), m_stopped.end(), job);
    if (it != m_stopped.end()) {
        job->thread->wait(); // it has returned: only the thread's own end is left
        m_stopped.erase(it);
    }
}

void PlaceIndex::load(Opener open)
{
    stopJob();
    m_changes.clear();
    auto job = std::make_shared<Job>();
    m_job = job;
    // The thread sees its job by address only: the index keeps the job until
    // the thread has ended.
    Job *running = job.get();
    job->thread.reset(QThread::create([running, open = std::move(open)] {
        std::unique_ptr<PlaceData> data;
        int number = 0;
        QString description;
        try {
            std::unique_ptr<engine::Database> db = open();
            data = readAll(*db, &running->cancelled);
        } catch (const engine::Error &e) {
            number = e.number();
            description = e.description();
        } catch (const std::exception &e) {
            number = engine::ErrInternal;
            description = QString::fromLocal8Bit(e.what());
        }
        QMutexLocker lock(&running->mutex);
        running->data = std::move(data);
        running->errorNumber = number;
        running->errorDescription = description;
    }));
    // Queued to this object's thread; dropped with the index.
    connect(job->thread.get(), &QThread::finished, this, [this, job] { finished(job); }, Qt::QueuedConnection);
    job->thread->start(QThread::LowPriority);
}

void PlaceIndex::takeIn(std::shared_ptr<Job> job)
{
    if (job != m_job)
        return; // stopped, replaced, or already taken in by waitForReady
    job->thread->wait();
    m_job.reset();
    std::unique_ptr<PlaceData> data;
    int number = 0;
    QString description;
    {
        QMutexLocker lock(&job->mutex);
        data = std::move(job->data);
        number = job->errorNumber;
        description = job->errorDescription;
    }
    const QList<Change> changes = std::exchange(m_changes, {});
    if (!data) {
        emit loadFailed(number, description);
        return;
    }
    for (const Change &c : changes) {
        if (c.stored)
            data->rowStored(c.table, c.rowid, c.row);
        else
            data->rowDeleted(c.table, c.rowid);
    }
    data->prepare();
    // The index it replaces holds a million rows' worth of memory: it is
    // let go on a thread of the pool, not here.
    if (std::shared_ptr<PlaceData> old = std::exchange(m_data, std::move(data)))
        QThreadPool::globalInstance()->start([old]() mutable { old.reset(); });
    emit ready();
}

void PlaceIndex::loadNow(engine::Database &db)
{
    stopJob();
    m_changes.clear();
    m_data = readAll(db, nullptr);
    emit ready();
}

bool PlaceIndex::waitForReady(int msecs)
{
    if (m_job && m_job->thread->wait(QDeadlineTimer(msecs)))
        takeIn(m_job);
    return isReady() && !m_job;
}

void PlaceIndex::rowStored(Table table, qint64 rowid, const PlaceRow &row)
{
    if (m_data)
        m_data->rowStored(table, rowid, row);
    if (m_job)
        m_changes.append({true, table, rowid, row});
}

void PlaceIndex::rowDeleted(Table table, qint64 rowid)
{
    if (m_data)
        m_data->rowDeleted(table, rowid);
    if (m_job)
        m_changes.append({false, table, rowid, {}});
}

PlaceResults PlaceIndex::find(const QString &text, Table shownIn, int limit) const
{
    return m_data ? PlaceQuery::find(*m_data, text, shownIn, limit) : PlaceResults();
}

AddressCheck PlaceIndex::check(const QString &address) const
{
    return m_data ? AddressChecker::check(*m_data, address) : AddressCheck();
}

} // namespace places
