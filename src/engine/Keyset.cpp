#include "engine/Keyset.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/RowSource.h"
#include "engine/TableQuery.h"

#include "engine/Storage.h"

#include <algorithm>

namespace engine::cursor {

using namespace cursorsql;

namespace {

// Row ids an open reads before it returns; the rest of the keyset is read when
// first needed (see Keyset::complete).
constexpr size_t kFirstRows = 2 * kPageRows;
// Rows of the keyset read between two calls of the open's progress hook.
constexpr size_t kProgressEvery = 4096;
// Every kSampleEvery-th row of the keyset keeps its order key: reading a key
// costs more than the row id it comes with, and a look through a block of 32
// slots is still a few nanoseconds.
constexpr size_t kSampleEvery = 32;

} // namespace

Keyset::Keyset(Database &db, const TableQuery &query, std::function<void(qint64)> progress)
    : m_db(db), m_query(query), m_progress(std::move(progress))
{
}

Statement Keyset::prepareRead() const
{
    Statement st = m_db.prepare(m_sql);
    for (qsizetype i = 0; i < m_query.params.size(); ++i)
        st.bind(int(i) + 1, m_query.params.at(i));
    return st;
}

void Keyset::open()
{
    const QList<int> &orderColumns = m_query.orderColumns;
    QString sql = QStringLiteral("SELECT rowid");
    for (int k = 0; k < orderColumns.size(); ++k)
        sql += QStringLiteral(", ") + quoted(m_query.columns.at(orderColumns.at(k)));
    sql += QStringLiteral(" FROM ") + quoted(m_query.table);
    const QStringList terms = m_query.whereTerms();
    if (!terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    sql += m_query.orderBy();

    m_sampled = std::none_of(orderColumns.cbegin(), orderColumns.cend(),
                             [this](int c) { return m_query.collations.at(c) == Collation::Unknown; });
    m_sql = sql;
    // A server sends a whole result at once: it is asked for the first rows
    // only, which its indexes give without sorting the table.
    const bool limited = m_query.server && m_sampled;
    Statement st = limited ? m_db.prepare(sql + QStringLiteral(" LIMIT %1").arg(kFirstRows)) : prepareRead();
    if (limited) {
        for (qsizetype i = 0; i < m_query.params.size(); ++i)
            st.bind(int(i) + 1, m_query.params.at(i));
    }
    // The first rows come at once when an index gives the order; then the
    // rest can wait. A sorted result is read whole: it is all there already.
    bool stopped = false;
    while (st.step()) {
        const qint64 id = st.int64(0);
        appendKey(st, id);
        if (m_sampled && m_sorted.size() == kFirstRows
            && (limited || !st.storageStatement()->sortedRows())) {
            m_lastKey.clear();
            readKey(st, m_lastKey);
            m_lastRowid = id;
            stopped = true;
            break;
        }
    }
    m_live = qint64(m_sorted.size());
    if (stopped) {
        m_complete = false;
        m_firstIds.reserve(m_sorted.size());
        for (size_t i = 0; i < m_sorted.size(); ++i) {
            m_firstIds.push_back(m_sorted[i]);
            const size_t bit = firstBit(m_sorted[i]);
            m_firstBits[bit / 64] |= quint64(1) << (bit % 64);
        }
        std::sort(m_firstIds.begin(), m_firstIds.end());
    } else {
        limitSamples();
        m_progress = nullptr; // kept only for reading the rest of the keyset
    }
}

void Keyset::readKey(const Statement &st, std::string &key) const
{
    for (qsizetype k = 0; k < m_query.orderColumns.size(); ++k)
        appendKeyField(key, st, int(k) + 1, m_query.collations.at(m_query.orderColumns.at(k)));
}

void Keyset::appendKey(const Statement &st, qint64 id)
{
    if (m_sampled && m_sorted.size() % kSampleEvery == 0) {
        readKey(st, m_sampleKeys);
        m_sampleEnds.push_back(quint32(m_sampleKeys.size()));
        m_sampleRowids.push_back(id);
    }
    m_sorted.push_back(id);
    if (m_progress && m_sorted.size() % kProgressEvery == 0)
        m_progress(qint64(m_sorted.size()));
}

void Keyset::limitSamples()
{
    if (m_sampleKeys.size() > std::numeric_limits<quint32>::max()) {
        // Keys too long to index by 32-bit offsets: find rows by scanning instead.
        m_sampled = false;
        m_sampleKeys.clear();
        m_sampleEnds.clear();
        m_sampleRowids.clear();
    }
}

void Keyset::complete()
{
    if (m_complete || m_completing || m_closed)
        return;
    if (!m_db.isOpen())
        throw Error(ErrInternal, QStringLiteral("The database is closed."));
    m_completing = true;
    const size_t keep = m_sorted.size();
    const size_t keepSamples = m_sampleRowids.size();
    const size_t keepKeyBytes = m_sampleKeys.size();
    try {
        if (m_progress)
            m_progress(qint64(m_sorted.size()));
        Statement st = prepareRead();
        bool past = false;
        std::string key;
        qint64 added = 0;
        while (st.step()) {
            const qint64 id = st.int64(0);
            if (!past) {
                key.clear();
                readKey(st, key);
                int c = compareKeys(key, m_lastKey);
                if (c == 0)
                    c = id < m_lastRowid ? -1 : (id > m_lastRowid ? 1 : 0);
                if (c <= 0)
                    continue;
                past = true;
            }
            if (mayBeFirst(id) && std::binary_search(m_firstIds.cbegin(), m_firstIds.cend(), id))
                continue; // changed by another copy since the open: it keeps its first place
            appendKey(st, id);
            ++added;
            if (m_closed)
                break; // closed by something the progress hook let run
        }
        if (m_closed) {
            forget();
            m_completing = false;
            return;
        }
        m_live += added;
    } catch (...) {
        if (m_closed) {
            forget();
        } else {
            m_sorted.truncate(keep);
            m_sampleRowids.resize(keepSamples);
            m_sampleEnds.resize(keepSamples);
            m_sampleKeys.resize(keepKeyBytes);
        }
        m_completing = false;
        if (m_progress)
            m_progress(-1);
        throw;
    }
    m_completing = false;
    m_complete = true;
    m_firstIds = {};
    m_firstBits = {};
    m_lastKey = {};
    limitSamples();
    if (m_progress)
        m_progress(-1);
}

void Keyset::bury(size_t i)
{
    qint64 &id = i < m_sorted.size() ? m_sorted[i] : m_added[i - m_sorted.size()];
    if (id != kGone) {
        id = kGone;
        --m_live;
        m_gone.insert(std::lower_bound(m_gone.begin(), m_gone.end(), i), i);
    }
}

qint64 Keyset::goneBefore(size_t i) const
{
    return qint64(std::lower_bound(m_gone.cbegin(), m_gone.cend(), i) - m_gone.cbegin());
}

void Keyset::append(qint64 rowid)
{
    m_added.push_back(rowid);
    ++m_live;
}

bool Keyset::isAdded(qint64 rowid) const
{
    return std::find(m_added.cbegin(), m_added.cend(), rowid) != m_added.cend();
}

std::string_view Keyset::sampleKey(size_t j) const
{
    const size_t begin = j == 0 ? 0 : m_sampleEnds[j - 1];
    return std::string_view(m_sampleKeys).substr(begin, m_sampleEnds[j] - begin);
}

std::optional<size_t> Keyset::locateFast(qint64 id, std::string_view key) const
{
    if (!m_sampled || m_sampleRowids.empty())
        return std::nullopt;
    size_t lo = 0, hi = m_sampleRowids.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        int c = compareKeys(sampleKey(mid), key);
        if (c == 0)
            c = m_sampleRowids[mid] < id ? -1 : (m_sampleRowids[mid] > id ? 1 : 0);
        if (c <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return std::nullopt;
    const size_t begin = (lo - 1) * kSampleEvery;
    const size_t end = std::min(begin + kSampleEvery, m_sorted.size());
    for (size_t i = begin; i < end; ++i) {
        if (m_sorted[i] == id)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> Keyset::locateSlow(qint64 id) const
{
    const size_t n = count();
    for (size_t i = 0; i < n; ++i) {
        if (slot(i) == id)
            return i;
    }
    return std::nullopt;
}

void Keyset::close()
{
    forget();
    m_closed = true;
}

void Keyset::forget()
{
    m_sorted.clear();
    m_added.clear();
    m_added.shrink_to_fit();
    m_live = 0;
    m_gone = {};
    m_sampleKeys.clear();
    m_sampleKeys.shrink_to_fit();
    m_sampleEnds = {};
    m_sampleRowids = {};
}

} // namespace engine::cursor
