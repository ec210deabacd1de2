#include "engine/Schema.h"

#include "engine/Database.h"

namespace engine::schema {

void create(Database &db)
{
    for (const char *table : {"ZipCode", "ZipCodeE"}) {
        const QString t = QString::fromLatin1(table);
        db.execute(QStringLiteral("CREATE TABLE %1 (ZipCode TEXT COLLATE NOCASE, City TEXT COLLATE NOCASE, "
                                  "State TEXT COLLATE NOCASE, Postoffice TEXT COLLATE NOCASE, Note TEXT COLLATE NOCASE)")
                       .arg(t));
        db.execute(QStringLiteral("CREATE INDEX %1_ZipCode ON %1 (ZipCode)").arg(t));
        db.execute(QStringLiteral("CREATE INDEX %1_CityState ON %1 (City, State)").arg(t));
        db.execute(QStringLiteral("CREATE INDEX %1_StateCity ON %1 (State, City)").arg(t));
    }
    db.execute(QStringLiteral("CREATE TABLE FormLabel (ID TEXT NOT NULL, English TEXT, Other TEXT, FontSize REAL)"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX ID ON FormLabel (ID)"));
    db.setUserVersion(kVersion);
}

} // namespace engine::schema
