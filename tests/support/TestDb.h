#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace testsupport {

/// The default database password (the same default the program uses).
QString password();

/// The number of the engine Error that `action` throws (its description into
/// `description` when given); 0 when it throws none.
int errorOf(const std::function<void()> &action, QString *description = nullptr);

/// One postal-code row; a null QVariant stores NULL.
struct ZipRow {
    QVariant zipCode, city, state, postoffice, note;
};

/// One label row.
struct LabelRow {
    QString id, english, other;
    QVariant fontSize;
};

/// The label rows of the shipped database, read from data/labels.tsv of the source tree.
QList<LabelRow> shippedLabels();

/// Creates an encrypted database at `path` in the shipped format: `thai` rows in
/// ZipCode, `english` rows in ZipCodeE, `labels` in FormLabel (the shipped ones
/// when empty), with row "Lang" = `language` and row "Font" = `fontFace`/`fontSize`
/// replacing those of `labels`. Returns `path`; when the tests run on the
/// test server (TestServer.h) or `path` is a server's address, a new
/// database on the test server instead, and its address.
QString makeDatabase(const QString &path, const QList<ZipRow> &thai, const QList<ZipRow> &english,
                     const QString &language = QStringLiteral("E"), const QList<LabelRow> &labels = {},
                     const QString &fontFace = QStringLiteral("Loma"), double fontSize = 10);

/// The bytes of the file at `path`; empty when it cannot be read.
QByteArray fileContents(const QString &path);

/// Every row of `table` read through a fresh connection, in row id order, as
/// text lines "ZipCode|City|State|Postoffice|Note" ("<null>" for NULL).
QStringList readTable(const QString &path, const QString &table);

/// B-tree page types (byte 0 of a page header).
enum PageType : int { IndexInterior = 2, TableInterior = 5, IndexLeaf = 10, TableLeaf = 13 };

/// One b-tree page of a database file, found by walking the tree of every table
/// and index from its root page.
struct PageInfo {
    int number = 0;        ///< 1-based; the page starts at (number - 1) * pageSize in the file
    int type = 0;          ///< a PageType
    QString owner;         ///< the table or index the page belongs to
    QList<qint64> rowids;  ///< row ids stored on a table leaf page
    QList<int> children;   ///< child pages of an interior page
    bool root = false;     ///< the root page of its table or index
};

/// Every b-tree page of the encrypted database at `path`, in page order. The
/// pages are read from a plain copy made with the storage's page-by-page backup,
/// so the numbers match the encrypted file exactly.
QList<PageInfo> pageMap(const QString &path, const QString &pw = password());

/// The pages of `type` that belong to `owner` (any owner when empty).
QList<PageInfo> pagesOfType(const QString &path, int type, const QString &owner = {});

/// Page size of the files the engine writes.
constexpr int kPageSize = 1024;

/// Row ids stored on `page` and on every page below it.
QList<qint64> rowidsUnder(const QList<PageInfo> &map, int page);

/// Overwrites `count` bytes at `offset` inside page `page` with a fixed pattern.
void damagePage(const QString &path, int page, int offset = 400, int count = 64);

/// A commit cut off by a crash: the first page of `path` half written and the
/// journal that the storage itself wrote before it, completed with the magic
/// number and record count that it writes only when it syncs the journal at
/// commit. Opening the file rolls the journal back to the file as it was.
void tearFirstPageWithJournal(const QString &path);

/// A fresh copy of the database `fixture` as "Velmora.mdb" in `folder`, made
/// anew (emptied first), readable and writable by its owner. Returns its path.
QString freshCopy(const QString &fixture, const QString &folder);


/// Flips the bits of the one byte at `offset` inside page `page`.
void flipByte(const QString &path, int page, int offset);

/// The pages of the encrypted database at `path` whose plain contents hold `needle`.
QList<int> pagesHolding(const QString &path, const QByteArray &needle, const QString &pw = password());

/// Fills the disk of `folder` with one file, byte by byte at the end; returns its path.
QString fillDisk(const QString &folder);

} // namespace testsupport
