/*
 * Runs the checks each fuzz target applies to one input: criteria text must parse or fail with the
 * syntax error and come back unchanged from its own text form, and a database file must open, read
 * and compact without changing its source. checkDatabase writes the input under a fixed name in
 * the folder, asks the separate storage reader for the rows it can read, and compares those with
 * the compacted copy. Each storageReadable call collects the answer to the preceding
 * askStorageReadable, so the ask for the input must come before the compaction. seedDatabase
 * builds the file the database fuzzer starts from, under the same key.
 */
#include "FuzzChecks.h"
#include "StorageYardstick.h"

#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "repair/Salvage.h"
#include "filestorage/PageCipher.h"
#include "engine/Schema.h"

#include <QFile>
#include <QMap>
#include <QtEndian>
#include <QStringList>

#include <cstring>
#include <exception>
#include <optional>
#include <tuple>


namespace fuzzing {

QString fuzzKey()
{
    // The same text is passed to every open, create, compaction and storage request here, and
    // checkError looks for it in error descriptions.
    return QStringLiteral("x'5e1f0c3a9b2d4e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7'");
}

namespace {

QString quoted(const QString &name)
{
    // Double quotes inside the name are doubled, so a fuzzed table named a"b becomes "a""b" and
    // stays one identifier in the SELECT.
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// True when the storage's reading of the input is no yardstick for the
// compaction: a first page whose header gives another layout than the
// format's (page size, reserved bytes, payload fractions, text encoding), in
// which the storage reads every page otherwise than it was written.
bool storageMisreads(const QByteArray &input)
{
    using engine::PageCipher;
    char plain[PageCipher::kPageSize];
    // Only the first page is decrypted, and its salt comes from the input's first kSaltSize bytes;
    // returning false here leaves the yardstick on in checkDatabase.
    if (input.size() < PageCipher::kPageSize
        || !PageCipher(fuzzKey().toUtf8(), input.left(PageCipher::kSaltSize)).decrypt(input.constData(), 1, plain))
        return false; // the storage reads nothing of it
    static const char layout[] = {0x04, 0x00, 0x01, 0x01, char(PageCipher::kReserve), 0x40, 0x20, 0x20};
    // Any byte that differs from the expected header values, or a big-endian value at offset 56
    // other than 1, marks the input as misread.
    return std::memcmp(plain + 16, layout, sizeof layout) != 0 || qFromBigEndian<quint32>(plain + 56) != 1;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, which compares unequal to any non-empty
    // input.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


QStringList tableNames(engine::Database &db)
{
    // Tables come in creation order and sqlite_ internal tables are skipped; ESCAPE makes the
    // underscore literal, because an unescaped _ in LIKE matches any character.
    engine::Statement st = db.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

// Reads every field of every row; returns the number of rows.
qint64 readEverything(engine::Database &db)
{
    qint64 rows = 0;
    for (const QString &table : tableNames(db)) {
        engine::Statement st = db.prepare(QStringLiteral("SELECT * FROM ") + quoted(table));
        while (st.step()) {
            // The values are discarded; what matters is that every field of every row gets
            // fetched.
            for (int c = 0; c < st.columnCount(); ++c)
                st.value(c);
            ++rows;
        }
    }
    return rows;
}

// An engine error must carry a description, and never the password.
QString checkError(const engine::Error &e)
{
    // An empty return means the error is acceptable.
    if (e.description().isEmpty())
        return QStringLiteral("error %1 without a description").arg(e.number());
    if (e.description().contains(fuzzKey()))
        return QStringLiteral("error %1 shows the password").arg(e.number());
    return {};
}

} // namespace

QString checkCriteria(const QByteArray &input)
{
    // Bytes that are not valid UTF-8 still decode, with replacement characters, so every input
    // reaches the parser.
    const QString text = QString::fromUtf8(input);
    try {
        const engine::Criteria parsed = engine::Criteria::parse(text);
        // A parse that succeeds must yield at least one term, whatever the text.
        if (parsed.terms().isEmpty())
            return QStringLiteral("parse gave no terms");
        const QString form = parsed.toString();
        engine::Criteria again;
        try {
            // The second parse gets its own catch, so a failure here is reported as a broken round
            // trip rather than as a syntax error in the input.
            again = engine::Criteria::parse(form);
        } catch (const engine::Error &e) {
            return QStringLiteral("the text form '%1' does not parse: %2").arg(form, e.description());
        }
        if (!(again == parsed))
            return QStringLiteral("the text form '%1' parses to other criteria").arg(form);
    } catch (const engine::Error &e) {
        // Only ErrSyntax is an allowed failure, and it must still pass checkError.
        if (e.number() != engine::ErrSyntax)
            return QStringLiteral("parse raised %1, not 3075").arg(e.number());
        return checkError(e);
    } catch (const std::exception &e) {
        return QStringLiteral("parse raised a foreign exception: %1").arg(QString::fromUtf8(e.what()));
    }
    return {};
}

QString checkDatabase(const QByteArray &input, const QString &folder)
{
    const QString path = folder + QStringLiteral("/fuzz.mdb");
    const QString copy = folder + QStringLiteral("/copy.mdb");
    // Leftovers from the previous input are removed, so a stale copy cannot trip the left-behind
    // check or stand in for a new copy.
    for (const QString &stale : {path, path + QStringLiteral("-journal"), copy, copy + QStringLiteral("-journal")})
        QFile::remove(stale);
    {
        QFile f(path);
        // A short write counts as failure, because the checks below compare the file with the
        // whole input.
        if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size())
            return QStringLiteral("cannot write the input file");
    }

    // What the storage reads of the file is what the compaction must keep, at
    // the least. The reader reads it meanwhile, in its own process.
    const bool yardstick = !storageMisreads(input);
    // The storage is asked only when it reads the layout as written; otherwise its rows would be
    // no measure for the compaction.
    if (yardstick)
        askStorageReadable(path, fuzzKey());

    try {
        auto db = engine::Database::open(path, fuzzKey());
        // Engine errors during open or read are allowed if checkError accepts them; any other
        // exception is a finding.
        readEverything(*db);
    } catch (const engine::Error &e) {
        if (QString problem = checkError(e); !problem.isEmpty())
            return QStringLiteral("open: ") + problem;
    } catch (const std::exception &e) {
        return QStringLiteral("open raised a foreign exception: %1").arg(QString::fromUtf8(e.what()));
    }
    // Opening and reading must leave every byte of the file as it was.
    if (contents(path) != input)
        return QStringLiteral("opening and reading changed the file");

    std::optional<engine::CompactReport> report;
    std::optional<engine::Error> failure;
    try {
        // The failure is stored rather than returned, so the storage's answer is still collected
        // before the outcome is judged.
        report = engine::compactDatabase(path, copy, fuzzKey());
    } catch (const engine::Error &e) {
        failure = e;
    } catch (const std::exception &e) {
        return QStringLiteral("compact raised a foreign exception: %1").arg(QString::fromUtf8(e.what()));
    }
    bool unavailable = false;
    // Without a yardstick, readable stays empty, readableRows is 0 and the row comparison below
    // checks nothing.
    const Tables readable = yardstick ? storageReadable(&unavailable) : Tables();
    qint64 readableRows = 0;
    for (const auto &rows : readable)
        readableRows += rows.size();
    if (failure) {
        if (QString problem = checkError(*failure); !problem.isEmpty())
            return QStringLiteral("compact: ") + problem;
        if (QFile::exists(copy))
            return QStringLiteral("a failed compaction (%1) left its copy behind").arg(failure->number());
        // For example, if the storage read 3 rows and the compaction threw, that is a finding.
        if (readableRows > 0)
            return QStringLiteral("the compaction gave up (%1: %2) while %3 rows could be read")
                .arg(failure->number())
                .arg(failure->description())
                .arg(readableRows);
    }
    if (report) {
        // The reader is asked about the copy before the engine opens it, so its answer is ready
        // when storageReadable is called below.
        askStorageReadable(copy, fuzzKey());
        // What a repair puts in place of the damaged file must be whole.
        try {
            auto db = engine::Database::open(copy, fuzzKey());
            const QString verdict = db->integrityCheck();
            if (verdict != QLatin1String("ok"))
                return QStringLiteral("the compacted copy fails the integrity check: ") + verdict.left(200);
            const qint64 rows = readEverything(*db);
            // The copy must hold exactly the number of rows the report claims to have copied.
            if (rows != report->rowsCopied)
                return QStringLiteral("the copy holds %1 rows, the compaction reported %2").arg(rows).arg(report->rowsCopied);
        } catch (const std::exception &e) {
            return QStringLiteral("the compacted copy cannot be read: %1").arg(QString::fromUtf8(e.what()));
        }
        // Every row the storage reads is in the copy as it was, unless the
        // copy's own constraints refuse it (and the report counts it lost).
        Tables kept = storageReadable(&unavailable);
        if (unavailable) {
            // Once more: an answer lost on the way is no finding, a reader
            // that fails on the same copy twice is.
            askStorageReadable(copy, fuzzKey());
            kept = storageReadable(&unavailable);
        }
        if (unavailable)
            return QStringLiteral("the storage reader cannot read the compacted copy");
        for (auto table = readable.begin(); table != readable.end(); ++table) {
            for (auto row = table->begin(); row != table->end(); ++row) {
                const auto copied = kept.value(table.key()).constFind(row.key());
                // A row missing from the copy passes only if refusedBy confirms that the copy's
                // constraints reject it; a row that is present must match under sameRow.
                if (copied == kept.value(table.key()).constEnd() ? !refusedBy(copy, fuzzKey(), table.key(), row.key(), row.value())
                                                                 : !sameRow(*copied, row.value()))
                    return QStringLiteral("row %1 of %2 could be read but is not in the copy as it was").arg(row.key()).arg(table.key());
            }
        }
    }
    // The compaction, too, must leave its source byte-for-byte unchanged.
    if (contents(path) != input)
        return QStringLiteral("the compaction changed its source");
    return {};
}

QByteArray seedDatabase(const QString &folder)
{
    const QString path = folder + QStringLiteral("/seed.mdb");
    QFile::remove(path);
    {
        auto db = engine::Database::create(path, fuzzKey());
        engine::WriteTransaction tx(*db);
        engine::schema::create(*db);
        // Both tables receive the same 40 rows, with ZipCode running from 10100 to 10490 in steps
        // of 10.
        for (const char *table : {"ZipCode", "ZipCodeE"}) {
            engine::Statement insert = db->prepare(
                QStringLiteral("INSERT INTO %1 (ZipCode, City, State, Postoffice, Note) VALUES (?, ?, ?, ?, ?)")
                    .arg(QLatin1String(table)));
            for (int i = 0; i < 40; ++i) {
                insert.reset();
                insert.bind(1, QString::number(10100 + i * 10))
                    .bind(2, QStringLiteral("เขต %1 City").arg(i))
                    .bind(3, QStringLiteral("State %1").arg(i % 4))
                    .bind(4, i % 3 ? QVariant(QStringLiteral("PO %1").arg(i)) : QVariant())
                    .bind(5, QStringLiteral("Note %1").arg(QString(i % 5 * 40, QLatin1Char('n'))));
                insert.run();
            }
        }
        engine::Statement label = db->prepare(QStringLiteral("INSERT INTO FormLabel (ID, English, Other, FontSize) VALUES (?, ?, ?, ?)"));
        for (const auto &[id, english, other] : {std::tuple{"Lang", "E", "E"}, std::tuple{"Font", "Loma", "Loma"},
                                                 std::tuple{"MR100", "&First", "แรก"}}) {
            label.reset();
            label.bind(1, QString::fromLatin1(id)).bind(2, QString::fromUtf8(english)).bind(3, QString::fromUtf8(other));
            // Only the Font row gets a FontSize, 10.0; the other two leave it NULL.
            label.bind(4, QLatin1String(id) == QLatin1String("Font") ? QVariant(10.0) : QVariant());
            label.run();
        }
        // The commit happens inside the block, and the database is destroyed at its close, before
        // the bytes are read from disk.
        tx.commit();
    }
    const QByteArray bytes = contents(path);
    QFile::remove(path);
    // The lock file is removed as well, so nothing of the seed remains in the folder.
    QFile::remove(path + QStringLiteral(".lck"));
    return bytes;
}

} // namespace fuzzing
