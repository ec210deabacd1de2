/*
 * Builds the shipped database from three TSV sources, either as a local encrypted file or as
 * tables in an existing PostgreSQL database. build reads and cross-checks every source through
 * readSources before it writes anything. It then either passes them to buildOnServer, or creates
 * "<outputPath>.new", fills it inside one transaction, checks its integrity and renames it into
 * place. Both targets are filled by insertAll, so they get the same rows. Failures throw, and the
 * local path removes its work files first.
 */
#include "ShippedDatabase.h"

#include "TsvTable.h"

#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Schema.h"
#include "engine/ServerAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariant>
#include <stdexcept>

namespace {

// The header each postal-code TSV must have, and the column order that insertZipCodes binds.
const QStringList kZipColumns = {QStringLiteral("ZipCode"), QStringLiteral("City"), QStringLiteral("State"),
                                 QStringLiteral("Postoffice"), QStringLiteral("Note")};
// The header of labels.tsv; column 3, FontSize, is stored as a number.
const QStringList kLabelColumns = {QStringLiteral("ID"), QStringLiteral("English"), QStringLiteral("Other"),
                                   QStringLiteral("FontSize")};

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// An empty field of the text sources stands for NULL.
QVariant textOrNull(const QString &field)
{
    // An empty field therefore can never be stored as an empty string.
    return field.isEmpty() ? QVariant() : QVariant(field);
}

bool standsAt(const QString &path)
{
    const QFileInfo info(path);
    // isSymLink also catches a dangling link, for which exists() is false, so a link with a
    // missing target still counts as standing there.
    return info.exists() || info.isSymLink();
}

struct Sources {
    TsvTable thai;
    TsvTable english;
    TsvTable labels;
};

Sources readSources(const QString &dataDir)
{
    const QDir dir(dataDir);
    // Each read checks its own header and field counts; the checks below compare across files.
    Sources s{TsvTable::read(dir.filePath(QStringLiteral("zipcode_th.tsv")), kZipColumns),
              TsvTable::read(dir.filePath(QStringLiteral("zipcode_en.tsv")), kZipColumns),
              TsvTable::read(dir.filePath(QStringLiteral("labels.tsv")), kLabelColumns)};

    // Row i of one language describes the same postal code as row i of the other.
    if (s.thai.size() != s.english.size())
        fail(QStringLiteral("zipcode_th.tsv has %1 rows but zipcode_en.tsv has %2")
                 .arg(s.thai.size())
                 .arg(s.english.size()));
    for (qsizetype i = 0; i < s.thai.size(); ++i) {
        // Column 0 is ZipCode; an empty code fails as well.
        const QString code = s.thai.rows().at(i).at(0);
        if (code.isEmpty() || code != s.english.rows().at(i).at(0))
            fail(QStringLiteral("row %1: postal code \"%2\" in zipcode_th.tsv, \"%3\" in zipcode_en.tsv")
                     .arg(i + 2)
                     .arg(code, s.english.rows().at(i).at(0)));
    }

    QSet<QString> ids;
    for (const QStringList &row : s.labels.rows()) {
        // Every ID must be non-empty and unique.
        if (row.at(0).isEmpty() || ids.contains(row.at(0)))
            fail(QStringLiteral("labels.tsv: empty or repeated key \"%1\"").arg(row.at(0)));
        ids.insert(row.at(0));
        if (!row.at(3).isEmpty()) {
            bool ok = false;
            // Converted here only to check it; insertLabels converts it again.
            row.at(3).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("labels.tsv: FontSize \"%1\" of %2 is not a number").arg(row.at(3), row.at(0)));
        }
    }
    for (const QString &needed : {QStringLiteral("Lang"), QStringLiteral("Font")}) {
        if (!ids.contains(needed))
            fail(QStringLiteral("labels.tsv: no row \"%1\"").arg(needed));
    }
    return s;
}

void insertZipCodes(engine::Database &db, const QString &table, const TsvTable &rows)
{
    // `table` is one of two literals of this file, never data.
    engine::Statement st = db.prepare(
        QStringLiteral("INSERT INTO %1 (ZipCode, City, State, Postoffice, Note) VALUES (?, ?, ?, ?, ?)").arg(table));
    for (const QStringList &row : rows.rows()) {
        // Binds the five columns in kZipColumns order, with empty fields as NULL.
        for (int c = 0; c < 5; ++c)
            st.bind(c + 1, textOrNull(row.at(c)));
        st.run();
        st.reset();
    }
}

