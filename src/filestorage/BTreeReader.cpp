#include "filestorage/BTreeReader.h"

#include "engine/Error.h"
#include "filestorage/SharedFiles.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr int kPageSize = PageCipher::kPageSize;
constexpr int kUsable = kPageSize - PageCipher::kReserve;
constexpr int kMaxDepth = 40;
// The storage never uses the page that holds the lock bytes at 1 GiB.
constexpr quint32 kLockPage = quint32((qint64(1) << 30) / kPageSize + 1);

enum PageType : quint8 { IndexInterior = 2, TableInterior = 5, IndexLeaf = 10, TableLeaf = 13 };

quint32 be16(const QByteArray &b, int at)
{
    return qFromBigEndian<quint16>(b.constData() + at);
}

quint32 be32(const QByteArray &b, int at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

// A varint at `at` that must end before `end`; advances `at`.
bool varint(const QByteArray &b, int &at, int end, qint64 *value)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const quint8 c = quint8(b[at++]);
        if (i == 8) {
            v = (v << 8) | c;
            break;
        }
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    *value = qint64(v);
    return true;
}

// The payload length at the start of a cell, read as the storage reads it:
// seven bits from each of up to nine bytes, kept to 32 bits. A length written
// past 32 bits is its low bits there, and a length past what the file holds
// still gives the fields that lie on the page.
bool payloadSize(const QByteArray &b, int &at, int end, qint64 *value)
{
    quint32 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const quint8 c = quint8(b[at++]);
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    *value = v;
    return true;
}

struct Header {
    quint8 type = 0;
    int start = 0;    // where the page header begins
    int cells = 0;
    int pointers = 0; // where the cell pointer array begins
    quint32 right = 0;
    bool interior() const { return type == IndexInterior || type == TableInterior; }
};

std::optional<Header> header(const QByteArray &page, quint32 pgno)
{
    Header h;
    h.start = pgno == 1 ? 100 : 0;
    h.type = quint8(page[h.start]);
    if (h.type != IndexInterior && h.type != TableInterior && h.type != IndexLeaf && h.type != TableLeaf)
        return std::nullopt;
    h.cells = int(be16(page, h.start + 3));
    h.pointers = h.start + (h.interior() ? 12 : 8);
    if (h.interior())
        h.right = be32(page, h.start + 8);
    if (h.pointers + 2 * h.cells > kUsable)
        return std::nullopt;
    return h;
}

// Where cell `i` starts, or 0 when the pointer leads outside the cell area.
// The storage takes a pointer modulo the page size, as this does: a stray
// high bit still leads to the cell.
int cellAt(const QByteArray &page, const Header &h, int i)
{
    const int at = int(be16(page, h.pointers + 2 * i)) & (kPageSize - 1);
    return at >= h.pointers + 2 * h.cells && at < kUsable ? at : 0;
}

// Bytes of a field of serial type `type`; -1 for the types no record uses.
qint64 fieldSize(qint64 type)
{
    static const int sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 0 || type == 10 || type == 11)
        return -1;
    return type < 10 ? sizes[type] : (type - 12 - (type & 1)) / 2;
}

} // namespace

