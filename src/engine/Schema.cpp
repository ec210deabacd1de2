/*
 * Holds the shipped format as a list of CREATE statements, built once on first use. tables()
 * filters that list, and create() runs it in order and then stamps the version. The list puts each
 * table before its own indexes. So create() can run the statements straight through, and no CREATE
 * INDEX comes before its table.
 */
#include "engine/Schema.h"

#include "engine/Database.h"

#include <QStringList>

namespace engine::schema {

const QList<Object> &objects()
{
    // A function-local static is set up once, on the first call, and C++ makes that first setup
    // thread-safe. Every later call returns the same list.
    static const QList<Object> all = [] {
        QList<Object> list;
        auto add = [&list](const QString &type, const QString &name, const QString &table, const QString &sql) {
            list.append({type, name, table, sql});
        };
        // Both postal tables share one column layout. For "ZipCode", %1 gives the table ZipCode
        // and the indexes ZipCode_ZipCode, ZipCode_CityState and ZipCode_StateCity.
        for (const QString &t : {QStringLiteral("ZipCode"), QStringLiteral("ZipCodeE")}) {
            add(QStringLiteral("table"), t, t,
                QStringLiteral("CREATE TABLE %1 (ZipCode TEXT COLLATE NOCASE, City TEXT COLLATE NOCASE, "
                               "State TEXT COLLATE NOCASE, Postoffice TEXT COLLATE NOCASE, Note TEXT COLLATE NOCASE)")
                    .arg(t));
            add(QStringLiteral("index"), t + QStringLiteral("_ZipCode"), t,
                QStringLiteral("CREATE INDEX %1_ZipCode ON %1 (ZipCode)").arg(t));
            add(QStringLiteral("index"), t + QStringLiteral("_CityState"), t,
                QStringLiteral("CREATE INDEX %1_CityState ON %1 (City, State)").arg(t));
            add(QStringLiteral("index"), t + QStringLiteral("_StateCity"), t,
                QStringLiteral("CREATE INDEX %1_StateCity ON %1 (State, City)").arg(t));
        }
        add(QStringLiteral("table"), QStringLiteral("FormLabel"), QStringLiteral("FormLabel"),
            QStringLiteral("CREATE TABLE FormLabel (ID TEXT NOT NULL, English TEXT, Other TEXT, FontSize REAL)"));
        // The index's name is "ID", the same as the column it makes unique.
        add(QStringLiteral("index"), QStringLiteral("ID"), QStringLiteral("FormLabel"),
            QStringLiteral("CREATE UNIQUE INDEX ID ON FormLabel (ID)"));
        return list;
    }();
    return all;
}

QStringList tables()
{
    QStringList names;
    for (const Object &o : objects())
        if (o.type == QLatin1String("table"))
            names << o.name;
    return names;
}

void create(Database &db)
{
    // The order of objects() is the order of creation.
    for (const Object &o : objects())
        db.execute(o.sql);
    // This is reached only after every CREATE statement has run.
    db.setUserVersion(kVersion);
}

} // namespace engine::schema
