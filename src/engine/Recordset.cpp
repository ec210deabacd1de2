#include "engine/Recordset.h"

#include "engine/CursorSql.h"
#include "engine/Error.h"
#include "engine/RecordLocks.h"

#include <sqlite3.h>

#include <QMap>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>

namespace engine {

using namespace cursorsql;

namespace {

// A keyset slot whose row left the cursor (deleted here or by another copy).
// Slots are never removed, so positions stay stable for the samples below.
constexpr qint64 kGone = std::numeric_limits<qint64>::min();
// Rows read per query while stepping through the cursor.
constexpr size_t kPageRows = 128;
// Row ids an open reads before it returns; the rest of the keyset is read when
// first needed (see Impl::completeKeyset).
constexpr size_t kFirstRows = 2 * kPageRows;
// Rows of the keyset read between two calls of the open's progress hook.
constexpr size_t kProgressEvery = 4096;
// Every kSampleEvery-th row of the keyset keeps its order key, so a row can be
// placed in the keyset by a binary search in memory, without reading rows.
constexpr size_t kSampleEvery = 16;

constexpr size_t kChunkBits = 16;
constexpr size_t kChunkSize = size_t(1) << kChunkBits;
constexpr size_t kChunkMask = kChunkSize - 1;

// Row ids in fixed-size chunks: growing never copies the keyset, so a cursor
// of n rows costs 8n bytes and not the 16n a doubling vector can reach.
class KeyChunks {
public:
    size_t size() const { return m_size; }
    qint64 &operator[](size_t i) { return m_chunks[i >> kChunkBits][i & kChunkMask]; }
    qint64 operator[](size_t i) const { return m_chunks[i >> kChunkBits][i & kChunkMask]; }
    void push_back(qint64 id)
    {
        if ((m_size & kChunkMask) == 0)
            m_chunks.emplace_back(new qint64[kChunkSize]);
        m_chunks.back()[m_size & kChunkMask] = id;
        ++m_size;
    }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }
    // Drops the entries from n on (n <= size()).
    void truncate(size_t n)
    {
        m_size = n;
        m_chunks.resize((n + kChunkMask) >> kChunkBits);
    }

private:
    std::vector<std::unique_ptr<qint64[]>> m_chunks;
    size_t m_size = 0;
};

struct Row {
    qint64 rowid = 0;
    QList<QVariant> values; // in column order
};

enum class Fetch { Jump, Forward, Backward };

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

struct Recordset::Impl {
    explicit Impl(Database &database) : db(database) {}

    Database &db;
    QString table;
    QStringList columns;
    QList<Collation> collations; // per column
    QStringList whereFields;
    QList<QVariant> params;
    QList<int> orderColumns; // column indexes
    bool snapshot = false;   // SELECT DISTINCT: read-only values held in memory
    bool closed = false;
    bool sampled = false; // the order keys compare in memory exactly as the storage orders them

    KeyChunks sorted;          // row ids in query order, as read at open
    std::vector<qint64> added; // rows this cursor stored after open, in their order
    qint64 live = 0;           // slots that are not kGone

    std::string sampleKeys;
    std::vector<quint32> sampleEnds; // end of sample j's key in sampleKeys
    std::vector<qint64> sampleRowids;

    std::vector<QVariant> snapshotValues;
    std::function<void(qint64)> progress; // while a read of the keyset or snapshot goes on

    // An open reads the first kFirstRows row ids only. Until the rest is read,
    // `complete` is false and the last row read is kept by its order key: the
    // rest is every row that sorts after it. `firstIds` (sorted) keeps a row
    // another copy moved past that point from being taken twice.
    bool complete = true;
    bool completing = false;
    QString keysetSql;
    std::string lastKey;
    qint64 lastRowid = 0;
    std::vector<qint64> firstIds;

    enum class At { Row, Bof, Eof, Removed };
    At at = At::Bof;
    size_t cur = 0; // slot of the current row, or of the row just deleted
    std::optional<Row> current;

