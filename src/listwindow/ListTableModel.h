#pragma once

#include "addresslist/CheckedList.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

/// The rows of a CheckedList as a table: the line, the verdict (its word,
/// and a colour behind it), the list's own columns, then the address as it
/// should be written and its place. A filter shows only the rows of some
/// verdicts; the rows shown are mapped to the list's.
class ListTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using WordLookup = std::function<QString(const QString &key)>;
    using State = addresslist::CheckedList::State;

    enum class Filter { All, NeedsLook, Agrees, Corrected, Choose, Unknown, Unreadable, NotChecked };
    /// The list's row number, for any column.
    static constexpr int kListRowRole = Qt::UserRole + 1;
    /// The row's State, as an int.
    static constexpr int kStateRole = Qt::UserRole + 2;

    ListTableModel(addresslist::CheckedList &list, WordLookup word, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setFilter(Filter filter);
    Filter filter() const { return m_filter; }
    static bool accepts(Filter filter, const addresslist::CheckedList::Row &row);

    /// The list's row shown at `row`, and the other way (-1 when not shown).
    int listRow(int row) const;
    int shownRow(int listRow) const;

    /// The list was opened or read anew: everything again.
    void reset();
    /// Rows came in at the end of the list.
    void rowsAdded(int count);
    /// The checks of the list's rows `from` to `to` came in, or one was edited.
    void rowsChanged(int from, int to);
    /// The columns the address is read from, headed in bold.
    void setAddressColumns(const QList<int> &columns);
    /// Texts in the interface's language.
    void retranslate();

    /// The word of a state ("Agrees", "Choose", ...) and its colour.
    QString stateWord(State state) const;
    static QColor stateColour(State state);

    /// The first of the columns added after the list's own.
    int writtenColumn() const { return 2 + m_list.columnCount(); }

private:
    QString word(const char *key) const;
    void refilter();

    addresslist::CheckedList &m_list;
    WordLookup m_word;
    Filter m_filter = Filter::All;
    std::vector<int> m_shown; // the list's rows shown, when a filter is set
    int m_rows = 0;           // rows of the list taken in
    QList<int> m_addressColumns;
};
