// The jobs of a CheckedList, each on a thread of its own: reading where the
// rows start, checking them, saving the list.
#include "addresslist/CheckedList.h"

#include "addresslist/CheckedListShared.h"
#include "addresslist/ColumnGuess.h"
#include "addresslist/CsvWriter.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "places/PlaceData.h"
#include "places/PlaceQuery.h"
#include "places/PlaceSnapshot.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

using places::AddressCheck;

namespace addresslist {

namespace {

// Handing rows over 4096 at a time takes the mutex once per batch instead of once per row.
constexpr size_t kRowsAtOnce = 4096; // rows read before they are handed over
// Rows sent to checkAll at once. Cancelling is seen between batches, and checkAll also gets the
// flag.
constexpr qsizetype kChecksAtOnce = 256;

} // namespace

void CheckedList::stopJob()
{
    if (m_thread.joinable()) {
        // The flag asks the thread to stop at its next test, and join waits for it. Results not
        // yet polled are dropped with m_shared.
        m_shared->cancelled = true;
        m_thread.join();
    }
    m_shared.reset();
    m_job = Job::None;
}

void CheckedList::cancel()
{
    // Only sets the flag: the job ends later, and poll() reports it with cancelled set.
    if (m_shared)
        m_shared->cancelled = true;
}

bool CheckedList::waitForJob(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    // Polls every 5 ms until the job ends or the deadline passes; poll() joins the thread once it
    // reports finished.
    while (m_job != Job::None && !deadline.hasExpired()) {
        poll();
        if (m_job != Job::None)
            QThread::msleep(5);
    }
    return m_job == Job::None;
}

bool CheckedList::startReading()
{
    if (m_job != Job::None || !isOpen())
        return false;
    m_rows.clear();
    m_counts = {};
    m_cellCache.clear();
    m_shared = std::make_shared<Shared>();
    m_shared->path = m_path;
    m_shared->format = m_format;
    m_job = Job::Reading;
    m_shared->job = int(Job::Reading);
    // The thread holds its own reference to Shared.
    m_thread = std::thread([this, shared = m_shared] { runReading(shared); });
    return true;
}

void CheckedList::runReading(std::shared_ptr<Shared> shared)
{
    ListFile file;
    if (file.open(shared->path) == ListFile::Status::CannotOpen || !file.start(shared->format)) {
        shared->fail(file.error());
        return;
    }
    // Progress is in bytes: total is the file size and done is the reader's position.
    shared->total = file.size();
    std::vector<Row> rows;
    CsvRecord record;
    auto handOver = [&] {
        const QMutexLocker lock(&shared->mutex);
        shared->newRows.insert(shared->newRows.end(), rows.begin(), rows.end());
        rows.clear();
    };
    while (!shared->cancelled && file.next(record)) {
        Row r;
        r.offset = record.offset;
        r.line = record.line;
        r.problem = record.problem;
        // Broken records still become rows, kept as Unreadable with their offset.
        r.state = record.broken() ? State::Unreadable : State::NotChecked;
        rows.push_back(std::move(r));
        // With 10000 rows, handovers happen at 4096 and 8192 rows, and the last 1808 rows go after
        // the loop.
        if (rows.size() >= kRowsAtOnce) {
            handOver();
            shared->done = file.position();
        }
    }
    // This runs after a cancel too, so rows read before it still arrive.
    handOver();
    shared->done = file.position();
    // A read error is reported as a failure instead of finish.
    if (!file.error().isEmpty())
        shared->fail(file.error());
    else
        shared->finish();
}

bool CheckedList::startChecking(const QList<int> &columns, std::optional<places::Table> language, Opener open)
{
    // Needs no running job, an open list, and either an opener or the places of an earlier check.
    if (m_job != Job::None || !isOpen() || (!open && !m_data))
        return false;
    m_columns = columns;
    m_language = language;
    m_cellCache.clear();
    m_shared = std::make_shared<Shared>();
    Shared &s = *m_shared;
    s.path = m_path;
    s.format = m_format;
    s.columns = columns;
    // The thread reads its own copy of the edits.
    s.edits = m_edits;
    // With an opener, data is null, so the thread loads fresh places.
    s.data = open ? nullptr : m_data;
    s.offsets.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        s.offsets.push_back(m_rows[i].offset);
        // Earlier choices are remembered by place number so the new check can pick the fit that
        // has the same place.
        if (m_rows[i].chosen >= 0 && m_rows[i].hasPlace)
            s.choices.insert(int(i), m_rows[i].place);
    }
    s.total = qint64(m_rows.size());
    // What an earlier check found is of other columns or places: put away.
    m_counts = {};
    for (Row &r : m_rows) {
        // Counts are rebuilt from zero. Problem rows go back to Unreadable unless edited, because
        // an edit gives them an address.
        r.state = r.problem == CsvRecord::Problem::None || m_edits.contains(int(&r - m_rows.data()))
                      ? State::NotChecked
                      : State::Unreadable;
        r.written.clear();
        r.hasPlace = false;
        r.chosen = -1;
        ++m_counts[size_t(r.state)];
    }
    // The thread moves shared->job from Loading to Checking, and poll() mirrors that.
    m_job = open ? Job::Loading : Job::Checking;
    s.job = int(m_job);
    m_thread = std::thread([this, shared = m_shared, open = std::move(open)] { runChecking(shared, open); });
    return true;
}

