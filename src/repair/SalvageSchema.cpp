/*
 * Reads the damaged file's sqlite_master rows straight from its pages and makes its objects again
 * in the new file. readSchema() walks the schema tree rooted at page 1 and also takes rows met out
 * of place. When that walk was incomplete, or the first page is gone, it scans the unreached table
 * leaves. Each row must pass schemaEntry(); the first row for a name wins, case-insensitively, and
 * sqlite_ names are dropped. create() runs the stored statement and then the format's own
 * definition, each inside a savepoint, and keeps whichever one actually makes the named object.
 */
#include "repair/SalvageSchema.h"

#include "repair/SalvageInserter.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

namespace engine::salvage {

namespace {

// A sqlite_master record has exactly five fields; a record of any other length is not taken as a
// schema row.
constexpr int kSchemaFields = 5;

// A text field of sqlite_master as the storage reads it: a blob as its bytes.
std::optional<QString> textOf(const Field &f)
{
    if (f.kind == Field::Text || f.kind == Field::Blob)
        return QString::fromUtf8(f.bytes);
    return std::nullopt;
}

// A row of sqlite_master: type, name, table, root page, CREATE statement.
std::optional<SchemaEntry> schemaEntry(qint64 rowid, const Record &r)
{
    static const QStringList types{QStringLiteral("table"), QStringLiteral("index"), QStringLiteral("view"),
                                   QStringLiteral("trigger")};
    if (r.size() != kSchemaFields)
        return std::nullopt;
    const std::optional<QString> type = textOf(r[0]), name = textOf(r[1]), table = textOf(r[2]);
    bool isNumber = r[3].kind == Field::Integer;
    qint64 root = r[3].integer;
    // A root page stored as text, such as "7", is parsed; text that is not a number makes the
    // entry invalid.
    if (const std::optional<QString> digits = textOf(r[3]))
        root = digits->toLongLong(&isNumber);
    if (!type || !name || !table || !isNumber || !types.contains(*type) || name->isEmpty()
        || (r[4].kind != Field::Null && !textOf(r[4])))
        return std::nullopt;
    // Root pages outside 0..0xffffffff are clamped, so -5 becomes 0. A NULL statement is accepted
    // and becomes an empty string.
    return SchemaEntry{rowid, *type, *name, *table, textOf(r[4]).value_or(QString()), quint32(qBound<qint64>(0, root, 0xffffffffLL))};
}

bool isInternal(const QString &name)
{
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

const schema::Object *knownObject(const QString &name)
{
    for (const schema::Object &o : schema::objects())
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

} // namespace

SourceSchema readSchema(BTreeReader &reader)
{
    SourceSchema s;
    QStringList names;
    auto take = [&](qint64 rowid, const Record &record) {
        const std::optional<SchemaEntry> e = schemaEntry(rowid, record);
        // The walk runs before the misplaced rows and the leaf scans, so a row found in place
        // beats a stray copy with the same name.
        if (e && !names.contains(e->name, Qt::CaseInsensitive) && !isInternal(e->name)) {
            names << e->name;
            s.entries << *e;
        }
    };
    if (reader.firstPage()) {
        // user_version is the big-endian 32-bit value at byte offset 60 of the SQLite file header.
        s.userVersion = int(qFromBigEndian<qint32>(reader.firstPage()->constData() + 60));
        const BTreeReader::TableWalk walk = reader.walkTable(1, kSchemaFields, take);
        // The storage reads its schema by a scan, which meets rows out of place as well.
        for (const auto &[rowid, record] : walk.misplaced)
            take(rowid, record);
        s.damaged = !walk.gaps.isEmpty() || !walk.unreadableRows.isEmpty();
    } else {
        // Without the first page, neither the header's user_version nor the schema root can be
        // read. The default version stays, and every schema row must come from a leaf scan.
        s.damaged = s.rebuilt = true;
    }
    // The schema's rows that no walk reached are still on their own pages.
    if (s.damaged)
        for (quint32 pgno : reader.unreachedTableLeaves())
            reader.readLeaf(pgno, kSchemaFields, take);
    // Leaf scans add rows in page order, so sorting by row id restores sqlite_master order.
    std::sort(s.entries.begin(), s.entries.end(), [](const SchemaEntry &a, const SchemaEntry &b) { return a.rowid < b.rowid; });
    return s;
}

bool create(Database &db, const SchemaEntry &e)
{
    static const QRegularExpression createStatement(QStringLiteral("^\\s*CREATE\\s"), QRegularExpression::CaseInsensitiveOption);
    QStringList texts;
    // Text that does not begin with CREATE, such as an empty or garbled statement, is not run at
    // all.
    if (createStatement.match(e.sql).hasMatch())
        texts << e.sql;
    // The format's definition is tried only when its type matches, so a view that shares a known
    // table's name does not get the table's SQL.
    if (const schema::Object *known = knownObject(e.name); known && known->type == e.type)
        texts << known->sql;
    for (const QString &sql : std::as_const(texts)) {
        // Each attempt runs in a savepoint, so a statement that fails partway, or that makes a
        // different object, is rolled back before the next attempt.
        db.execute(QStringLiteral("SAVEPOINT object"));
        try {
            db.prepare(sql).run();
            // A statement can succeed yet make something of another name or type; only an object
            // matching the entry's type and name counts.
            Statement made = db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2 COLLATE NOCASE"));
            made.bind(1, e.type).bind(2, e.name);
            if (made.step()) {
                db.execute(QStringLiteral("RELEASE object"));
                return true;
            }
        } catch (const Error &error) {
            if (isFileError(error))
                throw;
        }
        db.execute(QStringLiteral("ROLLBACK TO object; RELEASE object"));
    }
    return false;
}

bool hasObject(Database &db, const QString &name)
{
    Statement st = db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"));
    st.bind(1, name);
    return st.step();
}

bool isVirtual(const SchemaEntry &e)
{
    static const QRegularExpression virtualTable(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s"), QRegularExpression::CaseInsensitiveOption);
    // Virtual tables are recognised by their statement text alone.
    return virtualTable.match(e.sql).hasMatch();
}

bool isUniqueIndex(const SchemaEntry &e)
{
    static const QRegularExpression unique(QStringLiteral("^\\s*CREATE\\s+UNIQUE\\s"), QRegularExpression::CaseInsensitiveOption);
    return e.type == QLatin1String("index") && unique.match(e.sql).hasMatch();
}

} // namespace engine::salvage
