#include "engine/Recordset.h"

#include "engine/Criteria.h"
#include "engine/CursorSql.h"
#include "engine/DistinctSnapshot.h"
#include "engine/Error.h"
#include "engine/RecordLocks.h"
#include "engine/TableRows.h"

#include <QMap>
#include <QtEndian>

#include <limits>
#include <optional>

namespace engine {

using namespace cursorsql;
using cursor::Fetch;
using cursor::Found;
using cursor::Row;
using cursor::TableRows;

namespace {

[[noreturn]] void noCurrentRecord()
{
    throw Error(ErrNoCurrentRecord, QStringLiteral("No current record."));
}

[[noreturn]] void recordDeleted()
{
    throw Error(ErrRecordDeleted, QStringLiteral("Record is deleted."));
}

QByteArray bookmarkOf(qint64 id)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(id, bytes.data());
    return bytes;
}

} // namespace

// The cursor's position and its open Edit; the rows come from `rows`.
struct Recordset::Impl {
    explicit Impl(Database &database) : db(database) {}

    Database &db;
    QString table; // of the record locks
    std::unique_ptr<cursor::RowSource> rows;
    bool closed = false;

    enum class At { Row, Bof, Eof, Removed };
    At at = At::Bof;
    size_t cur = 0; // slot of the current row, or of the row just deleted
    std::optional<Row> current;

    bool locked = false;
    qint64 lockedRowid = 0;
    QList<QVariant> readValues; // the row as Edit read it
    QMap<int, QVariant> assigned;

    // Makes the first live row from slot `from` in direction `step` current.
    bool land(qint64 from, int step, Fetch mode)
    {
        for (qint64 i = from; i >= 0; i += step) {
            if (i >= qint64(rows->count())) {
                if (rows->keysetComplete() || step < 0)
                    break;
                rows->readAll();
                if (i >= qint64(rows->count()))
                    break;
            }
            if (rows->gone(size_t(i)))
                continue;
            const Row *row = rows->rowAt(size_t(i), mode);
            if (!row) {
                mode = step > 0 ? Fetch::Forward : Fetch::Backward;
                continue;
            }
            cur = size_t(i);
            current = *row;
            at = At::Row;
            return true;
        }
        return false;
    }

    void remember(const Row &row)
    {
        current = row;
        rows->keep(cur, row);
    }

    void moveTo(const Found &found)
    {
        cur = found.slot;
        at = At::Row;
        remember(found.row);
    }