void CheckedList::runChecking(std::shared_ptr<Shared> shared, Opener open)
{
    std::shared_ptr<const places::PlaceData> data = shared->data;
    if (!data) {
        try {
            std::unique_ptr<engine::Database> db = open();
            auto fresh = std::make_shared<places::PlaceData>();
            // When read returns false, the job ends as finished with no error and no places
            // loaded.
            if (!places::PlaceSnapshot::read(*db, *fresh, &shared->cancelled))
                return shared->finish();
            fresh->prepare();
            data = fresh;
        } catch (const engine::Error &error) {
            return shared->fail(error.description());
        }
    }
    {
        const QMutexLocker lock(&shared->mutex);
        // poll() takes these places into m_data under the same mutex.
        shared->loaded = data;
    }
    shared->job = int(Job::Checking);

    ListFile file;
    if (file.open(shared->path) == ListFile::Status::CannotOpen || !file.start(shared->format))
        return shared->fail(file.error());
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    const auto rows = qsizetype(shared->offsets.size());
    qsizetype i = 0;
    CsvRecord record;
    while (i < rows && !shared->cancelled) {
        QList<qsizetype> batch;
        QList<Row> bases;
        QStringList addresses;
        QList<qsizetype> checked; // the rows of `addresses`
        while (batch.size() < kChecksAtOnce && i < rows) {
            // Each record must start at the offset read earlier. Running out of records or a
            // mismatch without a read error means the file changed since it was read.
            if (!file.next(record) || record.offset != shared->offsets[size_t(i)])
                return file.error().isEmpty() ? shared->fileChanged() : shared->fail(file.error());
            Row base;
            base.offset = record.offset;
            base.line = record.line;
            base.problem = record.problem;
            // Rows that get no address keep this Unreadable base.
            base.state = State::Unreadable;
            batch.append(i);
            bases.append(base);
            // An edit wins over the cells, even for a broken record.
            if (const auto edit = shared->edits.constFind(int(i)); edit != shared->edits.constEnd()) {
                addresses.append(*edit);
                // checked maps each address to its batch slot: batch slots 0 to 3 with slot 1
                // broken and unedited give three addresses and checked = {0, 2, 3}.
                checked.append(batch.size() - 1);
            } else if (!record.broken()) {
                addresses.append(ColumnGuess::join(record.cells, shared->columns));
                checked.append(batch.size() - 1);
            }
            ++i;
        }
        QList<AddressCheck> checks;
        // checkAll fills checks in the order of addresses.
        ListCheck::checkAll(*data, addresses, checks, &pool, &shared->cancelled);
        // A cancelled batch is dropped, so its rows stay NotChecked.
        if (shared->cancelled)
            break;
        std::vector<Result> results;
        results.reserve(size_t(batch.size()));
        qsizetype next = 0;
        for (qsizetype b = 0; b < batch.size(); ++b) {
            // Walks batch and checked together, moving `next` on each time a checked slot is met.
            if (next < checked.size() && checked.at(next) == b) {
                const AddressCheck &check = checks.at(next);
                int chosen = -1;
                if (const auto choice = shared->choices.constFind(int(batch.at(b))); choice != shared->choices.constEnd())
                    for (qsizetype f = 0; f < check.fits.size() && chosen < 0; ++f)
                        if (check.fits.at(f).place.place == *choice || check.fits.at(f).otherPlace.place == *choice)
                            chosen = int(f);
                results.push_back({int(batch.at(b)), rowOutcome(bases.at(b), check, addresses.at(next), chosen)});
                ++next;
            } else {
                results.push_back({int(batch.at(b)), bases.at(b)});
            }
        }
        {
            const QMutexLocker lock(&shared->mutex);
            shared->results.insert(shared->results.end(), std::make_move_iterator(results.begin()),
                                   std::make_move_iterator(results.end()));
        }
        // done counts rows taken into batches so far.
        shared->done = i;
    }
    // Also reached after a cancel; poll() then reports cancelled.
    shared->finish();
}

