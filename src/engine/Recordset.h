#pragma once

#include "engine/Database.h"
#include "engine/QueryDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <functional>
#include <memory>

// The cursor's EOF() keeps its well-known name. <cstdio> is included first so
// its guard keeps the C library's EOF macro (-1) from coming back later in the
// same file; code that wants that value uses std::char_traits<char>::eof().
#undef EOF

namespace engine {

/// The notifications a cursor raises before it changes (or may change) its
/// current row. The numbers are the action codes of the data control's
/// validate notification.
enum class Action : int {
    Cancel = 0, First = 1, Previous = 2, Next = 3, Last = 4, AddNew = 5,
    Update = 6, Delete = 7, Find = 8, Bookmark = 9, Close = 10, Unload = 11,
};

class Criteria;
struct RecordsetState;

/// A cursor over the rows of a query.
///
/// Positions: BOF and EOF are both true when the set is empty; moving before the
/// first row sets BOF, past the last row sets EOF. RecordCount is exact and
/// counts the rows still in the cursor.
///
/// Opening reads the first few hundred row ids only, when an index gives the
/// query's order, so a window can show its first record at once on a table of
/// millions of rows. The rest of the keyset (the rows that sort after the last
/// one read) is read by readAll, or by the first call that needs it: a move
/// past the rows read, MoveLast, a find, a bookmark, RecordCount, or storing a
/// new row. Rows another copy adds or changes meanwhile are taken as they are
/// at that moment; a row is never taken twice.
///
/// Rows are fetched by row id in pages, so stepping through the set costs one
/// query per page, and only the rows shown are held beyond the keyset entry
/// (about 10 bytes a row in all).
///
/// Other copies: rows they delete are stepped over (and leave the count) when
/// a move meets them; rows they add are not in the cursor; a row they change
/// keeps its place in the cursor and shows its new values when it is read again
/// (Move(0), Edit, a find, a bookmark, or a move to another page).
///
/// Editing: Edit takes the row's record lock (3260 when another copy holds it)
/// and re-reads the row; Update stores the assigned fields in one transaction,
/// refusing (3197) when the row changed in the file since it was read, then
/// releases the lock. AddNew opens an empty new row; Update inserts it and
/// appends it to the end of the cursor; the row that was current before AddNew
/// stays current. Delete removes the current row (3260 when another copy holds
/// its lock); the cursor then has no current row until the next move, and
/// MoveNext goes to the row that followed it. Every move, a find, Move(0) and
/// writing Bookmark drop an open Edit (releasing its lock) or AddNew: nothing
/// is stored except by Update. A failed store (3197, 3167, 3026 disk full,
/// 3218 busy, a value the file refuses) writes nothing and leaves the Edit or
/// AddNew open, its lock held, so the caller can try again or drop it.
/// No statement or transaction stays open between calls.
class Recordset {
public:
    enum class EditMode { None, Edit, AddNew };
    using Notifier = std::function<void(Action)>;

    /// Releases the cursor's record lock, without notifying.
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    bool BOF() const;
    bool EOF() const;
    /// Reads the rest of the keyset first when it is not read yet; should that
    /// read fail, counts the rows read so far.
    int RecordCount() const;

    /// The current row's position in the cursor, 0 for the first row; -1
    /// without a current row (BOF, EOF, an empty cursor, a deleted row) and
    /// while AddNew is open. Rows read so far count: the position is exact
    /// whether or not the rest of the keyset is read.
    qint64 AbsolutePosition() const;

    /// Reads the rest of the keyset now (nothing when it is read). Storage
    /// errors as they come; the keyset is then as it was.
    void readAll();
    /// True once the whole keyset is read.
    bool keysetComplete() const;
    /// True while the rest of the keyset is being read (its progress hook may
    /// let other work run meanwhile). Close then ends the read; the object
    /// must stay alive until the read returns.
    bool reading() const;

