#include "places/PlaceIndex.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "places/PlaceData.h"
#include "places/PlaceSnapshot.h"

#include <QMutex>
#include <QThread>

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
    stopJob();
}

PlaceIndex::Opener PlaceIndex::openerFor(const engine::Database &db, const QString &password)
{
    return [path = db.path(), password, stamp = db.checkedStamp()] {
        engine::Database::OpenCheck check;
        check.checkedStamp = stamp;
        return engine::Database::open(path, password, check);
    };
}

void PlaceIndex::stopJob()
{
    if (!m_job)
        return;
    m_job->cancelled = true;
    m_job->thread->wait();
    m_job.reset();
}

void PlaceIndex::load(Opener open)
{
    stopJob();
    m_changes.clear();
    auto job = std::make_shared<Job>();
    m_job = job;
    job->thread.reset(QThread::create([this, job, open = std::move(open)] {
        std::unique_ptr<PlaceData> data;
        int number = 0;
        QString description;
        try {
            std::unique_ptr<engine::Database> db = open();
            data = readAll(*db, &job->cancelled);
        } catch (const engine::Error &e) {
            number = e.number();
            description = e.description();
        } catch (const std::exception &e) {
            number = engine::ErrInternal;
            description = QString::fromLocal8Bit(e.what());
        }
        {
            QMutexLocker lock(&job->mutex);
            job->data = std::move(data);
            job->errorNumber = number;
            job->errorDescription = description;
        }
        if (!job->cancelled)
            QMetaObject::invokeMethod(this, [this, job] { takeIn(job); }, Qt::QueuedConnection);
    }));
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
    m_data = std::move(data);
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