bool CheckedList::startSaving(const QString &path)
{
    if (m_job != Job::None || !isOpen())
        return false;
    m_shared = std::make_shared<Shared>();
    m_shared->path = m_path;
    m_shared->format = m_format;
    m_shared->columns = m_columns;
    m_shared->total = QFileInfo(m_path).size();
    m_job = Job::Saving;
    m_shared->job = int(Job::Saving);
    m_thread = std::thread([this, shared = m_shared, path] { runSaving(shared, path); });
    return true;
}

// Reads m_rows, m_edits and m_data, which the list leaves alone while it saves.
void CheckedList::runSaving(std::shared_ptr<Shared> shared, QString target)
{
    ListFile file;
    if (file.open(shared->path) == ListFile::Status::CannotOpen || !file.start(shared->format))
        return shared->fail(file.error());
    // QSaveFile replaces the target only on commit, so a cancelled or failed save leaves it as it
    // was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return shared->fail(out.errorString());
    out.write(CsvWriter::start() + CsvWriter::line(file.outputHeader()));
    CsvRecord record;
    size_t i = 0;
    QByteArray bytes;
    while (!shared->cancelled && file.next(record)) {
        // Records must line up by offset with the rows read. An extra record or a different offset
        // means the file changed, and the output is dropped.
        if (i >= m_rows.size() || m_rows[i].offset != record.offset) {
            out.cancelWriting();
            return shared->fileChanged();
        }
        const auto edit = m_edits.constFind(int(i));
        // Edit, else joined cells; outcomeOf uses this text only when the row has no written
        // address.
        const RowOutcome outcome = outcomeOf(
            int(i), edit != m_edits.constEnd() ? *edit : ColumnGuess::join(record.cells, shared->columns));
        bytes += CsvWriter::line(file.outputRow(record, outcome));
        ++i;
        // Writes out and updates progress each time the buffer passes 64 KiB.
        if (bytes.size() > (1 << 16)) {
            out.write(bytes);
            bytes.clear();
            shared->done = file.position();
        }
    }
    out.write(bytes);
    if (shared->cancelled) {
        out.cancelWriting();
        return shared->finish();
    }
    if (!file.error().isEmpty()) {
        out.cancelWriting();
        return shared->fail(file.error());
    }
    // Fewer records than rows means the file was shortened.
    if (i != m_rows.size()) {
        out.cancelWriting();
        return shared->fileChanged();
    }
    if (!out.commit())
        return shared->fail(out.errorString());
    shared->done = shared->total.load();
    shared->finish();
}

CheckedList::Progress CheckedList::poll()
{
    Progress p;
    p.job = m_job;
    if (!m_shared)
        return p;
    Shared &s = *m_shared;
    // The job comes from Shared, because the checking thread switches it from Loading to Checking.
    p.job = Job(s.job.load());
    std::vector<Row> rows;
    std::vector<Result> results;
    {
        const QMutexLocker lock(&s.mutex);
        // Swapping takes the buffered rows and results under the lock; they are applied after it
        // is released.
        rows.swap(s.newRows);
        results.swap(s.results);
        p.finished = s.finished;
        p.error = s.error;
        p.changed = s.changed;
        if (s.loaded)
            m_data = s.loaded;
    }
    p.done = s.done;
    p.total = s.total;
    for (Row &r : rows) {
        // Each new row is counted in its state as it is appended.
        ++m_counts[size_t(r.state)];
        m_rows.push_back(std::move(r));
    }
    p.added = int(rows.size());
    for (const Result &result : results) {
        apply(result);
        // The changed range spans the lowest and highest rows that got results: results for rows
        // 300 to 555 give 300 and 555.
        p.changedFrom = p.changedFrom < 0 ? result.row : std::min(p.changedFrom, result.row);
        p.changedTo = std::max(p.changedTo, result.row);
    }
    if (!results.empty())
        m_modified = true;
    if (p.finished) {
        // Once finished is reported, the thread is joined and Shared is released.
        m_thread.join();
        p.cancelled = s.cancelled;
        // Only a complete save, not cancelled, without error, and with the file unchanged, clears
        // the modified flag.
        if (p.job == Job::Saving && !p.cancelled && p.error.isEmpty() && !p.changed)
            m_modified = false;
        m_shared.reset();
        m_job = Job::None;
    } else {
        m_job = Job(s.job.load());
    }
    return p;
}

} // namespace addresslist
