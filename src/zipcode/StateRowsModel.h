#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// One row of the list of a state's postal codes.
struct StateRow {
    QString city;
    QString zipCode;
    QVariant note; ///< null when the record's Note is null: the row then has no note cell
    QByteArray bookmark; ///< the row of the table, as the cursors name it
};

/// The rows of one state for the list view lvwDB: column 1 the city, 2 the
/// code, 3 the note. The list of a big state holds tens of thousands of rows,
/// so they are handed over in one go, never row by row.
class StateRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    /// Raw, unflattened note text (the display role shows it on one line).
    static constexpr int RawTextRole = Qt::UserRole + 1;

    /// Replaces every column header by `headers`.
    void setColumns(const QStringList &headers);
    QStringList columns() const { return m_headers; }

    void setRows(QList<StateRow> rows);
    void clear();
    /// The row of `bookmark`, or -1.
    int find(const QByteArray &bookmark) const;
    /// Puts `row` in place of row `index` (-1: adds it) where its city sorts
    /// (Thai dictionary order, after the rows of the same city); returns where it went.
    int place(int index, StateRow row);
    void remove(int index);
    const StateRow &row(int index) const { return m_rows.at(index); }
    const QList<StateRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    /// The characters of a note a cell and its tooltip show; a longer note ends in "…".
    static constexpr qsizetype kCellLength = 300;
    static constexpr qsizetype kTipLength = 2000;
    static QString shortened(const QString &text, qsizetype length);

    QStringList m_headers;
    QList<StateRow> m_rows;
};
