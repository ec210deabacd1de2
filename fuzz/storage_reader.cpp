// The yardstick of the database fuzz target: what the storage reads of a
// file. It decrypts every page that authenticates, fills a page that does not
// with a mark that no page type and no page number starts with, takes out the
// cell pointers that lead outside a page's cells (dropStrayCells), and reads the
// plain image with the system's own SQLite, a current release that reports
// damage where the storage's old one reads on: a cell past its page, an
// overflow page past the end of the file, an index page in a table's tree.
// An overflow page it takes as it is: a row with the mark in a value was read
// from a page that failed its check, and is left out. A process of its own,
// as the reader of a damaged file may crash.
//
// Requests on standard input, answers on standard output (Rows.h): a request
// is the path and the key (QDataStream), an answer the rows read.
#include "Rows.h"

#include "filestorage/PageCipher.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using namespace fuzzing;

const QByteArray kDamaged("\xff" "DMG", 4);

bool fromDamagedPage(const Row &row)
{
    return std::any_of(row.begin(), row.end(), [](const Cell &c) { return c.value.contains(kDamaged); });
}

QByteArray quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

Row rowOf(sqlite3_stmt *st, int first)
{
    Row row;
    for (int c = first; c < sqlite3_column_count(st); ++c) {
        Cell cell;
        cell.type = sqlite3_column_type(st, c);
        if (cell.type == SQLITE_INTEGER)
            cell.value = QByteArray::number(sqlite3_column_int64(st, c));
        else if (cell.type == SQLITE_FLOAT)
            cell.value = QByteArray::number(sqlite3_column_double(st, c), 'g', 17);
        else if (cell.type == SQLITE_BLOB)
            cell.value = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        if (cell.type != SQLITE_NULL && cell.type != SQLITE_BLOB)
            cell.text = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        if (cell.type == SQLITE_TEXT)
            cell.value = cell.text;
        row.append(cell);
    }
    return row;
}

// Takes out of a b-tree page every cell pointer that leads into the page's
// header or its cell pointers, or past its usable bytes (the storage takes a
// pointer modulo the page size). The storage would read the header's bytes
// as a cell there, a row that no one ever stored (its row id the page's cell
// count, its fields all null), and the compaction rightly counts that cell damaged.
void dropStrayCells(char *page, int pgno)
{
    constexpr int usable = engine::PageCipher::kPageSize - engine::PageCipher::kReserve;
    auto be16 = [page](int at) { return (int(quint8(page[at])) << 8) | quint8(page[at + 1]); };
    const int start = pgno == 1 ? 100 : 0;
    const quint8 type = quint8(page[start]);
    if (type != 2 && type != 5 && type != 10 && type != 13)
        return;
    const int pointers = start + (type == 2 || type == 5 ? 12 : 8);
    const int cells = be16(start + 3);
    if (pointers + 2 * cells > usable)
        return;
    int kept = 0;
    for (int i = 0; i < cells; ++i) {
        const int at = be16(pointers + 2 * i) & (engine::PageCipher::kPageSize - 1);
        if (at < pointers + 2 * cells || at >= usable)
            continue;
        page[pointers + 2 * kept] = page[pointers + 2 * i];
        page[pointers + 2 * kept + 1] = page[pointers + 2 * i + 1];
        ++kept;
    }
    page[start + 3] = char(kept >> 8);
    page[start + 4] = char(kept);
}

// The plain image of the file: whole pages only, as the storage takes them.
QByteArray plainImage(const QString &path, const QByteArray &key)
{
    using engine::PageCipher;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stored = file.readAll();
    const qsizetype pages = stored.size() / PageCipher::kPageSize;
    if (pages == 0)
        return {};
    const PageCipher cipher(key, stored.left(PageCipher::kSaltSize));
    QByteArray plain = kDamaged.repeated(pages * PageCipher::kPageSize / kDamaged.size());
    for (qsizetype p = 0; p < pages; ++p) {
        char page[PageCipher::kPageSize];
        if (cipher.decrypt(stored.constData() + p * PageCipher::kPageSize, quint32(p + 1), page)) {
            dropStrayCells(page, int(p + 1));
            std::memcpy(plain.data() + p * PageCipher::kPageSize, page, PageCipher::kPageSize);
        }
    }
    return plain;
}

// Every row of a table that reads through without an error; otherwise the
// row ids a scan of the table itself (not of an index) finds forward and
// backward up to the first error, then each of those rows read alone. A row
// id met twice is left out: which of its rows a look-up finds is the
// reader's choice.
QMap<qint64, Row> readTable(sqlite3 *db, const QString &table)
{
    QMap<qint64, Row> rows;
    QSet<qint64> twice;
    sqlite3_stmt *st = nullptr;
    int rc = SQLITE_ERROR;
    const QByteArray all = "SELECT rowid, * FROM " + quoted(table);
    if (sqlite3_prepare_v2(db, all.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(st, 0);
            if (rows.contains(id))
                twice.insert(id);
            rows.insert(id, rowOf(st, 1));
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        rows.clear();
        QSet<qint64> ids;
        for (const char *order : {"", " ORDER BY rowid DESC"}) {
            QSet<qint64> seen;
            const QByteArray sql = "SELECT rowid FROM " + quoted(table) + " NOT INDEXED" + order;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    const qint64 id = sqlite3_column_int64(st, 0);
                    if (seen.contains(id))
                        twice.insert(id);
                    seen.insert(id);
                }
            }
            sqlite3_finalize(st);
            ids.unite(seen);
        }
        const QByteArray one = "SELECT * FROM " + quoted(table) + " WHERE rowid = ?";
        for (qint64 id : std::as_const(ids)) {
            if (sqlite3_prepare_v2(db, one.constData(), -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_int64(st, 1, id);
                if (sqlite3_step(st) == SQLITE_ROW)
                    rows.insert(id, rowOf(st, 0));
            }
            sqlite3_finalize(st);
        }
    }
    for (qint64 id : std::as_const(twice))
        rows.remove(id);
    rows.removeIf([](const auto &row) { return fromDamagedPage(row.value()); });
    return rows;
}

Tables readFile(const QString &path, const QByteArray &key)
{
    Tables tables;
    const QByteArray plain = plainImage(path, key);
    if (plain.isEmpty())
        return tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return tables;
    }
    auto *image = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(plain.size())));
    std::memcpy(image, plain.constData(), size_t(plain.size()));
    if (sqlite3_deserialize(db, "main", image, plain.size(), plain.size(),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
        == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
        QStringList names;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND rootpage > 1", -1, &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QString &table : std::as_const(names))
            if (!table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                tables.insert(table, readTable(db, table));
    }
    sqlite3_close(db);
    return tables;
}

} // namespace

int main()
{
    for (std::optional<QByteArray> request; (request = readMessage(STDIN_FILENO));) {
        QString path;
        QByteArray key;
        QDataStream in(*request);
        in >> path >> key;
        if (!writeMessage(STDOUT_FILENO, toBytes(readFile(path, key))))
            return 1;
    }
    return 0;
}
