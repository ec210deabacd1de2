#pragma once

#include "engine/Database.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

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

/// Find criteria: terms "field = 'value'" joined by " and ". The values are
/// always bound as parameters; field names are checked against the table.
class Criteria {
public:
    struct Term {
        QString field;
        QString value;
    };

    Criteria() = default;
    /// Adds the term field = value.
    Criteria &eq(const QString &field, const QString &value);

    /// Parses the text form: field = 'value' [and field = 'value' ...]. Inside a
    /// value a single quote is written twice (''). Keywords and field names are
    /// case-insensitive; blanks around them are free. Throws Error 3075 on any
    /// other text.
    static Criteria parse(const QString &text);
    /// The text form, with quotes inside values doubled (parse(toString()) == *this).
    QString toString() const;

    const QList<Term> &terms() const { return m_terms; }
    bool operator==(const Criteria &other) const;

private:
    QList<Term> m_terms;
};

class Recordset;

/// A temporary (unnamed, never stored) query definition. The engine understands
/// these forms (keywords case-insensitive):
///   SELECT * FROM <table> [WHERE <field> = ? [AND <field> = ? ...]] [ORDER BY <field>[, <field> ...]]
///   SELECT DISTINCT <field> FROM <table> [ORDER BY <field>]
/// Values appear only as "?" parameters, set with setParameter.
/// Throws 3075 for any other text and 3078 for an unknown table.
class QueryDef {
public:
    QueryDef(Database &db, const QString &sql);

    /// Sets the 1-based parameter `index`.
    void setParameter(int index, const QVariant &value);
    QString sql() const { return m_sql; }

    /// Opens the query. SELECT * gives an updatable cursor (a keyset of row ids
    /// in the query's order: opening reads row ids only, never every row's
    /// fields); SELECT DISTINCT gives a read-only snapshot.
    std::unique_ptr<Recordset> OpenRecordset();

    // Parsed form (read by Recordset).
    struct Parsed {
        bool distinct = false;
        QString table;
        QStringList selectFields; // empty for *
        QStringList whereFields;
        QStringList orderFields;
    };
    const Parsed &parsed() const { return m_parsed; }
    const QList<QVariant> &parameters() const { return m_params; }

private:
    Database &m_db;
    QString m_sql;
    Parsed m_parsed;
    QList<QVariant> m_params;
    QList<bool> m_paramSet;
};

/// A cursor over the rows of a query.
///
/// Positions: BOF and EOF are both true when the set is empty; moving before the
/// first row sets BOF, past the last row sets EOF. RecordCount is exact from the
/// moment the cursor opens (the keyset is read at open).
///
/// Rows are fetched by row id in pages, so stepping through the set costs one
/// query per page, and only the rows shown are held beyond the 8-byte keyset entry.
///
/// Editing: Edit takes the row's record lock (3260 when another copy holds it)
/// and re-reads the row; Update stores the assigned fields in one transaction,
/// refusing (3197) when the row changed in the file since it was read, then
/// releases the lock. AddNew opens an empty new row; Update inserts it and
/// appends it to the end of the cursor; the row that was current before AddNew
/// stays current. Delete removes the current row (3260 when another copy holds
/// its lock); the cursor then has no current row until the next move.
/// Move(0) re-reads the current row and drops an open Edit or AddNew.
/// Writing Bookmark makes that row current and drops an open AddNew.
/// No statement or transaction stays open between calls.
class Recordset {
public:
    enum class EditMode { None, Edit, AddNew };
    using Notifier = std::function<void(Action)>;

    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    bool BOF() const;
    bool EOF() const;
    int RecordCount() const;

    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();
    /// Only Move(0) is needed: re-read the current row, dropping an open Edit or AddNew.
    void Move(int rows);

    /// The current row's bookmark (3021 without a current row).
    QByteArray Bookmark() const;
    /// Makes the bookmarked row current (3159 for an unknown or empty bookmark).
    void setBookmark(const QByteArray &bookmark);

    /// Makes the first row in cursor order that meets `criteria` current and clears
    /// NoMatch; when none does, sets NoMatch and leaves the current row as it was.
    /// On an indexed field this does not scan the cursor.
    void FindFirst(const Criteria &criteria);
    bool NoMatch() const { return m_noMatch; }

    void AddNew();
    void Edit();
    void Update();
    void Delete();
    void CancelUpdate();
    EditMode editMode() const { return m_editMode; }

    /// Field of the current row (or of the open new row). 3021 without one, 3265 unknown name.
    QVariant field(const QString &name) const;
    /// Assigns a field of the row opened by Edit or AddNew (3020 otherwise).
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

    /// Releases the cursor's record lock and forgets its rows.
    void Close();

private:
    friend class QueryDef;
    Recordset(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params);

    void notifyBefore(Action action);
    void notifyAfter();
    // Drops an open Edit (releasing its record lock) or AddNew.
    void dropPending();

    // Implementation state is private to Recordset.cpp.
    struct Impl;
    std::unique_ptr<Impl> d;
    EditMode m_editMode = EditMode::None;
    bool m_noMatch = false;
    Notifier m_before;
    std::function<void()> m_after;
    std::function<void()> m_beforeStore;
};

} // namespace engine
