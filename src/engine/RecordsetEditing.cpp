/*
 * Carries out the editing half of Recordset: AddNew and Edit open a pending change, Update stores
 * it, and Delete removes the current row. Each goes through the shared RecordsetState in d, which
 * holds the position, the row lock, the values Edit read and the values assigned since, and
 * through the TableRows of an updatable cursor. Edit takes the record lock and keeps the row as
 * read. Update checks that copy against the table inside a write transaction before it writes.
 * AddNew, Update and Delete call notifyBefore first and notifyAfter once the change is made.
 */
#include "engine/Recordset.h"

#include "engine/RecordLocks.h"
#include "engine/RecordsetImpl.h"

// Adding, correcting and deleting the cursor's records.
namespace engine {

using cursorsql::quoted;

void Recordset::AddNew()
{
    notifyBefore(Action::AddNew);
    // Throws on a read-only or closed cursor or a closed database before any pending change is
    // dropped.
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
    // A second Edit on the same row keeps the lock it already holds and only reads the row again;
    // the assigned values are still cleared below.
    const bool alreadyEditing = m_editMode == EditMode::Edit && d->locked && d->lockedRowid == id;
    if (!alreadyEditing) {
        dropPending();
        // The lock is owned by this Recordset and fails only while another holder has the row.
        if (!d->db.locks().tryLock(d->table, id, this))
            throw Error(ErrRecordLocked,
                        QStringLiteral("Couldn't update; the record is locked by another copy of the program."));
        d->locked = true;
        d->lockedRowid = id;
    }
    std::optional<Row> fresh;
    try {
        // The row is read afresh, so the correction starts from what the table holds now rather
        // than from the cached copy.
        fresh = rows.refresh(d->cur, id);
    } catch (...) {
        // A failed read leaves no half-open Edit behind.
        dropPending();
        throw;
    }
    if (!fresh) {
        dropPending();
        d->at = Impl::At::Removed;
        d->current.reset();
        notifyAfter();
        // recordDeleted never returns, so fresh is always engaged below.
        recordDeleted();
    }
    const bool changed = fresh->values != d->current->values;
    d->remember(*fresh);
    // This is the baseline Update compares the table with, to find a save made by another copy in
    // the meantime.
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
    // QMap keys come in ascending column order, and the SQL text and the binds below both walk
    // this one list, so each placeholder meets its value.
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
        // For example, if Edit read (1, "a") and the table now holds (1, "b"), nothing is written.
        if (now->values != d->readValues)
            throw Error(ErrWriteConflict,
                        QStringLiteral("The data has been changed: another copy of the program saved this record "
                                       "after it was opened for correction. Restore it and correct it again."));
        // With no field assigned nothing is written, but the row is still read back and the
        // transaction committed.
        if (!columns.isEmpty()) {
            QStringList sets;
            for (int c : columns)
                sets.append(quoted(rows.columns().at(c)) + QStringLiteral(" = ?"));
            Statement st = d->db.prepare(QStringLiteral("UPDATE ") + quoted(d->table) + QStringLiteral(" SET ")
                                         + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
            // With columns 0 and 2 assigned, the text is SET "a" = ?, "c" = ? WHERE rowid = ?, so
            // the values go to parameters 1 and 2 and the id to 3.
            int p = 1;
            for (int c : columns)
                st.bind(p++, d->assigned.value(c));
            st.bind(p, id);
            st.run();
        }
        // Read before the commit, so what is kept is exactly what this transaction stored.
        const std::optional<Row> stored = rows.readById(id);
        transaction.commit();
        dropPending();
        // The stored row replaces the current one only when the cursor still stands on that row,
        // so it never lands in a slot holding another row.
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
        // insertRow gives back the new row's id, and that id becomes the slot added below.
        id = d->db.insertRow(sql, values);
        transaction.commit();
    }
    // The new row takes a slot after the whole keyset; the cursor's position does not change.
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
    // When an Edit of this row already holds the lock, Delete neither takes it nor releases it.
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
        // Read before the commit; 0 means no row had that id when the DELETE ran.
        changes = int(d->db.changes());
        transaction.commit();
    } catch (...) {
        // Only a lock this call took is released.
        if (!ownLock)
            d->db.locks().unlock(d->table, id, this);
        throw;
    }
    if (!ownLock)
        d->db.locks().unlock(d->table, id, this);
    dropPending();
    // The slot is marked gone, while cur stays on it, so the next move steps on from the deleted
    // row's place.
    rows.bury(d->cur);
    d->at = Impl::At::Removed;
    d->current.reset();
    notifyAfter();
    // The cursor is updated before the throw, so it shows the row as removed either way.
    if (changes == 0)
        recordDeleted(); // another copy deleted it first
}

} // namespace engine