    size_t cacheBegin = 0;
    std::vector<std::optional<Row>> cache;

    bool locked = false;
    qint64 lockedRowid = 0;
    QList<QVariant> readValues; // the row as Edit read it
    QMap<int, QVariant> assigned;

    // "SELECT rowid, <every column> FROM <table>", built once.
    QString selectFrom;
    // Statement columns of the order fields in a selectFrom row.
    QList<int> rowKeyColumns;

    // The last find's statement, kept prepared (and reset after every use, so
    // it holds nothing on the file) for the next find on the same fields: the
    // window looks in the same field again and again.
    std::unique_ptr<Statement> findStatement;
    QList<int> findColumns;
    // The read of one full page of rows by id, kept prepared like the find.
    std::unique_ptr<Statement> pageStatement;

    size_t count() const { return sorted.size() + added.size(); }
    qint64 &slot(size_t i) { return i < sorted.size() ? sorted[i] : added[i - sorted.size()]; }

    void prepareTexts()
    {
        QStringList parts{QStringLiteral("rowid")};
        for (const QString &c : std::as_const(columns))
            parts.append(quoted(c));
        selectFrom = QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + quoted(table);
        for (int c : std::as_const(orderColumns))
            rowKeyColumns.append(1 + c);
    }

    // The cursor's order. Fields pinned by an equality (`pinned`) are left out:
    // they are the same on every row that qualifies, so the order is the same,
    // and the storage then reads an index in order instead of sorting.
    QString orderBy(const QList<int> &pinned = {}) const
    {
        QStringList parts;
        for (int c : orderColumns) {
            if (!pinned.contains(c))
                parts.append(quoted(columns.at(c)));
        }
        parts.append(QStringLiteral("rowid"));
        return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
    }

    QStringList whereTerms() const
    {
        QStringList terms;
        for (const QString &f : whereFields)
            terms.append(quoted(f) + QStringLiteral(" = ?"));
        return terms;
    }

    // Order key of the row at the statement's position; `statementColumns`
    // holds the statement column of each order field.
    std::string orderKey(sqlite3_stmt *stmt, const QList<int> &statementColumns) const
    {
        std::string key;
        for (qsizetype k = 0; k < statementColumns.size(); ++k)
            appendKeyField(key, stmt, statementColumns.at(k), collations.at(orderColumns.at(k)));
        return key;
    }

    Row readRow(const Statement &st) const
    {
        Row row;
        row.rowid = st.int64(0);
        row.values.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            row.values.append(st.value(1 + c));
        return row;
    }

    void open()
    {
        QString sql = QStringLiteral("SELECT rowid");
        for (int k = 0; k < orderColumns.size(); ++k)
            sql += QStringLiteral(", ") + quoted(columns.at(orderColumns.at(k)));
        sql += QStringLiteral(" FROM ") + quoted(table);
        const QStringList terms = whereTerms();
        if (!terms.isEmpty())
            sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        sql += orderBy();

        sampled = std::none_of(orderColumns.cbegin(), orderColumns.cend(),
                               [this](int c) { return collations.at(c) == Collation::Unknown; });
        keysetSql = sql;
        Statement st = db.prepare(sql);
        for (qsizetype i = 0; i < params.size(); ++i)
            st.bind(int(i) + 1, params.at(i));
        sqlite3_stmt *h = st.handle();
        // The first rows come at once when an index gives the order; then the
        // rest can wait. A sorted result is read whole: it is all there already.
        bool stopped = false;
        while (st.step()) {
            const qint64 id = sqlite3_column_int64(h, 0);
            appendKey(h, id);
            if (sampled && sorted.size() == kFirstRows
                && sqlite3_stmt_status(h, SQLITE_STMTSTATUS_SORT, 0) == 0) {
                lastKey.clear();
                for (qsizetype k = 0; k < orderColumns.size(); ++k)
                    appendKeyField(lastKey, h, int(k) + 1, collations.at(orderColumns.at(k)));
                lastRowid = id;
                stopped = true;
                break;
            }
        }
        live = qint64(sorted.size());
        if (stopped) {
            complete = false;
            firstIds.reserve(sorted.size());
            for (size_t i = 0; i < sorted.size(); ++i)
                firstIds.push_back(sorted[i]);
            std::sort(firstIds.begin(), firstIds.end());
        } else {
            limitSamples();
        }
    }

