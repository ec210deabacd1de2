#pragma once
// Rows of a database file as a reader hands them out, and the messages
// between the fuzz checks and the storage reader (storage_reader.cpp): a
// 64-bit length and that many bytes.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QString>

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace fuzzing {

/// One field: its type (the storage's codes: 1 integer, 2 real, 3 text,
/// 4 blob, 5 null), the value to bind again (numbers as decimal text) and the
/// storage's text form of it, for comparing.
struct Cell {
    enum Type { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };
    int type = Null;
    QByteArray value;
    QByteArray text;
};
using Row = QList<Cell>;
/// Rows by table and row id.
using Tables = QMap<QString, QMap<qint64, Row>>;

inline QByteArray toBytes(const Tables &tables)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint64(tables.size());
    for (auto table = tables.begin(); table != tables.end(); ++table) {
        out << table.key() << qint64(table->size());
        for (auto row = table->begin(); row != table->end(); ++row) {
            out << row.key() << qint64(row->size());
            for (const Cell &c : *row)
                out << c.type << c.value << c.text;
        }
    }
    return bytes;
}

inline Tables fromBytes(const QByteArray &bytes)
{
    Tables tables;
    QDataStream in(bytes);
    qint64 tableCount = 0;
    in >> tableCount;
    for (qint64 t = 0; t < tableCount && in.status() == QDataStream::Ok; ++t) {
        QString name;
        qint64 rowCount = 0;
        in >> name >> rowCount;
        QMap<qint64, Row> &rows = tables[name];
        for (qint64 r = 0; r < rowCount && in.status() == QDataStream::Ok; ++r) {
            qint64 id = 0, cells = 0;
            in >> id >> cells;
            Row row;
            for (qint64 c = 0; c < cells && in.status() == QDataStream::Ok; ++c) {
                Cell cell;
                in >> cell.type >> cell.value >> cell.text;
                row.append(cell);
            }
            rows.insert(id, row);
        }
    }
    return tables;
}

/// True when two rows hold the same values. Numbers and text compare by their
/// text: a value stored against its column's type comes out of a copy in the
/// column's type.
inline bool sameRow(const Row &a, const Row &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const bool aPlain = a[i].type == Cell::Null || a[i].type == Cell::Blob;
        const bool bPlain = b[i].type == Cell::Null || b[i].type == Cell::Blob;
        if (aPlain || bPlain ? a[i].type != b[i].type || a[i].value != b[i].value : a[i].text != b[i].text)
            return false;
    }
    return true;
}

// A signal that arrives meanwhile (libFuzzer's timer for its -timeout, every
// half of it) breaks off a read or write, which is then taken up again.

/// Moves `size` bytes by calls of `step(done)` (a read or a write of the
/// rest), taking up a call a signal broke off; false when the other end is gone.
template <typename Step>
inline bool transferAll(qint64 size, Step step)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

/// Writes one message to `fd`; false when the other end is gone.
inline bool writeMessage(int fd, const QByteArray &bytes)
{
    const qint64 size = bytes.size();
    const QByteArray message = QByteArray(reinterpret_cast<const char *>(&size), sizeof size) + bytes;
    return transferAll(message.size(), [&](qint64 done) {
        return ::write(fd, message.constData() + done, size_t(message.size() - done));
    });
}

/// Reads one message from `fd`; nothing when the other end is gone.
inline std::optional<QByteArray> readMessage(int fd)
{
    auto readAll = [fd](char *to, qint64 size) {
        return transferAll(size, [&](qint64 done) { return ::read(fd, to + done, size_t(size - done)); });
    };
    qint64 size = 0;
    if (!readAll(reinterpret_cast<char *>(&size), sizeof size) || size < 0)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    if (!readAll(bytes.data(), size))
        return std::nullopt;
    return bytes;
}

} // namespace fuzzing
