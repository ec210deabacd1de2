/*
 * Presents a CheckedList as a flat Qt table whose columns are the line, the verdict, the list's
 * own cells, the written address, and four parts of the row's place. With no filter, view rows map
 * one to one onto the first m_rows list rows. With a filter, m_shown holds the accepted list rows
 * in ascending order, and listRow and shownRow translate between view and list. setFilter rebuilds
 * that vector inside a model reset; rowsAdded and rowsChanged keep it current through refilter,
 * which appends rows when the old selection is a prefix of the new one and resets otherwise.
 */
#include "listwindow/ListTableModel.h"

#include "places/AddressCheckText.h"

#include <QColor>
#include <QFont>

using State = addresslist::CheckedList::State;

namespace {

constexpr int kLineColumn = 0;
constexpr int kVerdictColumn = 1;
constexpr int kAdded = 5; // the address as it should be written and the four parts of its place

} // namespace

ListTableModel::ListTableModel(addresslist::CheckedList &list, WordLookup word, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_word(std::move(word))
{
}

QString ListTableModel::word(const char *key) const
{
    const QString id = QString::fromLatin1(key);
    // Without a lookup the key itself comes back, so headers and verdicts then show their keys.
    return m_word ? m_word(id) : id;
}

int ListTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Without a filter the count is m_rows, the rows taken in at the last reset or addition, which
    // can trail the list's own count until rowsAdded is called.
    return m_filter == Filter::All ? m_rows : int(m_shown.size());
}

int ListTableModel::columnCount(const QModelIndex &parent) const
{
    // For a list of 3 columns, writtenColumn() is 5 and there are 10 columns: line, verdict, three
    // list cells, written, and four place parts.
    return parent.isValid() ? 0 : writtenColumn() + kAdded;
}

int ListTableModel::listRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    // A negative or too-large row gives -1 before m_shown is indexed.
    return m_filter == Filter::All ? row : m_shown[size_t(row)];
}

int ListTableModel::shownRow(int listRow) const
{
    if (m_filter == Filter::All)
        return listRow >= 0 && listRow < m_rows ? listRow : -1;
    // m_shown is filled in ascending list order, so a binary search finds the view row; a list row
    // the filter drops gives -1.
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), listRow);
    return at != m_shown.end() && *at == listRow ? int(at - m_shown.begin()) : -1;
}

QString ListTableModel::stateWord(State state) const
{
    static const char *const kWords[] = {"CL027", "CL022", "CL023", "CL024", "CL025", "CL026"};
    return word(kWords[int(state)]);
}

QColor ListTableModel::stateColour(State state)
{
    switch (state) {
    case State::Agrees:
        return QColor(0xd4, 0xef, 0xd4);
    case State::Corrected:
        return QColor(0xff, 0xe7, 0xb0);
    case State::Choose:
        return QColor(0xcf, 0xe0, 0xff);
    case State::Unknown:
        return QColor(0xf7, 0xcc, 0xcc);
    case State::Unreadable:
        return QColor(0xdd, 0xdd, 0xdd);
    case State::NotChecked:
        break;
    }
    return {};
}

QVariant ListTableModel::data(const QModelIndex &index, int role) const
{
    const int row = listRow(index.row());
    // The second test covers rows the model still counts but the list no longer has.
    if (row < 0 || row >= m_list.rowCount())
        return {};
    const addresslist::CheckedList::Row &r = m_list.row(row);
    // The custom roles answer for every column, before the column is looked at.
    if (role == kListRowRole)
        return row;
    if (role == kStateRole)
        return int(r.state);
    const int column = index.column();
    // Unchecked rows keep the view's own colours; only checked verdicts are tinted, with black
    // text so it reads on the tint.
    if (role == Qt::BackgroundRole && column == kVerdictColumn && r.state != State::NotChecked)
        return stateColour(r.state);
    if (role == Qt::ForegroundRole && column == kVerdictColumn && r.state != State::NotChecked)
        return QColor(Qt::black);
    if (role == Qt::TextAlignmentRole && column == kLineColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (column == kLineColumn)
        return r.line;
    if (column == kVerdictColumn) {
        QString text = stateWord(r.state);
        // A Choose row whose choice has been made (chosen is 0 or more) gets a check mark after
        // its word.
        if (r.state == State::Choose && r.chosen >= 0)
            text += QStringLiteral(" ✓");
        return text;
    }
    auto &list = const_cast<addresslist::CheckedList &>(m_list); // reads the file's cells into its cache
    if (column < writtenColumn()) {
        // List cells start at view column 2, so column 2 is the list's column 0. value() gives an
        // empty string past the end of the row's cells. The tooltip keeps line breaks, while the
        // display turns them into spaces.
        QString cell = list.cells(row).value(column - 2);
        return role == Qt::DisplayRole ? cell.replace(u'\n', u' ') : cell;
    }
    if (column == writtenColumn()) {
        QString written = list.written(row);
        return role == Qt::DisplayRole ? written.replace(u'\n', u' ') : written;
    }
    const std::optional<places::PlaceHit> place = m_list.place(row);
    if (!place)
        return {};
    // Offsets 1 to 3 after the written column give the zip code, sub-district and district; any
    // further offset falls to province. A district-only place leaves its sub-district blank.
    switch (column - writtenColumn()) {
    case 1:
        return place->zipCode;
    case 2:
        return place->districtOnly ? QString() : place->subDistrict;
    case 3:
        return place->district;
    default:
        return place->province;
    }
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // Bold marks only the list's own columns whose list index is among the address columns.
    const bool address = section >= 2 && section < writtenColumn() && m_addressColumns.contains(section - 2);
    if (role == Qt::FontRole && address) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role != Qt::DisplayRole)
        return {};
    if (section == kLineColumn)
        return word("CL029");
    if (section == kVerdictColumn)
        return word("CL030");
    if (section < writtenColumn()) {
        // A list without a header, or a blank header cell, gets a numbered name; section - 1
        // numbers list column 0 as 1.
        const QString name = m_list.format().header ? m_list.header().value(section - 2).trimmed() : QString();
        return name.isEmpty() ? word("CL012").arg(section - 1) : name;
    }
    if (section == writtenColumn())
        return word("CL031");
    // Same order as data(): offset 1 after the written column is the code, and offset 4 is the
    // province.
    static const places::Level kParts[] = {places::Level::Code, places::Level::SubDistrict, places::Level::District,
                                           places::Level::Province};
    return places::AddressCheckText::partName(kParts[section - writtenColumn() - 1], m_word);
}

