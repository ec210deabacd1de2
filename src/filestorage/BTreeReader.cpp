#include "filestorage/BTreeReader.h"

#include "filestorage/BTreePage.h"
#include "engine/Error.h"
#include "filestorage/SharedFiles.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

using namespace btree;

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

} // namespace engine