    TableRows &requireUpdatable() const
    {
        TableRows *table = rows->writable();
        if (!table || closed)
            throw Error(ErrReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
        if (!db.isOpen())
            throw Error(ErrInternal, QStringLiteral("The database is closed."));
        return *table;
    }

    int column(const QString &name) const { return fieldColumn(rows->columns(), name); }
};

Recordset::Recordset(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params,
                     const std::function<void(qint64)> &progress)
    : d(std::make_unique<Impl>(db))
{
    d->table = parsed.table;
    if (parsed.distinct)
        d->rows = std::make_unique<cursor::DistinctSnapshot>(db, parsed, progress);
    else
        d->rows = std::make_unique<TableRows>(db, parsed, params, progress);
    // A new cursor stands on its first row, as the data control expects.
    if (d->rows->live() == 0)
        d->rows->readAll(); // every row read so far is gone: look further
    if (d->rows->live() > 0 && !d->land(0, 1, Fetch::Jump))
        d->at = Impl::At::Bof;
}

void Recordset::readAll()
{
    d->rows->readAll();
}

bool Recordset::keysetComplete() const
{
    return d->rows->keysetComplete();
}

bool Recordset::reading() const
{
    return d->rows->reading();
}

Recordset::~Recordset()
{
    if (!d->closed && d->rows->writable() && d->db.isOpen())
        d->db.locks().unlockAll(this);
}

void Recordset::notifyBefore(Action action)
{
    if (m_before)
        m_before(action);
}

void Recordset::notifyAfter()
{
    if (m_after)
        m_after();
}

void Recordset::dropPending()
{
    if (d->locked) {
        if (d->db.isOpen())
            d->db.locks().unlock(d->table, d->lockedRowid, this);
        d->locked = false;
    }
    d->assigned.clear();
    d->readValues.clear();
    m_editMode = EditMode::None;
}

bool Recordset::BOF() const
{
    if (d->rows->live() == 0)
        d->rows->readAllQuietly();
    return d->at == Impl::At::Bof || (d->at == Impl::At::Eof && d->rows->live() == 0);
}

bool Recordset::EOF() const
{
    if (d->rows->live() == 0)
        d->rows->readAllQuietly();
    return d->at == Impl::At::Eof || (d->at == Impl::At::Bof && d->rows->live() == 0);
}

qint64 Recordset::AbsolutePosition() const
{
    if (d->at != Impl::At::Row || m_editMode == EditMode::AddNew)
        return -1;
    return qint64(d->cur) - d->rows->goneBefore(d->cur);
}

int Recordset::RecordCount() const
{
    d->rows->readAllQuietly();
    return int(std::min<qint64>(d->rows->live(), std::numeric_limits<int>::max()));
}

void Recordset::MoveFirst()
{
    notifyBefore(Action::First);
    if (d->rows->live() == 0)
        d->rows->readAll();
    if (d->rows->live() == 0)
        noCurrentRecord();
    dropPending();
    if (!d->land(0, 1, Fetch::Jump)) {
        d->at = Impl::At::Bof; // every row vanished
        d->current.reset();
        notifyAfter();
        noCurrentRecord();
    }
    notifyAfter();
}

void Recordset::MoveLast()
{
    notifyBefore(Action::Last);
    d->rows->readAll();
    if (d->rows->live() == 0)
        noCurrentRecord();
    dropPending();
    if (!d->land(qint64(d->rows->count()) - 1, -1, Fetch::Jump)) {
        d->at = Impl::At::Eof;
        d->current.reset();
        notifyAfter();
        noCurrentRecord();
    }
    notifyAfter();
}

void Recordset::MoveNext()
{
    notifyBefore(Action::Next);
    if (EOF())
        noCurrentRecord();
    dropPending();
    const qint64 from = d->at == Impl::At::Bof ? 0 : qint64(d->cur) + 1;
    if (!d->land(from, 1, Fetch::Forward)) {
        d->at = Impl::At::Eof;
        d->current.reset();
    }
    notifyAfter();
}

void Recordset::MovePrevious()
{
    notifyBefore(Action::Previous);
    if (d->at == Impl::At::Eof)
        d->rows->readAll(); // the step back starts from the true last row
    if (BOF())
        noCurrentRecord();
    dropPending();
    const qint64 from = d->at == Impl::At::Eof ? qint64(d->rows->count()) - 1 : qint64(d->cur) - 1;
    if (!d->land(from, -1, Fetch::Backward)) {
        d->at = Impl::At::Bof;
        d->current.reset();
    }
    notifyAfter();
}

void Recordset::Move(int rows)
{
    if (rows == 0) {
        // Re-read the current row; no validate notification (the row does not change).
        const bool hadPending = m_editMode != EditMode::None;
        dropPending();
        if (d->at != Impl::At::Row) {
            if (hadPending)
                notifyAfter();
            noCurrentRecord();
        }
        std::optional<Row> fresh = d->rows->refresh(d->cur, d->current->rowid);
        if (!fresh) {
            d->at = Impl::At::Removed;
            d->current.reset();
            notifyAfter();
            recordDeleted();
        }
        d->remember(*fresh);
        notifyAfter();
        return;
    }
    notifyBefore(rows > 0 ? Action::Next : Action::Previous);
    if (d->at != Impl::At::Row)
        noCurrentRecord();
    dropPending();
    const int step = rows > 0 ? 1 : -1;
    for (qint64 left = rows > 0 ? qint64(rows) : -qint64(rows); left > 0; --left) {
        if (!d->land(qint64(d->cur) + step, step, step > 0 ? Fetch::Forward : Fetch::Backward)) {
            d->at = step > 0 ? Impl::At::Eof : Impl::At::Bof;
            d->current.reset();
            break;
        }
    }
    notifyAfter();
}

QByteArray Recordset::Bookmark() const
{
    if (d->at != Impl::At::Row)
        noCurrentRecord();
    return bookmarkOf(d->current->rowid);
}

void Recordset::setBookmark(const QByteArray &bookmark)
{
    notifyBefore(Action::Bookmark);
    if (bookmark.size() != 8 || d->closed)
        throw Error(ErrInvalidBookmark, QStringLiteral("Not a valid bookmark."));
    const qint64 id = qFromBigEndian<qint64>(bookmark.constData());
    d->rows->readAll();
    const std::optional<Found> found = d->rows->locate(id);
    if (!found)
        throw Error(ErrInvalidBookmark, QStringLiteral("Not a valid bookmark."));
    dropPending();
    d->moveTo(*found);
    notifyAfter();
}

void Recordset::FindFirst(const Criteria &criteria)
{
    notifyBefore(Action::Find);
    QList<int> termColumns;
    for (const Criteria::Term &t : criteria.terms())
        termColumns.append(d->column(t.field));
    const bool hadPending = m_editMode != EditMode::None;
    dropPending();
    d->rows->readAll();

    std::optional<Found> found;
    if (!d->closed && d->rows->live() > 0)
        found = d->rows->findFirst(criteria, termColumns);
    m_noMatch = !found;
    if (found) {
        d->moveTo(*found);
        notifyAfter();
    } else if (hadPending) {
        notifyAfter();
    }
}

void Recordset::AddNew()
{
    notifyBefore(Action::AddNew);
    d->requireUpdatable();
    dropPending();
    m_editMode = EditMode::AddNew;
    notifyAfter();
}

void Recordset::Edit()
{
    TableRows &rows = d->requireUpdatable();
    if (m_editMode == EditMode::AddNew)
        throw Error(ErrInvalidOperation, QStringLiteral("Invalid operation: a new record is open."));
    if (d->at != Impl::At::Row)
        noCurrentRecord();
    const qint64 id = d->current->rowid;
    const bool alreadyEditing = m_editMode == EditMode::Edit && d->locked && d->lockedRowid == id;
    if (!alreadyEditing) {
        dropPending();
        if (!d->db.locks().tryLock(d->table, id, this))
            throw Error(ErrRecordLocked,
                        QStringLiteral("Couldn't update; the record is locked by another copy of the program."));
        d->locked = true;
        d->lockedRowid = id;
    }
    std::optional<Row> fresh;
    try {
        fresh = rows.refresh(d->cur, id);
    } catch (...) {
        dropPending();
        throw;
    }
    if (!fresh) {
        dropPending();
        d->at = Impl::At::Removed;
        d->current.reset();
        notifyAfter();
        recordDeleted();
    }
    const bool changed = fresh->values != d->current->values;
    d->remember(*fresh);
    d->readValues = fresh->values;
    d->assigned.clear();
    m_editMode = EditMode::Edit;
    if (changed)
        notifyAfter(); // show what is being corrected, not the older copy
}

void Recordset::Update()
{
    notifyBefore(Action::Update);
    if (m_editMode == EditMode::None)
        throw Error(ErrUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (m_beforeStore)
        m_beforeStore();

    // Edit and AddNew are opened on updatable rows only.
    TableRows &rows = *d->rows->writable();
    const QList<int> columns = d->assigned.keys();
    if (m_editMode == EditMode::Edit) {
        const qint64 id = d->lockedRowid;
        WriteTransaction transaction(d->db);
        // A connection to a server made again has taken its locks again; one
        // another copy took in the meantime is not this cursor's any more.
        if (!d->db.locks().tryLock(d->table, id, this))
            throw Error(ErrRecordLocked,
                        QStringLiteral("Couldn't update; the record is locked by another copy of the program."));
        const std::optional<Row> now = rows.readForUpdate(id);
        if (!now)
            recordDeleted();
        if (now->values != d->readValues)
            throw Error(ErrWriteConflict,
                        QStringLiteral("The data has been changed: another copy of the program saved this record "
                                       "after it was opened for correction. Restore it and correct it again."));
        if (!columns.isEmpty()) {
            QStringList sets;
            for (int c : columns)
                sets.append(quoted(rows.columns().at(c)) + QStringLiteral(" = ?"));
            Statement st = d->db.prepare(QStringLiteral("UPDATE ") + quoted(d->table) + QStringLiteral(" SET ")
                                         + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
            int p = 1;
            for (int c : columns)
                st.bind(p++, d->assigned.value(c));
            st.bind(p, id);
            st.run();
        }
        const std::optional<Row> stored = rows.readById(id);
        transaction.commit();
        dropPending();
        if (stored && d->at == Impl::At::Row && d->current->rowid == id)
            d->remember(*stored);
        notifyAfter();
        return;
    }

    // A new row goes after every row of the keyset: the keyset must be whole
    // first, or the rest read later would place the row twice.
    rows.readAll();
    qint64 id = 0;
    {
        WriteTransaction transaction(d->db);
        QString sql = QStringLiteral("INSERT INTO ") + quoted(d->table);
        if (columns.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (int c : columns) {
                names.append(quoted(rows.columns().at(c)));
                marks.append(QStringLiteral("?"));
            }
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                + marks.join(QStringLiteral(", ")) + u')';
        }
        QList<QVariant> values;
        for (int c : columns)
            values.append(d->assigned.value(c));
        id = d->db.insertRow(sql, values);
        transaction.commit();
    }
    rows.append(id);
    dropPending();
    notifyAfter(); // the row current before AddNew is shown again
}

void Recordset::Delete()
{
    notifyBefore(Action::Delete);
    TableRows &rows = d->requireUpdatable();
    if (d->at != Impl::At::Row)
        noCurrentRecord();
    const qint64 id = d->current->rowid;
    const bool ownLock = m_editMode == EditMode::Edit && d->locked && d->lockedRowid == id;
    if (!ownLock && !d->db.locks().tryLock(d->table, id, this))
        throw Error(ErrRecordLocked,
                    QStringLiteral("Couldn't delete; the record is locked by another copy of the program."));
    int changes = 0;
    try {
        WriteTransaction transaction(d->db);
        Statement st = d->db.prepare(QStringLiteral("DELETE FROM ") + quoted(d->table) + QStringLiteral(" WHERE rowid = ?"));
        st.bind(1, id);
        st.run();
        changes = int(d->db.changes());
        transaction.commit();
    } catch (...) {
        if (!ownLock)
            d->db.locks().unlock(d->table, id, this);
        throw;
    }
    if (!ownLock)
        d->db.locks().unlock(d->table, id, this);
    dropPending();
    rows.bury(d->cur);
    d->at = Impl::At::Removed;
    d->current.reset();
    notifyAfter();
    if (changes == 0)
        recordDeleted(); // another copy deleted it first
}

void Recordset::CancelUpdate()
{
    if (m_editMode == EditMode::None)
        throw Error(ErrUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    dropPending();
    notifyAfter();
}

QVariant Recordset::field(const QString &name) const
{
    const int c = d->column(name);
    if (m_editMode == EditMode::AddNew)
        return d->assigned.value(c);
    if (d->at != Impl::At::Row)
        noCurrentRecord();
    if (m_editMode == EditMode::Edit) {
        auto it = d->assigned.constFind(c);
        return it != d->assigned.cend() ? it.value() : d->readValues.value(c);
    }
    return d->current->values.value(c);
}

void Recordset::setField(const QString &name, const QVariant &value)
{
    const int c = d->column(name);
    if (m_editMode == EditMode::None)
        throw Error(ErrUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->assigned.insert(c, value);
}

QStringList Recordset::fieldNames() const
{
    return d->rows->columns();
}

bool Recordset::updatable() const
{
    return d->rows->writable() && !d->closed;
}

void Recordset::Close()
{
    if (d->closed)
        return;
    notifyBefore(Action::Close);
    dropPending();
    if (d->rows->writable() && d->db.isOpen())
        d->db.locks().unlockAll(this);
    d->rows->close();
    d->current.reset();
    d->at = Impl::At::Bof;
    d->closed = true;
    m_noMatch = false;
}

} // namespace engine
