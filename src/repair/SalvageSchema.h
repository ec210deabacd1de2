#pragma once
// Inside the repair only: the schema of a damaged file, read from its pages,
// and its tables and indexes made again in the new file.

#include "engine/Database.h"
#include "engine/Schema.h"
#include "filestorage/BTreeReader.h"

#include <QList>
#include <QString>

namespace engine::salvage {

/// One row of sqlite_master.
struct SchemaEntry {
    qint64 rowid = 0;
    QString type, name, table, sql;
    quint32 root = 0;
};

/// What the damaged file's sqlite_master still says.
struct SourceSchema {
    QList<SchemaEntry> entries; // in sqlite_master order
    bool damaged = false;       // parts of sqlite_master could not be read
    bool rebuilt = false;       // read without the first page
    int userVersion = schema::kVersion;
};

SourceSchema readSchema(BTreeReader &reader);

/// Runs one CREATE statement of a damaged file's schema in the new file; a
/// statement the storage refuses, or one that makes something else than the
/// schema row names, falls back on the format's own definition of that name,
/// when it has one. Only the first statement of the text runs.
bool create(Database &db, const SchemaEntry &e);
/// Asked before a CREATE that would fail on the name: undoing a failed one
/// makes the storage read its whole schema again.
bool hasObject(Database &db, const QString &name);
bool isVirtual(const SchemaEntry &e);
bool isUniqueIndex(const SchemaEntry &e);

} // namespace engine::salvage