void insertLabels(engine::Database &db, const TsvTable &rows)
{
    engine::Statement st = db.prepare(QStringLiteral("INSERT INTO FormLabel (ID, English, Other, FontSize) VALUES (?, ?, ?, ?)"));
    for (const QStringList &row : rows.rows()) {
        // Bound as it is; readSources has already made sure the ID is not empty.
        st.bind(1, row.at(0));
        st.bind(2, textOrNull(row.at(1)));
        st.bind(3, textOrNull(row.at(2)));
        // FontSize is stored as a number, or NULL when the field is empty.
        st.bind(4, row.at(3).isEmpty() ? QVariant() : QVariant(row.at(3).toDouble()));
        st.run();
        st.reset();
    }
}

void insertAll(engine::Database &db, const Sources &sources)
{
    insertZipCodes(db, QStringLiteral("ZipCode"), sources.thai);
    insertZipCodes(db, QStringLiteral("ZipCodeE"), sources.english);
    insertLabels(db, sources.labels);
}

// On a server the database itself exists already (the server's owner makes
// it); its tables are made and filled in one transaction, so that a failure
// leaves none of them. A database that has any of them is kept.
ShippedDatabase::Outcome buildOnServer(const Sources &sources, const QString &address)
{
    // The password comes from libpq's own sources (PGPASSWORD, ~/.pgpass, a service file).
    std::unique_ptr<engine::Database> db = engine::Database::open(address, QString());
    // Finding any one of the schema's tables makes the result Kept, and nothing is written.
    for (const QString &table : engine::schema::tables()) {
        if (db->hasTable(table))
            return ShippedDatabase::Outcome::Kept;
    }
    engine::WriteTransaction tx(*db);
    engine::schema::create(*db);
    insertAll(*db, sources);
    tx.commit();
    return ShippedDatabase::Outcome::Created;
}

void removeWork(const QString &work)
{
    QFile::remove(work);
    QFile::remove(work + QStringLiteral("-journal"));
    QFile::remove(engine::Database::lockFilePath(work));
}

} // namespace

ShippedDatabase::Outcome ShippedDatabase::build(const QString &dataDir, const QString &outputPath, Counts *counts)
{
    // A server address skips the file check here; buildOnServer decides whether the result is
    // Kept.
    const bool server = engine::isServerAddress(outputPath);
    if (!server && standsAt(outputPath))
        return Outcome::Kept;

    // Faulty sources fail here, before any file or table is made.
    const Sources sources = readSources(dataDir);
    if (server) {
        const Outcome outcome = buildOnServer(sources, outputPath);
        if (counts && outcome == Outcome::Created)
            *counts = Counts{sources.thai.size(), sources.english.size(), sources.labels.size()};
        return outcome;
    }

    const QFileInfo output(outputPath);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(output.absolutePath()))
        fail(QStringLiteral("cannot create the folder %1").arg(output.absolutePath()));

    // A leftover of an interrupted run carries this name; it is ours to replace.
    const QString work = outputPath + QStringLiteral(".new");
    removeWork(work);

    try {
        std::unique_ptr<engine::Database> db =
            engine::Database::create(work, QString::fromUtf8(engine::kDefaultPasswordUtf8));
        // The schema is created outside the transaction, and the rows are inserted inside one.
        engine::schema::create(*db);
        {
            engine::WriteTransaction tx(*db);
            insertAll(*db, sources);
            tx.commit();
        }
        const QString check = db->integrityCheck();
        if (check != QLatin1String("ok"))
            fail(QStringLiteral("the new database does not pass its integrity check: %1").arg(check));
        db->close();
    } catch (...) {
        removeWork(work);
        throw;
    }
    // The lock file is named after the work path, so it is removed before the rename.
    QFile::remove(engine::Database::lockFilePath(work));

    // Never replaces: a database that appeared meanwhile is kept.
    if (!QFile::rename(work, outputPath)) {
        removeWork(work);
        // QFile::rename does not overwrite, so when something now stands at outputPath the run
        // reports Kept instead of failing.
        if (standsAt(outputPath))
            return Outcome::Kept;
        fail(QStringLiteral("cannot rename %1 to %2").arg(work, outputPath));
    }

    if (counts)
        *counts = Counts{sources.thai.size(), sources.english.size(), sources.labels.size()};
    return Outcome::Created;
}
