/*
 * Implements the cursor's moves, bookmarks, finds and field access on top of its row source, a
 * TableRows keyset or a DistinctSnapshot, held with the position in the private state d. Each move
 * notifies before, drops any open Edit or AddNew, and asks d->land for a row from a keyset index
 * in one direction. When no row is found, the move sets BOF or EOF, and it then notifies after.
 * Calls that need the whole keyset read it first, and counts and positions use live rows only.
 * Record locks go through the database's RecordLocks, with this cursor as their owner.
 */
#include "engine/Recordset.h"

#include "engine/Criteria.h"
#include "engine/DistinctSnapshot.h"
#include "engine/RecordLocks.h"
#include "engine/RecordsetImpl.h"

#include <QtEndian>

#include <limits>

namespace engine {

using namespace cursorsql;
using cursor::Fetch;
using cursor::Found;
using cursor::Row;
using cursor::TableRows;

namespace {

// A bookmark is the row id as 8 big-endian bytes: row id 258 gives 00 00 00 00 00 00 01 02, and
// setBookmark reads it back the same way.
QByteArray bookmarkOf(qint64 id)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(id, bytes.data());
    return bytes;
}

} // namespace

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
    // When live rows exist but none can be landed on, the new cursor starts at BOF with no current
    // row.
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
    // Close has already released the locks, and with the database closed there is nothing left to
    // release.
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
    // The lock is released only while the database is open, but the flag is cleared in any case.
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
    // An empty prefix of the keyset does not yet mean an empty cursor, so the rest is read before
    // answering; with no live rows, BOF and EOF are both true.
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
    // Rows found gone earlier in the keyset are subtracted: at index 5 with two gone before it,
    // the position is 3.
    return qint64(d->cur) - d->rows->goneBefore(d->cur);
}

int Recordset::RecordCount() const
{
    d->rows->readAllQuietly();
    // The live count is 64-bit, so it is clamped: a larger set reports the int maximum.
    return int(std::min<qint64>(d->rows->live(), std::numeric_limits<int>::max()));
}

void Recordset::MoveFirst()
{
    // The notification comes before any check, so it is raised even when the move then fails with
    // 3021.
    notifyBefore(Action::First);
    if (d->rows->live() == 0)
        d->rows->readAll();
    if (d->rows->live() == 0)
        noCurrentRecord();
    dropPending();
    if (!d->land(0, 1, Fetch::Jump)) {
        d->at = Impl::At::Bof; // every row vanished
        d->current.reset();
        // After is raised before throwing, because the pending edit and the current row are
        // already gone.
        notifyAfter();
        noCurrentRecord();
    }
    notifyAfter();
}

void Recordset::MoveLast()
{
    notifyBefore(Action::Last);
    // The last row needs the whole keyset, so it is always read here.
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
    // From BOF, the search starts at the first row; otherwise it starts after cur, which still
    // holds the index of a row removed by Move(0).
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
    // From EOF, the step back starts at the last keyset index, and land searches backward from
    // there.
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
        // No fresh row means another copy deleted it: the cursor marks the position Removed and
        // throws.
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
    // The count is widened before negating, so Move(INT_MIN) does not overflow; each step lands on
    // its own, and the first failure ends at EOF or BOF.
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
    // A closed cursor accepts no bookmark; like a bookmark of the wrong size, it gets the
    // invalid-bookmark error.
    if (bookmark.size() != 8 || d->closed)
        throw Error(ErrInvalidBookmark, QStringLiteral("Not a valid bookmark."));
    const qint64 id = qFromBigEndian<qint64>(bookmark.constData());
    // The whole keyset is read so that a bookmark of a row beyond those read so far can be
    // located.
    d->rows->readAll();
    const std::optional<Found> found = d->rows->locate(id);
    if (!found)
        throw Error(ErrInvalidBookmark, QStringLiteral("Not a valid bookmark."));
    // Nothing is dropped until the row is found, so a bad bookmark leaves an open Edit or AddNew
    // as it was.
    dropPending();
    d->moveTo(*found);
    notifyAfter();
}

void Recordset::FindFirst(const Criteria &criteria)
{
    notifyBefore(Action::Find);
    QList<int> termColumns;
    // Field names are resolved before anything is dropped, so a failure here leaves an open Edit
    // or AddNew untouched.
    for (const Criteria::Term &t : criteria.terms())
        termColumns.append(d->column(t.field));
    const bool hadPending = m_editMode != EditMode::None;
    dropPending();
    d->rows->readAll();

    std::optional<Found> found;
    // A closed or empty cursor finds nothing and sets NoMatch.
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
    // In AddNew, an unassigned field reads as a null QVariant; in Edit, an assigned value takes
    // precedence over the value read when the edit began.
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
    // Assigned values are kept by column index until Update, and assigning the same field again
    // replaces the earlier value.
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
    // A second Close does nothing and raises no notification.
    if (d->closed)
        return;
    notifyBefore(Action::Close);
    dropPending();
    if (d->rows->writable() && d->db.isOpen())
        d->db.locks().unlockAll(this);
    d->rows->close();
    d->current.reset();
    // The cursor is left at BOF with no current row, and updatable() is false from here on.
    d->at = Impl::At::Bof;
    d->closed = true;
    m_noMatch = false;
}

std::unique_ptr<Recordset> QueryDef::OpenRecordset()
{
    // Each unset slot counts: with WHERE a = ? AND b = ? and only parameter 1 set, the message
    // says Expected 1.
    const qsizetype missing = m_paramSet.count(false);
    if (missing > 0)
        throw Error(ErrSyntax, QStringLiteral("Too few parameters. Expected %1.").arg(missing));
    // new rather than make_unique, because the constructor is private and only QueryDef is a
    // friend.
    return std::unique_ptr<Recordset>(new Recordset(m_db, m_parsed, m_params, m_progress));
}

} // namespace engine
