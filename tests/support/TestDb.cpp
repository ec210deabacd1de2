/*
 * Builds, reads and damages SQLite test databases. makeDatabase fills a new database at a path or
 * on the test server, and readTable reads a table back as text lines. The page helpers work on a
 * decrypted copy made by plainCopy and walk SQLite's b-tree layout directly, so tests can learn
 * which pages belong to which table and which row ids each holds. Other helpers overwrite bytes of
 * a file in place, tear page 1 beside a journal, or fill a disk, to produce damaged or failing
 * storage.
 */
#include "support/TestDb.h"

#include "support/TestServer.h"

#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"
#include "engine/ServerAddress.h"
#include "engine/Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <sqlite3.h>

namespace testsupport {

QString password()
{
    // The engine's default password, used here to create databases in makeDatabase and to open
    // them in readTable.
    return QString::fromUtf8(engine::kDefaultPasswordUtf8);
}

// Runs action and returns the number of the engine error it throws, or 0 if it returns normally;
// description is filled only for a non-null pointer, and exceptions other than engine::Error pass
// through.
int errorOf(const std::function<void()> &action, QString *description)
{
    try {
        action();
    } catch (const engine::Error &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

// Reads data/labels.tsv as UTF-8, skipping the header line and blank lines, and gives an empty
// list when the file can't be opened. Missing cells read as empty text, and fontSize is set only
// when the fourth cell is not blank.
QList<LabelRow> shippedLabels()
{
    QList<LabelRow> rows;
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/data/labels.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    bool header = true;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (header) {
            header = false;
            continue;
        }
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        LabelRow row;
        row.id = cells.value(0);
        row.english = cells.value(1);
        row.other = cells.value(2);
        const QString size = cells.value(3).trimmed();
        if (!size.isEmpty())
            row.fontSize = size.toDouble();
        rows << row;
    }
    return rows;
}

QString makeDatabase(const QString &path, const QList<ZipRow> &thai, const QList<ZipRow> &english,
                     const QString &language, const QList<LabelRow> &labels, const QString &fontFace, double fontSize)
{
    // On the test server the file's path only names the test's database.
    const QString target = onServer() || engine::isServerAddress(path) ? freshServerDatabase() : path;
    auto db = engine::Database::create(target, password());
    {
        // One transaction: one set of syncs for the whole file.
        engine::WriteTransaction tx(*db);
        engine::schema::create(*db);
        for (const auto &[table, rows] : {std::pair{QStringLiteral("ZipCode"), &thai},
                                          std::pair{QStringLiteral("ZipCodeE"), &english}}) {
            engine::Statement insert = db->prepare(
                QStringLiteral("INSERT INTO %1 (ZipCode, City, State, Postoffice, Note) VALUES (?, ?, ?, ?, ?)").arg(table));
            for (const ZipRow &r : *rows) {
                insert.reset();
                insert.bind(1, r.zipCode).bind(2, r.city).bind(3, r.state).bind(4, r.postoffice).bind(5, r.note);
                insert.run();
            }
        }
        engine::Statement insert =
            db->prepare(QStringLiteral("INSERT INTO FormLabel (ID, English, Other, FontSize) VALUES (?, ?, ?, ?)"));
        // An empty labels list means the shipped labels; their own Lang and Font rows are skipped
        // because both are added after the loop from language, fontFace and fontSize, so each
        // appears once.
        const QList<LabelRow> source = labels.isEmpty() ? shippedLabels() : labels;
        for (const LabelRow &r : source) {
            if (r.id == QLatin1String("Lang") || r.id == QLatin1String("Font"))
                continue;
            insert.reset();
            insert.bind(1, r.id).bind(2, r.english).bind(3, r.other).bind(4, r.fontSize);
            insert.run();
        }
        insert.reset();
        insert.bind(1, QStringLiteral("Lang")).bind(2, language).bind(3, language).bind(4, QVariant());
        insert.run();
        insert.reset();
        insert.bind(1, QStringLiteral("Font")).bind(2, fontFace).bind(3, fontFace).bind(4, fontSize);
        insert.run();
        tx.commit();
    }
    db->close();
    // target differs from path whenever the server is used, so callers must keep the returned
    // name.
    return target;
}

// Returns one line per row in row id order, with cells joined by | and NULL written as <null>;
// column names are quoted exactly as db->columns gives them.
QStringList readTable(const QString &path, const QString &table)
{
    auto db = engine::Database::open(path, password());
    const QStringList columns = db->columns(table);
    QStringList quotedColumns;
    for (const QString &c : columns)
        quotedColumns << QLatin1Char('"') + c + QLatin1Char('"');
    // A server's names are its lower-case ones: an unquoted name finds them.
    const QString from = db->onServer() ? table : QStringLiteral("\"%1\"").arg(table);
    engine::Statement select = db->prepare(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quotedColumns.join(QStringLiteral(", ")), from));
    QStringList lines;
    while (select.step()) {
        QStringList cells;
        for (int i = 0; i < select.columnCount(); ++i)
            cells << (select.isNull(i) ? QStringLiteral("<null>") : select.text(i));
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

namespace {

quint32 be16(const QByteArray &page, int at)
{
    // Big-endian 16-bit read: bytes 0x10 0x00 give 4096.
    return (quint8(page[at]) << 8) | quint8(page[at + 1]);
}

quint32 be32(const QByteArray &page, int at)
{
    return (quint32(quint8(page[at])) << 24) | (quint32(quint8(page[at + 1])) << 16) |
           (quint32(quint8(page[at + 2])) << 8) | quint32(quint8(page[at + 3]));
}

// SQLite varint: each of up to eight bytes adds its low seven bits while its high bit is set, and
// a ninth byte adds all eight. Bytes 0x81 0x00 give (1 << 7) | 0 = 128, and at is left just past
// the last byte read.
qint64 varint(const QByteArray &page, int &at)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) {
        const quint8 b = quint8(page[at++]);
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            return qint64(v);
    }
    v = (v << 8) | quint8(page[at++]);
    return qint64(v);
}

// A page-by-page plain copy: the backup copies decrypted pages as they are,
// reserved bytes included, so page numbers and contents match the encrypted file.
QByteArray plainCopy(const QString &path, const QString &pw)
{
    QTemporaryDir dir;
    const QByteArray plainPath = QFile::encodeName(dir.filePath(QStringLiteral("plain.db")));
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("pageMap: cannot open %s", qPrintable(path));
    const QByteArray key = pw.toUtf8();
    // The key is applied before the backup reads any page, so the copy holds the decrypted pages.
    sqlite3_key(src, key.constData(), int(key.size()));
    sqlite3_open_v2(plainPath.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_backup *backup = sqlite3_backup_init(dst, "main", src, "main");
    int rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(dst);
    if (backup)
        sqlite3_backup_finish(backup);
    sqlite3_close(dst);
    sqlite3_close(src);
    if (rc != SQLITE_DONE)
        qFatal("pageMap: cannot copy %s (%d)", qPrintable(path), rc);
    QFile file(dir.filePath(QStringLiteral("plain.db")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

QList<PageInfo> pageMap(const QString &path, const QString &pw)
{
    const QByteArray file = plainCopy(path, pw);
    // The page size is the big-endian value at offset 16 of the file header, and the page count is
    // the file size divided by it.
    const int pageSize = int(be16(file, 16));
    const int pageCount = int(file.size() / pageSize);
    auto pageBytes = [&](int number) { return file.mid(qsizetype(number - 1) * pageSize, pageSize); };

    // sqlite_master's root is page 1 and is walked first; every schema entry with a root page
    // follows it, under its own name.
    QList<QPair<QString, int>> roots{{QStringLiteral("sqlite_master"), 1}};
    {
        // Read the schema from the plain copy through the storage itself.
        QTemporaryDir dir;
        QFile out(dir.filePath(QStringLiteral("p.db")));
        out.open(QIODevice::WriteOnly);
        out.write(file);
        out.close();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(out.fileName()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, rootpage FROM sqlite_master WHERE rootpage > 0 ORDER BY rowid", -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            roots.append({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                          sqlite3_column_int(st, 1)});
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    QList<PageInfo> pages;
    for (const auto &[owner, root] : std::as_const(roots)) {
        QList<int> todo{root};
        // Breadth-first walk from each root: interior pages queue their children and leaves end
        // the branch. Only b-tree pages reached from a root are listed, so free and overflow pages
        // never appear.
        while (!todo.isEmpty()) {
            const int number = todo.takeFirst();
            if (number < 1 || number > pageCount)
                continue;
            const QByteArray page = pageBytes(number);
            // Page 1 starts with the 100-byte file header, so its b-tree header starts at offset
            // 100.
            const int header = number == 1 ? 100 : 0;
            PageInfo info;
            info.number = number;
            info.type = quint8(page[header]);
            info.owner = owner;
            info.root = number == root;
            // The cell count is at header offset 3, and the cell pointer array follows an interior
            // page's 12-byte header or a leaf's 8-byte one.
            const int cells = int(be16(page, header + 3));
            const bool interior = info.type == IndexInterior || info.type == TableInterior;
            const int pointers = header + (interior ? 12 : 8);
            for (int i = 0; i < cells; ++i) {
                int at = int(be16(page, pointers + 2 * i));
                if (interior) {
                    // An interior cell starts with its child's page number; a table leaf cell
                    // starts with the payload size and then the row id, and index leaves give
                    // neither.
                    info.children.append(int(be32(page, at)));
                    todo.append(info.children.last());
                } else if (info.type == TableLeaf) {
                    varint(page, at); // payload size
                    info.rowids.append(varint(page, at));
                }
            }
            if (interior) {
                // The rightmost child is in no cell but at header offset 8, so it is added after
                // the cells.
                info.children.append(int(be32(page, header + 8)));
                todo.append(info.children.last());
            }
            pages.append(info);
        }
    }
    std::sort(pages.begin(), pages.end(), [](const PageInfo &a, const PageInfo &b) { return a.number < b.number; });
    return pages;
}

QList<PageInfo> pagesOfType(const QString &path, int type, const QString &owner)
{
    QList<PageInfo> result;
    // An empty owner matches every owner; otherwise names are compared without regard to case.
    for (const PageInfo &p : pageMap(path))
        if (p.type == type && (owner.isEmpty() || p.owner.compare(owner, Qt::CaseInsensitive) == 0))
            result.append(p);
    return result;
}

// Collects the row ids of page and, recursively, of its children found in map, sorted ascending; a
// page absent from map adds nothing. For a root whose leaves hold 5, 6 and 1, 2, the result is 1,
// 2, 5, 6.
QList<qint64> rowidsUnder(const QList<PageInfo> &map, int page)
{
    QList<qint64> rowids;
    for (const PageInfo &p : map) {
        if (p.number != page)
            continue;
        rowids += p.rowids;
        for (int child : p.children)
            rowids += rowidsUnder(map, child);
    }
    std::sort(rowids.begin(), rowids.end());
    return rowids;
}

void damagePage(const QString &path, int page, int offset, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("damagePage: cannot open %s", qPrintable(path));
    file.seek(qint64(page - 1) * kPageSize + offset);
    QByteArray junk(count, '\0');
    for (int i = 0; i < count; ++i)
        junk[i] = char(0xA5 ^ (i * 37));
    file.write(junk);
    file.close();
}

void tearFirstPageWithJournal(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    QByteArray bytes;
    {
        auto db = engine::Database::open(path, password());
        engine::WriteTransaction tx(*db);
        // Changing 60 rows and the user version puts many pages into the journal, page 1 among
        // them, since its header holds the user version.
        db->execute(QStringLiteral("UPDATE ZipCodeE SET Note = 'changed' WHERE rowid <= 60"));
        db->setUserVersion(99);
        // The journal is read inside the transaction, before the rollback at the end of the scope.
        QFile f(journal);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    } // rolled back
    // Offset 20 of the journal header holds the sector size, the header's length on disk, and each
    // record after it is one page plus 8 bytes; for example, a 512-byte header and two 4104-byte
    // records make 8720 bytes, and (8720 − 512) / 4104 = 2.
    const quint32 sector = be32(bytes, 20);
    const quint32 records = quint32((bytes.size() - sector) / (kPageSize + 8));
    bytes.replace(0, 8, QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8));
    // The record count goes big-endian into bytes 8 to 11, just after the 8 bytes written above.
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = char(records >> (24 - 8 * i));
    QFile f(path);
    // Half a page of zeros over the start of page 1, without truncating the file, leaves a write
    // torn half way while the journal holds the earlier contents.
    if (!f.open(QIODevice::ReadWrite) || f.write(QByteArray(kPageSize / 2, '\0')) != kPageSize / 2)
        qFatal("cannot tear %s", qPrintable(path));
    f.close();
    QFile j(journal);
    if (!j.open(QIODevice::WriteOnly | QIODevice::Truncate) || j.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(journal));
}

QString freshCopy(const QString &fixture, const QString &folder)
{
    // Everything in folder is deleted first; the fixture is then copied in as Velmora.mdb,
    // readable and writable by the owner only.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Velmora.mdb");
    QFile::copy(fixture, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void flipByte(const QString &path, int page, int offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("flipByte: cannot open %s", qPrintable(path));
    const qint64 at = qint64(page - 1) * kPageSize + offset;
    file.seek(at);
    const char byte = file.read(1).at(0);
    file.seek(at);
    file.write(QByteArray(1, char(~byte)));
}

QList<int> pagesHolding(const QString &path, const QByteArray &needle, const QString &pw)
{
    const QByteArray file = plainCopy(path, pw);
    QList<int> pages;
    // Each match counts for the page where it starts, and each page is listed once, in order of
    // its first match.
    for (qsizetype at = file.indexOf(needle); at >= 0; at = file.indexOf(needle, at + 1)) {
        const int page = int(at / kPageSize) + 1;
        if (!pages.contains(page))
            pages << page;
    }
    return pages;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fillDisk(const QString &folder)
{
    const QString path = folder + QStringLiteral("/filler");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return {};
    const QByteArray block(4096, 'x');
    // Writes whole 4096-byte blocks until a write or flush falls short, then single bytes for
    // whatever space is left; opening in append mode keeps the bytes of an earlier filler.
    while (f.write(block) == block.size() && f.flush()) {
    }
    // The last partial block.
    const QByteArray byte(1, 'x');
    while (f.write(byte) == 1 && f.flush()) {
    }
    return path;
}

} // namespace testsupport
