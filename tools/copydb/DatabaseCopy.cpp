/*
 * Copies every schema table from one storage to another, file or server either way, inside one
 * write transaction on the target. run first refuses an existing target file and a source missing
 * any schema table. It then opens or creates the target, lets needsTables choose between creating
 * the schema and filling empty tables, and copies table by table with copyTable, keeping row ids.
 * Any failure closes the target and, for a file, deletes it and its lock file before rethrowing.
 */
#include "DatabaseCopy.h"

#include "engine/Database.h"
#include "engine/Schema.h"
#include "engine/ServerAddress.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

QString passwordFor(const QString &path, const QString &filePassword)
{
    // A server address, source or target, gets an empty password so the file password is never
    // sent to it.
    return engine::isServerAddress(path) ? QString() : filePassword;
}

// The target's tables: made when it has none, taken when it has them all
// empty; anything else is refused, so no row of anyone is ever replaced.
bool needsTables(engine::Database &db, const QString &shown)
{
    // Counting the tables present tells none, some and all apart; only none or all are accepted.
    int present = 0;
    for (const QString &table : engine::schema::tables()) {
        if (!db.hasTable(table))
            continue;
        ++present;
        if (db.rowCount(table) > 0)
            refuse(QStringLiteral("%1 already holds rows in %2; nothing was copied").arg(shown, table));
    }
    if (present != 0 && present != int(engine::schema::tables().size()))
        refuse(QStringLiteral("%1 holds only some of the tables; nothing was copied").arg(shown));
    return present == 0;
}

qint64 copyTable(engine::Database &from, engine::Database &to, const QString &table)
{
    // The names are the format's own, never data.
    const QStringList columns = engine::schema::columns(table);
    QStringList marks;
    // One mark per column plus one for rowid: with 3 columns, i runs 0 to 3 and makes four marks.
    for (qsizetype i = 0; i <= columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString list = columns.join(QStringLiteral(", "));
    engine::Statement read = from.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(list, table));
    engine::Statement write = to.prepare(QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3)")
                                             .arg(table, list, marks.join(QStringLiteral(", "))));
    qint64 rows = 0;
    while (read.step()) {
        write.reset();
        // The SELECT puts rowid first, and bind positions start at 1, so read column c goes to
        // parameter c + 1.
        for (int c = 0; c <= columns.size(); ++c)
            write.bind(c + 1, read.value(c));
        write.run();
        ++rows;
    }
    if (to.onServer()) {
        // New rows take their ids after the highest one copied.
        engine::Statement next = to.prepare(
            QStringLiteral("SELECT pg_catalog.setval(pg_catalog.pg_get_serial_sequence('%1', 'rowid'), "
                           "(SELECT coalesce(max(rowid), 0) + 1 FROM %1), false)")
                .arg(table.toLower()));
        // With false, the next generated id equals the value set: highest copied 41 gives 42, an
        // empty table gives 1. The name is lowercased because PostgreSQL folds unquoted names to
        // lower case.
        next.step();
    }
    return rows;
}

} // namespace

QList<DatabaseCopy::Copied> DatabaseCopy::run(const QString &from, const QString &to, const QString &filePassword)
{
    const bool toServer = engine::isServerAddress(to);
    // A dangling symlink makes exists() false, so it is checked on its own and is refused too.
    if (!toServer && (QFileInfo::exists(to) || QFileInfo(to).isSymLink()))
        refuse(QStringLiteral("%1 exists; nothing was copied").arg(to));

    std::unique_ptr<engine::Database> source = engine::Database::open(from, passwordFor(from, filePassword));
    for (const QString &table : engine::schema::tables()) {
        if (!source->hasTable(table))
            refuse(QStringLiteral("%1 has no table %2").arg(source->path(), table));
    }
    QList<Copied> copied;
    std::unique_ptr<engine::Database> target;
    try {
        target = toServer ? engine::Database::open(to, QString()) : engine::Database::create(to, filePassword);
        // This runs before the transaction begins, so a refusal writes nothing to a server target.
        const bool create = needsTables(*target, target->path());
        engine::WriteTransaction tx(*target);
        if (create)
            engine::schema::create(*target);
        for (const QString &table : engine::schema::tables())
            copied.append({table, copyTable(*source, *target, table)});
        // Set inside the transaction, so the version commits or rolls back together with the rows.
        target->setUserVersion(source->userVersion());
        tx.commit();
    } catch (...) {
        // target is still null when opening or creating it threw.
        if (target)
            target->close();
        if (!toServer) {
            QFile::remove(to);
            QFile::remove(engine::Database::lockFilePath(to));
        }
        throw;
    }
    return copied;
}
