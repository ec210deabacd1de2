#include "zipcode/StateRowsModel.h"

#include "zipcode/ThaiCollator.h"

#include <QThreadPool>
#include <algorithm>

namespace {

// Rows let go at once below this many; more go to a thread of the pool.
constexpr qsizetype kLetGoHere = 4096;

// The rows of a big state take a while to free: the window does not wait
// for that. Their texts count their users atomically, so a text still shown
// elsewhere stays.
void letGo(QList<StateRow> rows)
{
    if (rows.size() < kLetGoHere)
        return;
    QThreadPool::globalInstance()->start([rows = std::move(rows)]() mutable { rows = {}; });
}

} // namespace

void StateRowsModel::setColumns(const QStringList &headers)
{
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

void StateRowsModel::setRows(QList<StateRow> rows)
{
    beginResetModel();
    QList<StateRow> old = std::exchange(m_rows, std::move(rows));
    endResetModel();
    letGo(std::move(old));
}

void StateRowsModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    QList<StateRow> old = std::exchange(m_rows, {});
    endResetModel();
    letGo(std::move(old));
}

int StateRowsModel::find(const QByteArray &bookmark) const
{
    if (bookmark.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).bookmark == bookmark)
            return int(i);
    }
    return -1;
}

void StateRowsModel::remove(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    beginRemoveRows({}, index, index);
    m_rows.removeAt(index);
    endRemoveRows();
}

int StateRowsModel::place(int index, StateRow row)
{
    remove(index);
    // After the rows of the same city, as a list read afresh puts a row added last.
    const auto at = std::upper_bound(m_rows.cbegin(), m_rows.cend(), row.city,
                                     [](const QString &city, const StateRow &listed) {
                                         return ThaiCollator::lessThan(city, listed.city);
                                     });
    const int to = int(at - m_rows.cbegin());
    beginInsertRows({}, to, to);
    m_rows.insert(to, std::move(row));
    endInsertRows();
    return to;
}

int StateRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StateRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QString StateRowsModel::shortened(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const qsizetype keep = text.at(length - 1).isHighSurrogate() ? length - 1 : length;
    return text.left(keep) + QChar(0x2026);
}

QVariant StateRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const StateRow &r = m_rows.at(index.row());
    const bool display = role == Qt::DisplayRole || role == RawTextRole;
    switch (index.column()) {
    case 0:
        return display ? QVariant(r.city) : QVariant();
    case 1:
        return display ? QVariant(r.zipCode) : QVariant();
    case 2:
        if (r.note.isNull())
            return {};
        if (role == RawTextRole)
            return r.note.toString();
        // A cell shows one line of a few hundred characters at most: a note
        // of any length is cut there, never laid out whole.
        if (role == Qt::ToolTipRole)
            return shortened(r.note.toString(), kTipLength);
        if (role == Qt::DisplayRole) {
            // One line per row: a note of several lines shows them side by side.
            QString flat = shortened(r.note.toString(), kCellLength);
            flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
            flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
            flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
            return flat;
        }
        return {};
    default:
        return {};
    }
}

QVariant StateRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return {};
}
