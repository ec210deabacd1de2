#pragma once
// Inside the file storage's page reader only: the layout of one b-tree page
// of the file (its header, cell pointers and the numbers they hold).

#include "filestorage/PageCipher.h"

#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace engine::btree {

inline constexpr int kPageSize = PageCipher::kPageSize;
inline constexpr int kUsable = kPageSize - PageCipher::kReserve;
inline constexpr int kMaxDepth = 40;
// The storage never uses the page that holds the lock bytes at 1 GiB.
inline constexpr quint32 kLockPage = quint32((qint64(1) << 30) / kPageSize + 1);

enum PageType : quint8 { IndexInterior = 2, TableInterior = 5, IndexLeaf = 10, TableLeaf = 13 };

inline quint32 be16(const QByteArray &b, int at)
{
    return qFromBigEndian<quint16>(b.constData() + at);
}

inline quint32 be32(const QByteArray &b, int at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

// A varint at `at` that must end before `end`; advances `at`.
inline bool varint(const QByteArray &b, int &at, int end, qint64 *value)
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
inline bool payloadSize(const QByteArray &b, int &at, int end, qint64 *value)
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

inline std::optional<Header> header(const QByteArray &page, quint32 pgno)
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
inline int cellAt(const QByteArray &page, const Header &h, int i)
{
    const int at = int(be16(page, h.pointers + 2 * i)) & (kPageSize - 1);
    return at >= h.pointers + 2 * h.cells && at < kUsable ? at : 0;
}

// Bytes of a field of serial type `type`; -1 for the types no record uses.
inline qint64 fieldSize(qint64 type)
{
    static const int sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 0 || type == 10 || type == 11)
        return -1;
    return type < 10 ? sizes[type] : (type - 12 - (type & 1)) / 2;
}

} // namespace engine::btree
