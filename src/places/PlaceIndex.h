#pragma once

#include "places/AddressChecker.h"
#include "places/PlaceQuery.h"
#include "places/PlaceTypes.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Database;
}

namespace places {

class PlaceData;

/// The places of both postal-code tables, kept fresh for one window.
///
/// load() reads the tables on a thread of its own, through a connection it
/// opens there, so the window stays usable; find() reports nothing until the
/// index is ready (isReady()), and the signal ready() tells when it is. The
/// window reports the rows it stores and deletes itself (rowStored,
/// rowDeleted): they are found, or no longer found, at once, also while a
/// load runs (they are applied again to what it read). Rows another copy
/// changes are read by the next load(), when the window reloads.
///
/// Lives on the thread that created it; every call comes from that thread.
class PlaceIndex : public QObject {
    Q_OBJECT
public:
    /// Opens a connection to the database on the loading thread.
    using Opener = std::function<std::unique_ptr<engine::Database>()>;

    explicit PlaceIndex(QObject *parent = nullptr);
    /// Stops a load that is still running (it ends within one block of rows).
    ~PlaceIndex() override;

    /// An opener for the file of `db` with `password`: a second connection,
    /// which leaves the file's check to the program's own (large files take
    /// seconds to check).
    static Opener openerFor(const engine::Database &db, const QString &password);

    /// Starts reading both tables afresh; the index in use until then (if
    /// any) answers meanwhile. A load still running is stopped without
    /// waiting for it: this returns at once.
    void load(Opener open);
    /// Reads both tables from `db` on this thread. Engine errors reach the caller.
    void loadNow(engine::Database &db);
    /// Waits up to `msecs` for a load to end, and takes it in. True when ready.
    bool waitForReady(int msecs);

    bool isReady() const { return m_data != nullptr; }
    bool isLoading() const { return m_job != nullptr; }

    void rowStored(Table table, qint64 rowid, const PlaceRow &row);
    void rowDeleted(Table table, qint64 rowid);

    /// No results while the index is not ready.
    PlaceResults find(const QString &text, Table shownIn, int limit) const;
    /// Verdict Empty while the index is not ready.
    AddressCheck check(const QString &address) const;

    /// The index itself (null while not ready).
    const PlaceData *data() const { return m_data.get(); }

signals:
    void ready();
    /// A load failed: the engine's error number and description.
    void loadFailed(int number, const QString &description);

private:
    struct Job;
    struct Change {
        bool stored;
        Table table;
        qint64 rowid;
        PlaceRow row;
    };

    void takeIn(std::shared_ptr<Job> job);
    void finished(const std::shared_ptr<Job> &job);
    void stopJob();

    std::unique_ptr<PlaceData> m_data;
    std::shared_ptr<Job> m_job;
    std::vector<std::shared_ptr<Job>> m_stopped; // cancelled, their threads not ended yet
    QList<Change> m_changes; // reported while m_job runs
};

} // namespace places
