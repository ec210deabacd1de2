/*
 * A table model of place hits in four columns (code, sub-district, district, province) for the
 * finder's list. showIn() sets up a QTreeView with a spaced header, the MarkedTextDelegate and
 * read-only single-row selection. MarkRole tells the delegate what to bold: whole-cell marks from
 * setWholeMarks() come first, otherwise the matched span in the hit's own column. setPlaces()
 * drops the whole marks, so setWholeMarks() must follow it to take effect, and setTexts() supplies
 * the headers and notes.
 */
#include "zipcode/PlaceResultsModel.h"

#include "zipcode/MarkedTextDelegate.h"

#include <QFont>
#include <QHeaderView>
#include <QPoint>
#include <QTreeView>

using places::Level;
using places::PlaceHit;

namespace {

// A header whose captions keep the same gap after them as the names below
// (MarkedTextDelegate::sizeHint): a column as wide as its caption does not
// run into the next one.
class SpacedHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // The same gap as MarkedTextDelegate::sizeHint: an average character of 7 pixels adds
        // 7×3/2 = 10.
        return QHeaderView::sectionSizeFromContents(logicalIndex) + QSize(fontMetrics().averageCharWidth() * 3 / 2, 0);
    }
};

} // namespace

Level PlaceResultsModel::levelOf(int column)
{
    static constexpr Level kOrder[kColumns] = {Level::Code, Level::SubDistrict, Level::District, Level::Province};
    // A column outside the four is clamped: 5 gives Province, −1 gives Code.
    return kOrder[qBound(0, column, kColumns - 1)];
}

void PlaceResultsModel::setPlaces(const QList<PlaceHit> &hits)
{
    beginResetModel();
    m_hits = hits;
    // Whole marks belong to the hits they came with.
    m_wholeMarks.clear();
    endResetModel();
}

void PlaceResultsModel::setWholeMarks(const QList<std::array<bool, places::kLevelCount>> &marks)
{
    m_wholeMarks = marks;
    // Rows stay the same, so only their contents are reported changed.
    if (!m_hits.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_hits.size()) - 1, kColumns - 1));
}

void PlaceResultsModel::showIn(QTreeView *view)
{
    auto *header = new SpacedHeader(Qt::Horizontal, view);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setHeader(header);
    view->setModel(this);
    view->setItemDelegate(new MarkedTextDelegate(view));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Names are shown whole: each column takes its widest name, the last the rest.
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->header()->setStretchLastSection(true);
}

void PlaceResultsModel::setTexts(const std::function<QString(const QString &key)> &word)
{
    m_headers.clear();
    for (const char *key : {"FP040", "FP041", "FP042", "FP043"})
        m_headers << word(QString::fromLatin1(key));
    m_thaiOnly = word(QStringLiteral("FP011"));
    m_englishOnly = word(QStringLiteral("FP012"));
    m_guess = word(QStringLiteral("FP057"));
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
    if (!m_hits.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_hits.size()) - 1, kColumns - 1));
}

int PlaceResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

int PlaceResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString PlaceResultsModel::shownText(const PlaceHit &hit, Level level) const
{
    QString text = hit.text(level);
    // The matched spelling follows the shown name in the hit's own column, as "A (B)".
    if (level == hit.level && !hit.matchedName.isEmpty())
        text += QStringLiteral(" (") + hit.matchedName + u')';
    // After an em dash, the province of a place found in one table only names the edition it comes
    // from.
    if (level == Level::Province && hit.otherEdition)
        text += QStringLiteral(" \u2014 ") + (hit.table == places::Table::Thai ? m_thaiOnly : m_englishOnly);
    return text;
}

QVariant PlaceResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const PlaceHit &hit = m_hits.at(index.row());
    const Level level = levelOf(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(hit, level);
    case Qt::ToolTipRole:
        return hit.guess ? m_guess + QStringLiteral(": ") + shownText(hit, level) : shownText(hit, level);
    case Qt::FontRole: {
        if (!hit.guess)
            return {};
        QFont font;
        font.setItalic(true);
        return font;
    }
    case MarkRole: {
        if (index.row() < m_wholeMarks.size())
            return m_wholeMarks.at(index.row())[size_t(level)] ? QPoint(0, int(hit.text(level).size())) : QVariant();
        if (level != hit.level)
            return {};
        if (hit.matchedName.isEmpty())
            return hit.markLength > 0 ? QPoint(hit.markStart, hit.markLength) : QVariant();
        // Inside the name in brackets after the shown one.
        return QPoint(int(hit.text(level).size()) + 2 + hit.matchedStart, hit.matchedLength);
    }
    default:
        return {};
    }
}

QVariant PlaceResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display captions come from the list; anything else is the base model's.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