namespace {

enum class Decoded { Record, Damaged, NeedMore };

// Decodes the first `fields` fields of a record of `declared` bytes from the
// `bytes` read of it so far; NeedMore with the bytes it needs when those do
// not reach far enough. Like the storage, it looks at no byte past the fields
// asked for: a record whose declared size or later fields are wrong still
// gives the fields that lie before the damage.
Decoded decode(const QByteArray &bytes, qint64 declared, int fields, Record *record, qint64 *needed)
{
    record->clear();
    // An empty record, or a header with no field in it, is a row whose every
    // column takes its default.
    if (declared == 0)
        return Decoded::Record;
    int at = 0;
    qint64 headerSize = 0;
    if (!varint(bytes, at, int(bytes.size()), &headerSize)) {
        *needed = qMin<qint64>(declared, 9);
        return bytes.size() < *needed ? Decoded::NeedMore : Decoded::Damaged;
    }
    if (headerSize > declared)
        return Decoded::Damaged;
    if (headerSize > bytes.size()) {
        *needed = headerSize;
        return Decoded::NeedMore;
    }
    struct Span {
        qint64 type, start, size;
    };
    QVarLengthArray<Span, 16> spans; // on the stack for every record of the format
    qint64 body = headerSize;
    while (at < headerSize && spans.size() < fields) {
        qint64 type = 0;
        if (!varint(bytes, at, int(headerSize), &type))
            return Decoded::Damaged;
        const qint64 size = fieldSize(type);
        if (size < 0 || size > declared - body)
            return Decoded::Damaged;
        spans.append({type, body, size});
        body += size;
    }
    if (body > bytes.size()) {
        *needed = body;
        return Decoded::NeedMore;
    }
    for (const Span &span : std::as_const(spans)) {
        Field f;
        const char *data = bytes.constData() + span.start;
        if (span.type == 0) {
            f.kind = Field::Null;
        } else if (span.type <= 6) {
            qint64 v = qint8(data[0]); // sign-extended from the first byte
            for (qint64 i = 1; i < span.size; ++i)
                v = qint64(quint64(v) << 8) | quint8(data[i]);
            f.kind = Field::Integer;
            f.integer = v;
        } else if (span.type == 7) {
            const quint64 bits = qFromBigEndian<quint64>(data);
            f.kind = Field::Real;
            std::memcpy(&f.real, &bits, sizeof bits);
        } else if (span.type == 8 || span.type == 9) {
            f.kind = Field::Integer;
            f.integer = span.type - 8;
        } else {
            f.kind = (span.type & 1) ? Field::Text : Field::Blob;
            f.bytes = QByteArray(data, span.size);
        }
        record->append(f);
    }
    return Decoded::Record;
}

} // namespace

bool decodeRecord(const QByteArray &payload, Record *record, int fields)
{
    qint64 needed = 0;
    return decode(payload, payload.size(), fields, record, &needed) == Decoded::Record;
}

BTreeReader::BTreeReader(const QString &path, const QByteArray &password) : m_file(path)
{
    open(path);
    const QByteArray salt = m_file.read(PageCipher::kSaltSize);
    if (salt.size() == PageCipher::kSaltSize)
        m_cipher.emplace(password, salt);
    readFirstPage();
}

BTreeReader::BTreeReader(const QString &path, const PageCipher &cipher) : m_file(path), m_cipher(cipher)
{
    open(path);
    readFirstPage();
}

