#pragma once

#include "addresslist/CsvReader.h"
#include "addresslist/ListFile.h"
#include "places/AddressChecker.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QTemporaryFile>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace engine {
class Database;
}

namespace addresslist {

/// A list of addresses being checked in a window: its rows (where each is in
/// the file, and what the check made of it), read and checked on threads of
/// their own while the window stays usable, the user's choices and edits,
/// and the list saved with what was found.
///
/// Only where each row starts is held, not its cells: the cells are read
/// again from the file when shown (a few at a time) or saved, so a list of
/// any size takes some bytes a row. A pasted list is kept in a temporary
/// file and read the same way.
///
/// One job runs at a time (reading the rows, checking them, saving); poll()
/// takes in what it did. Every call comes from the thread that made the list.
class CheckedList {
public:
    enum class State : quint8 { NotChecked, Agrees, Corrected, Choose, Unknown, Unreadable };
    static constexpr int kStates = 6;

    struct Row {
        qint64 offset = 0; ///< of its first byte in the file
        qint64 line = 0;   ///< the line it starts on
        QString written;   ///< the address as it should be written; empty when as given
        quint32 place = 0; ///< its place (with hasPlace), in PlaceData, shown in `shownIn`
        State state = State::NotChecked;
        CsvRecord::Problem problem = CsvRecord::Problem::None;
        places::Table shownIn = places::Table::Thai;
        qint8 chosen = -1; ///< for Choose: the fit the user chose
        bool hasPlace = false;
    };

    enum class Job { None, Reading, Loading, Checking, Saving };

    /// What the running job did since the last poll().
    struct Progress {
        Job job = Job::None;
        qint64 done = 0, total = 0; ///< bytes (reading, saving) or rows (checking)
        int added = 0;              ///< rows added (reading)
        int changedFrom = -1, changedTo = -1; ///< rows whose check came in
        bool finished = false;
        bool cancelled = false;
        QString error; ///< the job failed: the system's words
        bool changed = false; ///< the job stopped: the file is not the one read any more
    };

    /// Opens the database (on the checking thread) to read the places from.
    using Opener = std::function<std::unique_ptr<engine::Database>()>;

    CheckedList();
    ~CheckedList();
    CheckedList(const CheckedList &) = delete;
    CheckedList &operator=(const CheckedList &) = delete;

    /// Opens the list in `path` and guesses its layout; no row is read yet
    /// (startReading). Stops a running job.
    ListFile::Status open(const QString &path, QString *error = nullptr);
    /// The same for cells pasted from a spreadsheet (tab-separated text).
    ListFile::Status openText(const QString &text, QString *error = nullptr);
    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_pasted ? QString() : m_path; }

    const CsvFormat &format() const { return m_format; }
    /// A layout the user chose: the header and rows are read again with it.
    bool setFormat(const CsvFormat &format, QString *error = nullptr);
    const QStringList &header() const { return m_header; }
    int columnCount() const { return int(m_header.size()); }
    /// The cells of the first rows, for guessing the address's columns.
    const QList<QStringList> &sample() const { return m_sample; }
    /// The length of `encoding`'s byte-order mark when the file starts with it.
    int byteOrderMarkOf(Encoding encoding) const;

    // Jobs.
    Job job() const { return m_job; }
    /// Reads where every row starts (rows come in with poll()).
    bool startReading();
    /// Checks every row: the address in `columns` joined (or the user's edit
    /// of it), places in `language` else the address's own. The places are
    /// read first through `open` (fresh, so the check sees the database as
    /// it is now); without one, those of the last check are used.
    bool startChecking(const QList<int> &columns, std::optional<places::Table> language, Opener open);
    /// Writes the list with what was found to `path` (replaced only once
    /// it is whole): UTF-8 after a byte-order mark, CSV.
    bool startSaving(const QString &path);
    void cancel();
    /// Takes in what the job did; on the list's thread.
    Progress poll();
    /// Waits for the job to end (tests).
    bool waitForJob(int msecs);

    // Rows.
    int rowCount() const { return int(m_rows.size()); }
    const Row &row(int i) const { return m_rows[size_t(i)]; }
    /// The cells of row `i`, read again from the file (the text of a row
    /// that could not be read in the first).
    QStringList cells(int i);
    /// The address of row `i` as checked: the user's edit, else the columns joined.
    QString address(int i);
    bool isEdited(int i) const { return m_edits.contains(i); }
    /// The address of row `i` as it should be written: as given while there is no one place.
    QString written(int i);
    /// What row `i` gets in the added columns when the list is saved or copied.
    RowOutcome outcome(int i) { return outcomeOf(i, address(i)); }
    /// The place of row `i` (nothing without one).
    std::optional<places::PlaceHit> place(int i) const;
    /// Rows per State.
    const std::array<qint64, kStates> &counts() const { return m_counts; }
    const QList<int> &columns() const { return m_columns; }
    std::optional<places::Table> language() const { return m_language; }

    // The user's doing (refused while a job runs).
    /// The check of row `i`'s address again, as the list's check made it (empty before a check).
    places::AddressCheck checkOf(int i);
    /// Row `i` (of verdict Choose) gets fit `fit` of checkOf(i).
    bool choose(int i, int fit);
    /// Row `i` gets `address` in place of its cells, checked at once.
    bool edit(int i, const QString &address);
    /// Checked, edited or chosen since it was last saved.
    bool isModified() const { return m_modified; }

    /// The places the last check read (null before one).
    const places::PlaceData *data() const { return m_data.get(); }

private:
    struct Shared;
    struct Result {
        int row;
        Row outcome;
    };
    ListFile::Status openFile(const QString &path, QString *error, std::unique_ptr<QTemporaryFile> pasted);
    bool readHead(QString *error);
    void stopJob();
    void apply(const Result &result);
    void setState(Row &row, State state);
    /// Row `i`'s outcome, its address as given being `given`.
    RowOutcome outcomeOf(int i, const QString &given) const;
    Row rowOutcome(const Row &base, const places::AddressCheck &check, const QString &address, int chosen) const;
    void runReading(std::shared_ptr<Shared> shared);
    void runChecking(std::shared_ptr<Shared> shared, Opener open);
    void runSaving(std::shared_ptr<Shared> shared, QString target);

    QString m_path;
    bool m_pasted = false;
    std::unique_ptr<QTemporaryFile> m_pastedFile;
    QByteArray m_head;
    CsvFormat m_format;
    QStringList m_header;
    QList<QStringList> m_sample;
    std::vector<Row> m_rows;
    std::array<qint64, kStates> m_counts{};
    QHash<int, QString> m_edits;
    QList<int> m_columns;
    std::optional<places::Table> m_language;
    std::shared_ptr<const places::PlaceData> m_data;
    bool m_modified = false;

    Job m_job = Job::None;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;

    QFile m_cellFile;
    std::unique_ptr<CsvReader> m_cellReader;
    QCache<int, QStringList> m_cellCache{2000};
};

} // namespace addresslist
