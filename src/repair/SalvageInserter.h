#pragma once
// Inside the engine only: how the compaction stores the rows it reads into
// the new file.

#include "filestorage/BTreeReader.h"
#include "engine/Database.h"
#include "engine/Error.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace engine {

/// Errors of the new file itself, not of what the damaged file says.
bool isFileError(const Error &e);

/// Stores rows into one table of the new file, row ids kept. Fields are taken
/// as the storage reads them: a record with fewer fields than the table has
/// columns leaves the rest to their defaults, fields past the last column are
/// never read.
class Inserter {
public:
    Inserter(Database &db, const QString &table);

    int columns() const { return int(m_columns.size()); }

    /// True when the row was stored; false when a constraint refuses it (a
    /// second row with its row id or key).
    bool insert(qint64 rowid, const Record &record);

private:
    Statement &statementFor(int fields);

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowidAlias = -1;
    std::map<int, std::unique_ptr<Statement>> m_statements;
};

} // namespace engine
