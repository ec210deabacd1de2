#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// One tab-separated text file of the data folder: a header line naming the
/// columns, then one row per line. A field never holds a tab or a line break.
class TsvTable {
public:
    /// Reads `path` (UTF-8) and checks that its header is exactly `columns`
    /// and that every row has that many fields. Throws std::runtime_error
    /// naming the file and line on any difference.
    static TsvTable read(const QString &path, const QStringList &columns);

    const QStringList &columns() const { return m_columns; }
    const QList<QStringList> &rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }

private:
    QStringList m_columns;
    QList<QStringList> m_rows;
};