bool ListTableModel::accepts(Filter filter, const addresslist::CheckedList::Row &row)
{
    switch (filter) {
    case Filter::All:
        return true;
    case Filter::NeedsLook:
        // NeedsLook keeps Corrected, Unknown and Unreadable rows and Choose rows with nothing
        // chosen yet; Agrees, NotChecked and chosen rows drop out.
        return row.state == State::Corrected || row.state == State::Unknown || row.state == State::Unreadable
               || (row.state == State::Choose && row.chosen < 0);
    case Filter::Agrees:
        return row.state == State::Agrees;
    case Filter::Corrected:
        return row.state == State::Corrected;
    case Filter::Choose:
        return row.state == State::Choose;
    case Filter::Unknown:
        return row.state == State::Unknown;
    case Filter::Unreadable:
        return row.state == State::Unreadable;
    case Filter::NotChecked:
        return row.state == State::NotChecked;
    }
    return true;
}

void ListTableModel::setFilter(Filter filter)
{
    beginResetModel();
    m_filter = filter;
    // m_rows is taken from the list here, so a reset also picks up rows added since.
    m_rows = m_list.rowCount();
    m_shown.clear();
    if (m_filter != Filter::All)
        for (int i = 0; i < m_rows; ++i)
            if (accepts(m_filter, m_list.row(i)))
                m_shown.push_back(i);
    endResetModel();
}

void ListTableModel::reset()
{
    setFilter(m_filter);
}

// The rows shown again after checks came in: when only rows after the last
// one shown join (as a check in row order makes them), they are added, so
// the current row and the selection stay; otherwise the table is shown anew.
void ListTableModel::refilter()
{
    std::vector<int> shown;
    for (int i = 0; i < m_rows; ++i)
        if (accepts(m_filter, m_list.row(i)))
            shown.push_back(i);
    // grows holds when the old shown rows are a prefix of the new ones. With old {2,5} and new
    // {2,5,9}, view row 2 is inserted; with old {2,5} and new {2,9}, the model resets.
    const bool grows = shown.size() >= m_shown.size() && std::equal(m_shown.begin(), m_shown.end(), shown.begin());
    if (!grows) {
        beginResetModel();
        m_shown = std::move(shown);
        endResetModel();
        return;
    }
    if (shown.size() > m_shown.size()) {
        beginInsertRows({}, int(m_shown.size()), int(shown.size()) - 1);
        m_shown = std::move(shown);
        endInsertRows();
    }
    // Rows still shown may have new verdicts without leaving the filter, so every shown row is
    // repainted.
    if (!m_shown.empty())
        emit dataChanged(index(0, 0), index(int(m_shown.size()) - 1, columnCount() - 1));
}

void ListTableModel::rowsAdded(int count)
{
    if (count <= 0)
        return;
    if (m_filter != Filter::All) {
        // Under a filter the new rows are counted first, so refilter scans them too.
        m_rows = m_list.rowCount();
        refilter();
        return;
    }
    // With m_rows 10 and count 3, view rows 10 to 12 are inserted.
    beginInsertRows({}, m_rows, m_rows + count - 1);
    m_rows += count;
    endInsertRows();
}

void ListTableModel::rowsChanged(int from, int to)
{
    if (from < 0)
        return;
    if (m_filter != Filter::All) {
        refilter();
        return;
    }
    // Without a filter, view and list rows are the same, so from and to index the view directly.
    emit dataChanged(index(from, 0), index(to, columnCount() - 1));
}

void ListTableModel::setAddressColumns(const QList<int> &columns)
{
    m_addressColumns = columns;
    // Only header fonts change; cells stay as they are.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ListTableModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Verdict words are in every row, so all cells are repainted after the headers.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