    // Adds row `id`, the statement's current row (row id, then the order
    // fields), to the end of the sorted part.
    void appendKey(sqlite3_stmt *h, qint64 id)
    {
        if (sampled && sorted.size() % kSampleEvery == 0) {
            for (qsizetype k = 0; k < orderColumns.size(); ++k)
                appendKeyField(sampleKeys, h, int(k) + 1, collations.at(orderColumns.at(k)));
            sampleEnds.push_back(quint32(sampleKeys.size()));
            sampleRowids.push_back(id);
        }
        sorted.push_back(id);
        if (progress && sorted.size() % kProgressEvery == 0)
            progress(qint64(sorted.size()));
    }

    void limitSamples()
    {
        if (sampleKeys.size() > std::numeric_limits<quint32>::max()) {
            // Keys too long to index by 32-bit offsets: find rows by scanning instead.
            sampled = false;
            sampleKeys.clear();
            sampleEnds.clear();
            sampleRowids.clear();
        }
    }

    // Reads the rest of the keyset: the rows that sort after the last one the
    // open read. Positions already handed out stay as they are. On an error
    // the keyset is as it was and a later call tries again.
    void completeKeyset()
    {
        if (complete || completing || closed)
            return;
        if (!db.isOpen())
            throw Error(ErrInternal, QStringLiteral("The database is closed."));
        completing = true;
        const size_t keep = sorted.size();
        const size_t keepSamples = sampleRowids.size();
        const size_t keepKeyBytes = sampleKeys.size();
        try {
            if (progress)
                progress(qint64(sorted.size()));
            Statement st = db.prepare(keysetSql);
            for (qsizetype i = 0; i < params.size(); ++i)
                st.bind(int(i) + 1, params.at(i));
            sqlite3_stmt *h = st.handle();
            bool past = false;
            std::string key;
            qint64 added = 0;
            while (st.step()) {
                const qint64 id = sqlite3_column_int64(h, 0);
                if (!past) {
                    key.clear();
                    for (qsizetype k = 0; k < orderColumns.size(); ++k)
                        appendKeyField(key, h, int(k) + 1, collations.at(orderColumns.at(k)));
                    int c = compareKeys(key, lastKey);
                    if (c == 0)
                        c = id < lastRowid ? -1 : (id > lastRowid ? 1 : 0);
                    if (c <= 0)
                        continue;
                    past = true;
                }
                if (std::binary_search(firstIds.cbegin(), firstIds.cend(), id))
                    continue; // changed by another copy since the open: it keeps its first place
                appendKey(h, id);
                ++added;
                if (closed)
                    break; // closed by something the progress hook let run
            }
            if (closed) {
                forget();
                completing = false;
                return;
            }
            live += added;
        } catch (...) {
            if (closed) {
                forget();
            } else {
                sorted.truncate(keep);
                sampleRowids.resize(keepSamples);
                sampleEnds.resize(keepSamples);
                sampleKeys.resize(keepKeyBytes);
            }
            completing = false;
            if (progress)
                progress(-1);
            throw;
        }
        completing = false;
        complete = true;
        firstIds = {};
        lastKey = {};
        limitSamples();
        if (progress)
            progress(-1);
    }

    // Completes the keyset for a question that has no other way to be
    // answered exactly, keeping the rows read so far when the read fails.
    void completeQuietly() noexcept
    {
        try {
            completeKeyset();
        } catch (...) {
        }
    }

