#pragma once

#include "places/PlaceQuery.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>

class QTreeView;

/// Places as rows of four columns (postal code, sub-district, district,
/// province) for the finder's list and the address check's list.
///
/// The typed part of a name is given by MarkRole as a QPoint (start, length)
/// in the shown text. When the text matched a name that is not shown (the
/// other language's, or another name of the place), that name follows in
/// brackets with the typed part marked. A place that only the other
/// language's table has says so after its province. A place offered as a
/// guess at a misspelt name is in italics, and its tooltip says so.
class PlaceResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { MarkRole = Qt::UserRole + 1 };
    static constexpr int kColumns = 4;

    explicit PlaceResultsModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    /// Replaces the rows.
    void setPlaces(const QList<places::PlaceHit> &hits);
    /// The column captions and the notes after a place that only the Thai or
    /// only the English table has, from the label texts of `word`.
    void setTexts(const std::function<QString(const QString &key)> &word);
    /// Shows the places in `view`: one row each, the typed part in bold.
    void showIn(QTreeView *view);
    /// Marks whole parts instead of the typed part (the address check marks
    /// the parts the address has): one flag per Level, per row.
    void setWholeMarks(const QList<std::array<bool, places::kLevelCount>> &marks);

    const places::PlaceHit &hit(int row) const { return m_hits.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// The level shown in `column`.
    static places::Level levelOf(int column);

private:
    QString shownText(const places::PlaceHit &hit, places::Level level) const;

    QList<places::PlaceHit> m_hits;
    QList<std::array<bool, places::kLevelCount>> m_wholeMarks;
    QStringList m_headers;
    QString m_thaiOnly, m_englishOnly, m_guess;
};
