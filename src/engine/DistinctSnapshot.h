#pragma once

#include "engine/CursorSql.h"
#include "engine/QueryDef.h"
#include "engine/RowSource.h"

#include <functional>
#include <vector>

namespace engine::cursor {

// The rows of a SELECT DISTINCT cursor: its values, read whole at open and
// held in memory. Read-only; slot i holds value i, and its row id is i.
class DistinctSnapshot final : public RowSource {
public:
    DistinctSnapshot(Database &db, const QueryDef::Parsed &parsed, const std::function<void(qint64)> &progress);

    const QStringList &columns() const override { return m_columns; }
    size_t count() const override { return m_values.size(); }
    qint64 live() const override { return qint64(m_values.size()); }
    // Nothing leaves a snapshot: its values are no rows of the file.
    bool gone(size_t) const override { return false; }
    qint64 goneBefore(size_t) const override { return 0; }
    bool keysetComplete() const override { return true; }
    bool reading() const override { return false; }
    void readAll() override {}
    const Row *rowAt(size_t slot, Fetch mode) override;
    void keep(size_t, const Row &) override {}
    std::optional<Row> refresh(size_t slot, qint64 rowid) override;
    std::optional<Found> locate(qint64 rowid) override;
    std::optional<Found> findFirst(const Criteria &criteria, const QList<int> &termColumns) override;
    void close() override { m_values = {}; }

private:
    void open(const QString &field, bool ordered);
    void take(const Statement &st);

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    cursorsql::Collation m_collation;
    std::vector<QVariant> m_values;
    std::function<void(qint64)> m_progress; // while the open reads
    Row m_shown;                            // the row rowAt last gave
};

} // namespace engine::cursor