    // True when the storage answers "the first value after ?" of `field` from
    // an index, by a search and not by a scan or a sort.
    bool indexedSkip(const QString &skipSql)
    {
        Statement plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + skipSql);
        bool search = false, other = false;
        while (plan.step()) {
            const QString detail = plan.text(3);
            if (detail.startsWith(QLatin1String("SEARCH")) && detail.contains(QLatin1String(" INDEX ")))
                search = true;
            else
                other = true;
        }
        return search && !other;
    }

    // The distinct values of an indexed field, one index search per value
    // instead of a pass over every row: a table of a million rows has 77 states.
    // Each value is bound again exactly as stored, so text that is not valid
    // UTF-8 and blobs step on too. False (nothing read) when no index fits.
    bool openSnapshotBySkips(const QString &field)
    {
        const QString from = QStringLiteral("SELECT ") + quoted(field) + QStringLiteral(" FROM ") + quoted(table);
        const QString order = QStringLiteral(" ORDER BY ") + quoted(field) + QStringLiteral(" LIMIT 1");
        const QString nextSql = from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" > ?") + order;
        if (!indexedSkip(nextSql))
            return false;
        auto take = [this](const Statement &st) {
            sorted.push_back(qint64(snapshotValues.size()));
            snapshotValues.push_back(st.value(0));
            if (progress)
                progress(qint64(snapshotValues.size()));
        };
        {
            Statement st = db.prepare(from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" IS NULL LIMIT 1"));
            if (st.step())
                take(st);
        }
        Statement first = db.prepare(from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" IS NOT NULL") + order);
        if (!first.step())
            return true;
        take(first);
        sqlite3_value *last = sqlite3_value_dup(sqlite3_column_value(first.handle(), 0));
        first.reset();
        struct Free {
            sqlite3_value *&v;
            ~Free() { sqlite3_value_free(v); }
        } free{last};
        if (!last)
            throw Error(ErrInternal, QStringLiteral("Out of memory."));
        Statement next = db.prepare(nextSql);
        for (;;) {
            sqlite3_bind_value(next.handle(), 1, last);
            if (!next.step())
                break;
            take(next);
            sqlite3_value *value = sqlite3_value_dup(sqlite3_column_value(next.handle(), 0));
            if (!value)
                throw Error(ErrInternal, QStringLiteral("Out of memory."));
            sqlite3_value_free(last);
            last = value;
            next.reset();
        }
        return true;
    }

    void openSnapshot(const QString &field, bool ordered)
    {
        if (openSnapshotBySkips(field)) {
            live = qint64(sorted.size());
            return;
        }
        QString sql = QStringLiteral("SELECT DISTINCT ") + quoted(field) + QStringLiteral(" FROM ") + quoted(table);
        if (ordered)
            sql += QStringLiteral(" ORDER BY ") + quoted(field);
        Statement st = db.prepare(sql);
        while (st.step()) {
            sorted.push_back(qint64(snapshotValues.size()));
            snapshotValues.push_back(st.value(0));
            // Each distinct value may have cost a long run of the index.
            if (progress)
                progress(qint64(snapshotValues.size()));
        }
        live = qint64(sorted.size());
    }

    void bury(size_t i)
    {
        if (slot(i) != kGone) {
            slot(i) = kGone;
            --live;
        }
    }

    // Reads rows [begin, end) into the cache; rows that vanished leave the cursor.
    void fetch(size_t begin, size_t end)
    {
        cache.assign(end - begin, std::nullopt);
        cacheBegin = begin;
        if (snapshot) {
            for (size_t i = begin; i < end; ++i)
                cache[i - begin] = Row{qint64(i), {snapshotValues.at(i)}};
            return;
        }
        QList<qint64> ids;
        for (size_t i = begin; i < end; ++i) {
            if (slot(i) != kGone)
                ids.append(slot(i));
        }
        if (ids.isEmpty())
            return;
        auto prepareFor = [this](qsizetype n) {
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < n; ++i)
                marks += QStringLiteral(",?");
            return db.prepare(selectFrom + QStringLiteral(" WHERE rowid IN (") + marks + u')');
        };
        // Stepping through the cursor reads page after page of the same size:
        // that statement stays prepared (and is reset after each use).
        std::optional<Statement> once;
        if (!db.isOpen())
            pageStatement.reset();
        if (ids.size() == qsizetype(kPageRows) && !pageStatement)
            pageStatement = std::make_unique<Statement>(prepareFor(ids.size()));
        Statement &st = ids.size() == qsizetype(kPageRows) ? *pageStatement : once.emplace(prepareFor(ids.size()));
        const Statement::ResetOnExit rewind(st);
        for (qsizetype i = 0; i < ids.size(); ++i)
            st.bind(int(i) + 1, ids.at(i));
        QHash<qint64, Row> rows;
        rows.reserve(ids.size());
        while (st.step()) {
            Row row = readRow(st);
            rows.insert(row.rowid, std::move(row));
        }
        for (size_t i = begin; i < end; ++i) {
            const qint64 id = slot(i);
            if (id == kGone)
                continue;
            auto it = rows.find(id);
            if (it == rows.end())
                bury(i);
            else
                cache[i - begin] = std::move(it.value());
        }
    }

    // The row in slot i, from the cache or read now; null when it vanished.
    // A jump always reads the row afresh; steps read a page ahead.
    const Row *rowAt(size_t i, Fetch mode)
    {
        if (mode != Fetch::Jump && i >= cacheBegin && i < cacheBegin + cache.size() && cache[i - cacheBegin])
            return &*cache[i - cacheBegin];
        const size_t n = count();
        switch (mode) {
        case Fetch::Jump:
            fetch(i, i + 1);
            break;
        case Fetch::Forward:
            fetch(i, std::min(n, i + kPageRows));
            break;
        case Fetch::Backward:
            fetch(i + 1 - std::min(i + 1, kPageRows), i + 1);
            break;
        }
        auto &entry = cache[i - cacheBegin];
        return entry ? &*entry : nullptr;
    }

    // Makes the first live row from slot `from` in direction `step` current.
    bool land(qint64 from, int step, Fetch mode)
    {
        for (qint64 i = from; i >= 0; i += step) {
            if (i >= qint64(count())) {
                if (complete || step < 0)
                    break;
                completeKeyset();
                if (i >= qint64(count()))
                    break;
            }
            if (slot(size_t(i)) == kGone)
                continue;
            const Row *row = rowAt(size_t(i), mode);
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
        if (cur >= cacheBegin && cur < cacheBegin + cache.size())
            cache[cur - cacheBegin] = row;
    }

    std::optional<Row> readById(qint64 id, std::string *key = nullptr)
    {
        Statement st = db.prepare(selectFrom + QStringLiteral(" WHERE rowid = ?"));
        st.bind(1, id);
        if (!st.step())
            return std::nullopt;
        if (key)
            *key = orderKey(st.handle(), rowKeyColumns);
        return readRow(st);
    }

    std::string_view sampleKey(size_t j) const
    {
        const size_t begin = j == 0 ? 0 : sampleEnds[j - 1];
        return std::string_view(sampleKeys).substr(begin, sampleEnds[j] - begin);
    }

    // Places a row of the sorted part by its order key: a binary search over the
    // samples, then a look through one block of kSampleEvery slots.
    std::optional<size_t> locateFast(qint64 id, std::string_view key) const
    {
        if (!sampled || sampleRowids.empty())
            return std::nullopt;
        size_t lo = 0, hi = sampleRowids.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            int c = compareKeys(sampleKey(mid), key);
            if (c == 0)
                c = sampleRowids[mid] < id ? -1 : (sampleRowids[mid] > id ? 1 : 0);
            if (c <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == 0)
            return std::nullopt;
        const size_t begin = (lo - 1) * kSampleEvery;
        const size_t end = std::min(begin + kSampleEvery, sorted.size());
        for (size_t i = begin; i < end; ++i) {
            if (sorted[i] == id)
                return i;
        }
        return std::nullopt;
    }

    std::optional<size_t> locateSlow(qint64 id)
    {
        const size_t n = count();
        for (size_t i = 0; i < n; ++i) {
            if (slot(i) == id)
                return i;
        }
        return std::nullopt;
    }

    void requireUpdatable() const
    {
        if (snapshot || closed)
            throw Error(ErrReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
        if (!db.isOpen())
            throw Error(ErrInternal, QStringLiteral("The database is closed."));
    }

    int column(const QString &name) const
    {
        const int c = columnIndex(columns, name);
        if (c < 0)
            throw Error(ErrItemNotFound, QStringLiteral("Item not found in this collection: no field '%1'.").arg(name));
        return c;
    }

    void forget()
    {
        sorted.clear();
        added.clear();
        added.shrink_to_fit();
        live = 0;
        sampleKeys.clear();
        sampleKeys.shrink_to_fit();
        sampleEnds = {};
        sampleRowids = {};
        snapshotValues = {};
        cache.clear();
        current.reset();
        findStatement.reset();
        pageStatement.reset();
        at = At::Bof;
    }
};

Recordset::Recordset(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params,
                     const std::function<void(qint64)> &progress)
    : d(std::make_unique<Impl>(db))
{
    d->progress = progress;
    d->table = parsed.table;
    d->snapshot = parsed.distinct;
    if (parsed.distinct) {
        d->columns = parsed.selectFields;
        d->collations.append(columnCollation(db, d->table, d->columns.first()));
        d->openSnapshot(d->columns.first(), !parsed.orderFields.isEmpty());
    } else {
        d->columns = db.columns(d->table);
        for (const QString &c : std::as_const(d->columns))
            d->collations.append(columnCollation(db, d->table, c));
        d->whereFields = parsed.whereFields;
        d->params = params;
        for (const QString &f : parsed.orderFields)
            d->orderColumns.append(d->column(f));
        d->prepareTexts();
        d->open();
    }
    if (d->complete)
        d->progress = nullptr; // kept only for reading the rest of the keyset
    // A new cursor stands on its first row, as the data control expects.
    if (d->live == 0)
        d->completeKeyset(); // every row read so far is gone: look further
    if (d->live > 0 && !d->land(0, 1, Fetch::Jump))
        d->at = Impl::At::Bof;
}

void Recordset::readAll()
{
    d->completeKeyset();
}

bool Recordset::keysetComplete() const
{
    return d->complete;
}

bool Recordset::reading() const
{
    return d->completing;
}

Recordset::~Recordset()
{
    if (!d->closed && !d->snapshot && d->db.isOpen())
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
    if (d->live == 0)
        d->completeQuietly();
    return d->at == Impl::At::Bof || (d->at == Impl::At::Eof && d->live == 0);
}

bool Recordset::EOF() const
{
    if (d->live == 0)
        d->completeQuietly();
    return d->at == Impl::At::Eof || (d->at == Impl::At::Bof && d->live == 0);
}

int Recordset::RecordCount() const
{
    d->completeQuietly();
    return int(std::min<qint64>(d->live, std::numeric_limits<int>::max()));
}

void Recordset::MoveFirst()
{
    notifyBefore(Action::First);
    if (d->live == 0)
        d->completeKeyset();
    if (d->live == 0)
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
    d->completeKeyset();
    if (d->live == 0)
        noCurrentRecord();
    dropPending();
    if (!d->land(qint64(d->count()) - 1, -1, Fetch::Jump)) {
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
        d->completeKeyset(); // the step back starts from the true last row
    if (BOF())
        noCurrentRecord();
    dropPending();
    const qint64 from = d->at == Impl::At::Eof ? qint64(d->count()) - 1 : qint64(d->cur) - 1;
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
        if (d->snapshot) {
            notifyAfter();
            return;
        }
        std::optional<Row> fresh = d->readById(d->current->rowid);
        if (!fresh) {
            d->bury(d->cur);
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
    d->completeKeyset();
    std::optional<size_t> index;
    std::optional<Row> row;
    if (d->snapshot) {
        if (id >= 0 && quint64(id) < d->count()) {
            index = size_t(id);
            row = *d->rowAt(size_t(id), Fetch::Jump);
        }
    } else {
        std::string key;
        row = d->readById(id, &key);
        if (!row) {
            if (d->locateSlow(id))
                recordDeleted(); // in the cursor, but another copy deleted it
        } else {
            index = d->locateFast(id, key);
            if (!index)
                index = d->locateSlow(id);
        }
    }
    if (!index)
        throw Error(ErrInvalidBookmark, QStringLiteral("Not a valid bookmark."));
    dropPending();
    d->cur = *index;
    d->at = Impl::At::Row;
    d->remember(*row);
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
    d->completeKeyset();

    std::optional<size_t> found;
    std::optional<Row> row;
    if (d->closed || d->live == 0) {
        // nothing to find
    } else if (d->snapshot) {
        const Collation collation = d->collations.first();
        std::vector<std::string> wanted;
        for (const Criteria::Term &t : criteria.terms()) {
            std::string key;
            appendKeyField(key, QVariant(t.value), collation);
            wanted.push_back(std::move(key));
        }
        for (size_t i = 0; i < d->snapshotValues.size() && !found; ++i) {
            std::string key;
            appendKeyField(key, d->snapshotValues[i], collation);
            if (std::all_of(wanted.cbegin(), wanted.cend(),
                            [&key](const std::string &w) { return compareKeys(key, w) == 0; })) {
                found = i;
                row = Row{qint64(i), {d->snapshotValues[i]}};
            }
        }
    } else {
        // The storage finds the matches in cursor order through its indexes; each
        // is placed in the keyset in memory. A match that cannot be placed that
        // way (its order fields changed, or this cursor added it) is looked for
        // by one pass over the keyset when no other match was placed.
        if (!d->db.isOpen())
            throw Error(ErrInternal, QStringLiteral("The database is closed."));
        if (!d->findStatement || d->findColumns != termColumns) {
            d->findStatement.reset();
            QStringList terms = d->whereTerms();
            for (int c : std::as_const(termColumns))
                terms.append(quoted(d->columns.at(c)) + QStringLiteral(" = ?"));
            QString sql = d->selectFrom;
            if (!terms.isEmpty())
                sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
            QList<int> pinned = termColumns;
            for (const QString &f : std::as_const(d->whereFields))
                pinned.append(d->column(f));
            sql += d->orderBy(pinned);
            d->findStatement = std::make_unique<Statement>(d->db.prepare(sql));
            d->findColumns = termColumns;
        }
        Statement &st = *d->findStatement;
        const Statement::ResetOnExit rewind(st);
        int p = 1;
        for (const QVariant &v : std::as_const(d->params))
            st.bind(p++, v);
        for (const Criteria::Term &t : criteria.terms())
            st.bind(p++, t.value);
        std::vector<qint64> unplaced;
        while (st.step()) {
            const qint64 id = st.int64(0);
            if (auto index = d->locateFast(id, d->orderKey(st.handle(), d->rowKeyColumns))) {
                found = index;
                row = d->readRow(st);
                break;
            }
            unplaced.push_back(id);
        }
        st.reset(); // before reading rows below: the file is not held between statements
        if (!found && !unplaced.empty()) {
            std::sort(unplaced.begin(), unplaced.end());
            // Rows this cursor added follow the sorted part: when every match
            // left is one of them (a record just saved as new), the pass can
            // start there instead of at the first of a million rows.
            const auto isAdded = [this](qint64 id) {
                return std::find(d->added.cbegin(), d->added.cend(), id) != d->added.cend();
            };
            const size_t from = std::all_of(unplaced.cbegin(), unplaced.cend(), isAdded) ? d->sorted.size() : 0;
            const size_t n = d->count();
            for (size_t i = from; i < n && !found; ++i) {
                const qint64 id = d->slot(i);
                if (id == kGone || !std::binary_search(unplaced.cbegin(), unplaced.cend(), id))
                    continue;
                if (const Row *r = d->rowAt(i, Fetch::Jump)) {
                    found = i;
                    row = *r;
                }
            }
        }
    }

    m_noMatch = !found;
    if (found) {
        d->cur = *found;
        d->at = Impl::At::Row;
        d->remember(*row);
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
    d->requireUpdatable();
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
        fresh = d->readById(id);
    } catch (...) {
        dropPending();
        throw;
    }
    if (!fresh) {
        dropPending();
        d->bury(d->cur);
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

    const QList<int> columns = d->assigned.keys();
    if (m_editMode == EditMode::Edit) {
        const qint64 id = d->lockedRowid;
        WriteTransaction transaction(d->db);
        const std::optional<Row> now = d->readById(id);
        if (!now)
            recordDeleted();
        if (now->values != d->readValues)
            throw Error(ErrWriteConflict,
                        QStringLiteral("The data has been changed: another copy of the program saved this record "
                                       "after it was opened for correction. Restore it and correct it again."));
        if (!columns.isEmpty()) {
            QStringList sets;
            for (int c : columns)
                sets.append(quoted(d->columns.at(c)) + QStringLiteral(" = ?"));
            Statement st = d->db.prepare(QStringLiteral("UPDATE ") + quoted(d->table) + QStringLiteral(" SET ")
                                         + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
            int p = 1;
            for (int c : columns)
                st.bind(p++, d->assigned.value(c));
            st.bind(p, id);
            st.run();
        }
        const std::optional<Row> stored = d->readById(id);
        transaction.commit();
        dropPending();
        if (stored && d->at == Impl::At::Row && d->current->rowid == id)
            d->remember(*stored);
        notifyAfter();
        return;
    }

    // A new row goes after every row of the keyset: the keyset must be whole
    // first, or the rest read later would place the row twice.
    d->completeKeyset();
    qint64 id = 0;
    {
        WriteTransaction transaction(d->db);
        QString sql = QStringLiteral("INSERT INTO ") + quoted(d->table);
        if (columns.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (int c : columns) {
                names.append(quoted(d->columns.at(c)));
                marks.append(QStringLiteral("?"));
            }
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                + marks.join(QStringLiteral(", ")) + u')';
        }
        Statement st = d->db.prepare(sql);
        int p = 1;
        for (int c : columns)
            st.bind(p++, d->assigned.value(c));
        st.run();
        id = sqlite3_last_insert_rowid(d->db.handle());
        transaction.commit();
    }
    d->added.push_back(id);
    ++d->live;
    dropPending();
    notifyAfter(); // the row current before AddNew is shown again
}

void Recordset::Delete()
{
    notifyBefore(Action::Delete);
    d->requireUpdatable();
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
        changes = sqlite3_changes(d->db.handle());
        transaction.commit();
    } catch (...) {
        if (!ownLock)
            d->db.locks().unlock(d->table, id, this);
        throw;
    }
    if (!ownLock)
        d->db.locks().unlock(d->table, id, this);
    dropPending();
    d->bury(d->cur);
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
    return d->columns;
}

bool Recordset::updatable() const
{
    return !d->snapshot && !d->closed;
}

void Recordset::Close()
{
    if (d->closed)
        return;
    notifyBefore(Action::Close);
    dropPending();
    if (!d->snapshot && d->db.isOpen())
        d->db.locks().unlockAll(this);
    d->forget();
    d->closed = true;
    m_noMatch = false;
}

} // namespace engine