void BTreeReader::open(const QString &path)
{
    // By the file's own name, as every open of the engine: never a link, a FIFO or a device.
    int error = 0;
    const int fd = sharedfiles::openRegularFile(QFile::encodeName(path), O_RDONLY | O_CLOEXEC, &error);
    if (fd < 0 && error == ENOENT)
        throw Error(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (fd < 0 && error == sharedfiles::kNotRegularFile)
        throw sharedfiles::refusedFile(path);
    if (fd < 0)
        throw Error(ErrIo, QStringLiteral("Cannot read '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(ErrIo, QStringLiteral("Cannot read '%1': %2").arg(path, m_file.errorString()));
    }
    m_pages = quint32(qMin<qint64>(m_file.size() / kPageSize, std::numeric_limits<qint32>::max()));
    m_reached.assign(size_t(m_pages) + 1, false);
    if (m_pages <= kCachedPages)
        m_cache.resize(size_t(m_pages) + 1);
}

void BTreeReader::readFirstPage()
{
    QByteArray first;
    m_firstAuthentic = readPage(1, &first);
    // Page size and reserved bytes are fixed by the format: any other value is damage.
    if (m_firstAuthentic && be16(first, 16) == quint32(kPageSize) && quint8(first[20]) == PageCipher::kReserve)
        m_first = first;
}

bool BTreeReader::schemaReadsWhole()
{
    if (!m_first)
        return false;
    bool shaped = true;
    const TableWalk walk = walkTable(1, std::numeric_limits<int>::max(),
                                     [&shaped](qint64, const Record &record) { shaped = shaped && record.size() == 5; });
    return shaped && walk.gaps.isEmpty() && walk.unreadableRows.isEmpty() && walk.misplaced.isEmpty();
}

bool BTreeReader::readPage(quint32 pgno, QByteArray *plain)
{
    if (!m_cipher || pgno < 1 || pgno > m_pages || pgno == kLockPage)
        return false;
    const bool cached = pgno < m_cache.size();
    if (cached && m_cache[pgno].state != CachedPage::Unread) {
        *plain = m_cache[pgno].plain;
        return m_cache[pgno].state == CachedPage::Read;
    }
    char stored[kPageSize];
    if (!m_file.seek(qint64(pgno - 1) * kPageSize) || m_file.read(stored, kPageSize) != kPageSize)
        return false;
    plain->resize(kPageSize);
    const bool read = m_cipher->decrypt(stored, pgno, plain->data());
    if (cached)
        m_cache[pgno] = {read ? CachedPage::Read : CachedPage::Failed, read ? *plain : QByteArray()};
    return read;
}

bool BTreeReader::passwordFits()
{
    if (m_first)
        return true;
    QByteArray page;
    const quint32 probes = qMin<quint32>(m_pages, 64);
    for (quint32 i = 0; i < probes; ++i)
        if (readPage(1 + quint32(qint64(m_pages - 1) * i / qMax<quint32>(1, probes - 1)), &page))
            return true;
    return false;
}

// The record of the cell whose payload of `size` bytes starts at `at`, read
// as far as its first `fields` fields need: the overflow pages past those are
// never read, as the storage never reads them either.
bool BTreeReader::readRecord(const QByteArray &page, int at, qint64 size, bool index, bool mark, int fields, Record *record)
{
    const qint64 maxLocal = index ? (kUsable - 12) * 64 / 255 - 23 : kUsable - 35;
    const qint64 minLocal = (kUsable - 12) * 32 / 255 - 23;
    qint64 local = size;
    if (size > maxLocal) {
        const qint64 k = minLocal + (size - minLocal) % (kUsable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    // A cell that runs past the end of its page still gives what lies on
    // the page, as the storage reads it.
    const bool overflow = local < size;
    QByteArray bytes = page.mid(at, qMin<qint64>(local, kPageSize - at));
    quint32 next = overflow && at + local + 4 <= kPageSize ? be32(page, int(at + local)) : 0;
    QByteArray chunk;
    // A chain longer than the file has pages runs in a loop.
    quint32 chained = 0;
    for (;;) {
        qint64 needed = 0;
        const Decoded result = decode(bytes, size, fields, record, &needed);
        if (result != Decoded::NeedMore)
            return result == Decoded::Record;
        while (bytes.size() < needed) {
            if (bytes.size() < local || next < 2 || next > m_pages || ++chained > m_pages || !readPage(next, &chunk))
                return false;
            if (mark)
                m_reached[next] = true;
            bytes.append(chunk.constData() + 4, qMin<qint64>(size - bytes.size(), kUsable - 4));
            next = be32(chunk, 0);
        }
    }
}

bool BTreeReader::parseTableLeafCell(const QByteArray &page, int at, bool mark, int fields, qint64 *rowid, Record *record)
{
    *rowid = kNoRowid;
    qint64 size = 0, id = 0;
    if (!payloadSize(page, at, kPageSize, &size) || !varint(page, at, kPageSize, &id))
        return false;
    *rowid = id;
    return readRecord(page, at, size, false, mark, fields, record);
}

BTreeReader::TableWalk BTreeReader::walkTable(quint32 root, int fields, const std::function<void(qint64, const Record &)> &row)
{
    TableWalk walk;
    m_inWalk.assign(size_t(m_pages) + 1, false);
    visitTable(root, kNoRowid, std::numeric_limits<qint64>::max(), 0, fields, walk, row);
    return walk;
}

void BTreeReader::visitTable(quint32 pgno, qint64 after, qint64 upTo, int depth, int fields, TableWalk &walk,
                             const std::function<void(qint64, const Record &)> &row)
{
    QByteArray page;
    std::optional<Header> h;
    if (depth <= kMaxDepth && pgno >= 1 && pgno <= m_pages && !m_inWalk[pgno] && readPage(pgno, &page))
        h = header(page, pgno);
    if (!h || (h->type != TableLeaf && h->type != TableInterior)) {
        walk.gaps.append({after, upTo});
        return;
    }
    m_inWalk[pgno] = m_reached[pgno] = true;
    if (depth == 0)
        walk.rootRead = true;
    if (h->type == TableInterior) {
        // An unreadable cell loses its child; the next child that can be
        // read takes the row ids of both, as no key tells them apart.
        qint64 from = after;
        int unreadable = 0;
        auto visit = [&](quint32 child, qint64 key) {
            for (; unreadable > 0; --unreadable)
                walk.gaps.append({from, key});
            visitTable(child, from, key, depth + 1, fields, walk, row);
            from = key;
        };
        for (int i = 0; i < h->cells; ++i) {
            int at = cellAt(page, *h, i);
            qint64 key = 0;
            if (at == 0 || at + 4 > kUsable) {
                ++unreadable;
                continue;
            }
            const quint32 child = be32(page, at);
            at += 4;
            if (!varint(page, at, kUsable, &key)) {
                ++unreadable;
                continue;
            }
            visit(child, key);
        }
        visit(h->right, upTo);
        return;
    }
    Record record;
    qint64 previous = after;
    for (int i = 0; i < h->cells; ++i) {
        const int at = cellAt(page, *h, i);
        qint64 rowid = kNoRowid;
        if (at != 0 && parseTableLeafCell(page, at, true, fields, &rowid, &record)) {
            if (rowid > previous && rowid <= upTo) {
                row(rowid, record);
                previous = rowid;
            } else {
                walk.misplaced.append({rowid, record});
            }
        } else if (rowid != kNoRowid)
            walk.unreadableRows.append(rowid);
        else
            walk.gaps.append({after, upTo});
    }
}

bool BTreeReader::walkIndex(quint32 root, const std::function<void(const Record &)> &entry)
{
    m_inWalk.assign(size_t(m_pages) + 1, false);
    return visitIndex(root, 0, entry);
}

bool BTreeReader::visitIndex(quint32 pgno, int depth, const std::function<void(const Record &)> &entry)
{
    QByteArray page;
    std::optional<Header> h;
    if (depth <= kMaxDepth && pgno >= 1 && pgno <= m_pages && !m_inWalk[pgno] && readPage(pgno, &page))
        h = header(page, pgno);
    if (!h || (h->type != IndexLeaf && h->type != IndexInterior))
        return false;
    m_inWalk[pgno] = m_reached[pgno] = true;
    const bool interior = h->type == IndexInterior;
    bool complete = true;
    Record record;
    for (int i = 0; i < h->cells; ++i) {
        int at = cellAt(page, *h, i);
        if (at == 0 || (interior && at + 4 > kUsable)) {
            complete = false;
            continue;
        }
        if (interior) {
            complete = visitIndex(be32(page, at), depth + 1, entry) && complete;
            at += 4;
        }
        qint64 size = 0;
        if (payloadSize(page, at, kPageSize, &size) && readRecord(page, at, size, true, true, std::numeric_limits<int>::max(), &record)
            && !record.isEmpty())
            entry(record);
        else
            complete = false;
    }
    if (interior)
        complete = visitIndex(h->right, depth + 1, entry) && complete;
    return complete;
}

void BTreeReader::readLeaf(quint32 pgno, int fields, const std::function<void(qint64, const Record &)> &row)
{
    QByteArray page;
    if (!readPage(pgno, &page))
        return;
    const std::optional<Header> h = header(page, pgno);
    if (!h || h->type != TableLeaf)
        return;
    Record record;
    for (int i = 0; i < h->cells; ++i) {
        const int at = cellAt(page, *h, i);
        qint64 rowid = 0;
        if (at != 0 && parseTableLeafCell(page, at, false, fields, &rowid, &record))
            row(rowid, record);
    }
}

QList<quint32> BTreeReader::unreachedTableLeaves()
{
    QList<quint32> leaves;
    QByteArray page;
    for (quint32 pgno = 2; pgno <= m_pages; ++pgno) {
        if (m_reached[pgno] || !readPage(pgno, &page))
            continue;
        const std::optional<Header> h = header(page, pgno);
        if (h && h->type == TableLeaf)
            leaves << pgno;
    }
    return leaves;
}

QList<quint32> BTreeReader::loneTableTrees()
{
    const std::optional<QList<quint32>> freeList = freePages();
    std::vector<bool> free(size_t(m_pages) + 1, false);
    if (freeList)
        for (const quint32 pgno : *freeList)
            if (pgno <= m_pages)
                free[pgno] = true;
    std::vector<bool> named(size_t(m_pages) + 1, false);
    std::vector<bool> isTable(size_t(m_pages) + 1, false);
    QByteArray page;
    for (quint32 pgno = 1; pgno <= m_pages; ++pgno) {
        if (free[pgno] || !readPage(pgno, &page))
            continue;
        const std::optional<Header> h = header(page, pgno);
        if (!h)
            continue;
        isTable[pgno] = pgno > 1 && (h->type == TableLeaf || h->type == TableInterior);
        if (!h->interior())
            continue;
        // A page on the free list names no child: it is no part of a tree.
        for (int i = 0; i < h->cells; ++i)
            if (const int at = cellAt(page, *h, i); at != 0 && at + 4 <= kUsable)
                if (const quint32 child = be32(page, at); child <= m_pages)
                    named[child] = true;
        if (h->right <= m_pages)
            named[h->right] = true;
    }
    QList<quint32> tops;
    for (quint32 pgno = 2; pgno <= m_pages; ++pgno)
        if (isTable[pgno] && !named[pgno])
            tops << pgno;
    return tops;
}

BTreeReader::TreeSample BTreeReader::sampleTable(quint32 root, int fields)
{
    TreeSample sample;
    std::vector<bool> seen(size_t(m_pages) + 1, false);
    QList<QPair<quint32, int>> pending{{root, 0}};
    QByteArray page;
    while (!pending.isEmpty()) {
        const auto [pgno, depth] = pending.takeFirst();
        if (pgno < 2 || pgno > m_pages || seen[pgno] || depth > kMaxDepth || !readPage(pgno, &page))
            continue;
        seen[pgno] = true;
        const std::optional<Header> h = header(page, pgno);
        if (!h || (h->type != TableLeaf && h->type != TableInterior))
            continue;
        if (h->type == TableLeaf) {
            ++sample.leaves;
            if (sample.rows.isEmpty())
                readLeaf(pgno, fields, [&sample](qint64, const Record &record) { sample.rows << record; });
            continue;
        }
        // The leaves under the lowest inner pages are counted, not read.
        bool aboveLeaves = false;
        QList<quint32> children;
        for (int i = 0; i < h->cells; ++i)
            if (const int at = cellAt(page, *h, i); at != 0 && at + 4 <= kUsable)
                children << be32(page, at);
        children << h->right;
        QByteArray child;
        if (!children.isEmpty() && readPage(children.first(), &child)) {
            const std::optional<Header> first = header(child, children.first());
            aboveLeaves = first && first->type == TableLeaf;
        }
        if (aboveLeaves) {
            sample.leaves += children.size() - 1;
            pending.prepend({children.first(), depth + 1});
        } else {
            for (const quint32 c : std::as_const(children))
                pending << QPair<quint32, int>{c, depth + 1};
        }
    }
    return sample;
}

std::optional<QList<quint32>> BTreeReader::freePages()
{
    if (!m_first)
        return std::nullopt;
    QList<quint32> pages;
    const quint32 total = be32(*m_first, 36);
    std::vector<bool> seen(size_t(m_pages) + 1, false);
    QByteArray trunk;
    for (quint32 next = be32(*m_first, 32); next != 0;) {
        if (next > m_pages || seen[next] || !readPage(next, &trunk))
            return std::nullopt;
        seen[next] = true;
        pages << next;
        const quint32 count = be32(trunk, 4);
        if (count > quint32(kUsable / 4 - 2))
            return std::nullopt;
        for (quint32 i = 0; i < count; ++i)
            pages << be32(trunk, int(8 + 4 * i));
        next = be32(trunk, 0);
    }
    if (quint32(pages.size()) != total)
        return std::nullopt;
    return pages;
}

} // namespace engine