    /// Notifies First (1), then makes the first row current. 3021 on an empty cursor.
    void MoveFirst();
    /// Notifies Previous (2), then steps back; from the first row to BOF (no
    /// current row). 3021 when BOF is already true.
    void MovePrevious();
    /// Notifies Next (3), then steps on; from the last row to EOF (no current
    /// row). 3021 when EOF is already true.
    void MoveNext();
    /// Notifies Last (4), then makes the last row current. 3021 on an empty cursor.
    void MoveLast();
    /// Move(0) re-reads the current row from the file, dropping an open Edit or
    /// AddNew, without a validate notification (3021 without a current row,
    /// 3167 when another copy deleted it). Move(n) steps n rows, notifying Next
    /// or Previous once.
    void Move(int rows);

    /// The current row's bookmark (3021 without a current row). While AddNew is
    /// open, the bookmark of the row current before it.
    QByteArray Bookmark() const;
    /// Notifies Bookmark (9), then makes the bookmarked row current, dropping
    /// an open Edit or AddNew. 3159 for an empty bookmark or one of no row of
    /// this cursor; 3167 when another copy deleted the row. On an error
    /// nothing changes.
    void setBookmark(const QByteArray &bookmark);

    /// Notifies Find (8), then makes the first row in cursor order that meets
    /// `criteria` current and clears NoMatch; when none does, sets NoMatch and
    /// leaves the current row as it was. Either way an open Edit or AddNew is
    /// dropped. Text compares as the table's columns do (ASCII letter case
    /// ignored). 3265 for a field the table lacks. On an indexed field this
    /// does not scan the cursor.
    void FindFirst(const Criteria &criteria);
    bool NoMatch() const { return m_noMatch; }

    /// Notifies AddNew (5), then opens an empty new row (dropping an open Edit).
    /// 3027 on a read-only cursor.
    void AddNew();
    /// Opens the current row for correction: takes its record lock and re-reads
    /// it. 3260 when another copy (or another cursor) holds the lock, 3021
    /// without a current row, 3167 when another copy deleted it, 3219 while
    /// AddNew is open, 3027 on a read-only cursor.
    void Edit();
    /// Notifies Update (6), calls the before-store hook, then stores the open
    /// Edit (only the assigned fields) or inserts the open new row. 3020 with
    /// nothing open; 3197, 3167 and storage errors as described above.
    void Update();
    /// Notifies Delete (7), then deletes the current row in its own
    /// transaction. 3021 without a current row, 3260 when another copy holds
    /// its lock, 3167 when another copy deleted it first, 3027 on a read-only cursor.
    void Delete();
    /// Drops an open Edit or AddNew. 3020 with nothing open.
    void CancelUpdate();
    EditMode editMode() const { return m_editMode; }

    /// Field of the current row (or of the open new row). 3021 without one, 3265 unknown name.
    QVariant field(const QString &name) const;
    /// Assigns a field of the row opened by Edit or AddNew (3020 otherwise,
    /// 3265 unknown name). Stored by Update.
    void setField(const QString &name, const QVariant &value);
    QStringList fieldNames() const;
    bool updatable() const;

    /// Called before each operation that changes or may change the current row,
    /// with its action code (the data control's validate hook).
    void setBeforeNotifier(Notifier notifier) { m_before = std::move(notifier); }
    /// Called after the current row changed (the data control reloads its fields).
    void setAfterNotifier(std::function<void()> notifier) { m_after = std::move(notifier); }
    /// Called by Update just before the row is stored (the data control writes its changed fields).
    void setBeforeStoreHook(std::function<void()> hook) { m_beforeStore = std::move(hook); }

    /// Notifies Close (10) the first time, then drops an open Edit or AddNew,
    /// releases the cursor's record locks and forgets its rows: the cursor is
    /// then empty and read-only.
    void Close();

private:
    friend class QueryDef;
    Recordset(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params,
              const std::function<void(qint64)> &progress);

    void notifyBefore(Action action);
    void notifyAfter();
    // Drops an open Edit (releasing its record lock) or AddNew.
    void dropPending();

    // Implementation state is private to the cursor (RecordsetImpl.h).
    using Impl = RecordsetState;
    std::unique_ptr<Impl> d;
    EditMode m_editMode = EditMode::None;
    bool m_noMatch = false;
    Notifier m_before;
    std::function<void()> m_after;
    std::function<void()> m_beforeStore;
};

} // namespace engine
