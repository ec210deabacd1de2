/*
 * Turns rows of both tables into shared places and place lists. setOfRow interns a row's names,
 * makes one place for each sub-district its note names (or one district-only place), and interns
 * the list of place ids as a set. Each table keeps its row ids ascending, with one set id per row.
 * Each place counts its rows and keeps their lowest id; addRowsTo and removeRowFrom update both on
 * every add, re-store or delete. The lookup is rebuilt under a mutex once names or places have
 * grown.
 */
#include "places/PlaceData.h"

#include "places/NoteParser.h"
#include "places/PlaceFolding.h"

#include <algorithm>

namespace places {

// Aliases are grouped by the folded key of the name they stand for, and gain targets only as names
// with that whole-name key are interned; an alias that folds to nothing is dropped.
PlaceData::PlaceData(const PlaceAliases &aliases)
{
    for (const PlaceAliases::Alias &alias : aliases.aliases()) {
        const QString folded = PlaceFolding::key(alias.alias);
        if (folded.isEmpty())
            continue;
        m_aliasesByTarget[PlaceFolding::key(alias.name)].append(int(m_aliases.size()));
        m_aliases.push_back({alias.alias, folded, {}});
    }
}

void PlaceData::targetAliasesAt(quint32 nameId)
{
    // Matches only key 0, the whole-name fold.
    const auto it = m_aliasesByTarget.constFind(m_names.keys(nameId).front().folded);
    if (it == m_aliasesByTarget.constEnd())
        return;
    for (const int alias : it.value())
        m_aliases[size_t(alias)].targets.push_back(nameId);
}

quint32 PlaceData::placeId(const PlaceKey &key)
{
    const auto it = m_placeIds.constFind(key);
    if (it != m_placeIds.constEnd())
        return it.value();
    Place place;
    place.sub = key.names[0];
    place.district = key.names[1];
    place.province = key.names[2];
    place.code = key.names[3];
    place.table = Table(key.table);
    place.districtOnly = key.districtOnly;
    const quint32 id = quint32(m_places.size());
    m_places.push_back(place);
    m_placeIds.insert(key, id);
    return id;
}

quint32 PlaceData::setOfRow(Table table, const PlaceRow &row)
{
    auto name = [this](const QString &text) {
        const quint32 before = m_names.size();
        const quint32 id = m_names.intern(text);
        // An id at or past the old size is newly interned, so each name is linked to its aliases
        // once.
        if (id >= before)
            targetAliasesAt(id);
        return id;
    };
    const quint32 district = name(row.city.trimmed());
    const quint32 province = name(row.state.trimmed());
    const quint32 code = name(row.zipCode.trimmed());
    const QStringList subs = NoteParser::subDistricts(QStringView(row.note).left(NoteParser::kLongestNote));

    std::vector<quint32> ids;
    ids.reserve(size_t(qMax<qsizetype>(1, subs.size())));
    // The district id fills the sub slot; districtOnly keeps such a place apart from a
    // sub-district spelt like the district.
    if (subs.isEmpty()) {
        ids.push_back(placeId({{district, district, province, code}, quint8(table), true}));
    } else {
        for (const QString &sub : subs)
            ids.push_back(placeId({{name(sub), district, province, code}, quint8(table), false}));
    }

    // The raw bytes of the id list are the set key, so rows share a set only when their places
    // come in the same order.
    const QByteArray key(reinterpret_cast<const char *>(ids.data()), qsizetype(ids.size() * sizeof(quint32)));
    const auto it = m_setIds.constFind(key);
    if (it != m_setIds.constEnd())
        return it.value();
    const quint32 set = quint32(m_sets.size());
    m_sets.push_back(std::move(ids));
    m_setIds.insert(key, set);
    return set;
}

void PlaceData::addRowsTo(quint32 set, quint32 count, qint64 lowest)
{
    for (const quint32 id : m_sets[set]) {
        Place &place = m_places[id];
        // A place with zero rows may still hold an old firstRow, so it takes the new lowest
        // outright.
        if (place.rows == 0 || lowest < place.firstRow)
            place.firstRow = lowest;
        place.rows += count;
    }
}

void PlaceData::removeRowFrom(Table table, quint32 set, qint64 rowid)
{
    for (const quint32 id : m_sets[set]) {
        Place &place = m_places[id];
        // The table is rescanned only when rows remain and the removed row was the lowest.
        if (--place.rows > 0 && place.firstRow == rowid)
            place.firstRow = lowestRowOf(table, id);
    }
}

qint64 PlaceData::lowestRowOf(Table table, quint32 place) const
{
    // Marks each set that holds the place; the first row of the ascending table whose set is
    // marked is then the lowest. Returns 0 when no row is found.
    std::vector<bool> holds(m_sets.size());
    for (size_t s = 0; s < m_sets.size(); ++s)
        holds[s] = std::find(m_sets[s].begin(), m_sets[s].end(), place) != m_sets[s].end();
    const Rows &rows = m_rows[int(table)];
    for (size_t i = 0; i < rows.ids.size(); ++i)
        if (holds[rows.sets[i]])
            return rows.ids[i];
    return 0;
}

std::optional<size_t> PlaceData::rowIndex(Table table, qint64 rowid) const
{
    const Rows &rows = m_rows[int(table)];
    const auto it = std::lower_bound(rows.ids.begin(), rows.ids.end(), rowid);
    if (it == rows.ids.end() || *it != rowid)
        return std::nullopt;
    return size_t(it - rows.ids.begin());
}

void PlaceData::appendRow(Table table, qint64 rowid, const PlaceRow &row)
{
    const Rows &rows = m_rows[int(table)];
    // A row id not above the last known one goes through rowStored, which replaces the row or
    // inserts it in order.
    if (!rows.ids.empty() && rowid <= rows.ids.back())
        rowStored(table, rowid, row);
    else
        appendRow(table, rowid, setOfRow(table, row));
}

void PlaceData::appendRow(Table table, qint64 rowid, quint32 set)
{
    Rows &rows = m_rows[int(table)];
    rows.ids.push_back(rowid);
    rows.sets.push_back(set);
    addRowsTo(set, 1, rowid);
}

void PlaceData::appendRows(Table table, std::vector<qint64> rowids, std::vector<quint32> sets)
{
    // Each list of places is counted once for all its rows: a large file
    // has a million rows and some thousands of lists.
    std::vector<quint32> count(m_sets.size(), 0);
    std::vector<qint64> lowest(m_sets.size(), 0);
    for (size_t i = 0; i < sets.size(); ++i) {
        const quint32 set = sets[i];
        // The first row of a set, or any lower id, sets that set's lowest: for example, rows 3, 7
        // and 9 of set 2 give count 3 and lowest 3.
        if (count[set]++ == 0 || rowids[i] < lowest[set])
            lowest[set] = rowids[i];
    }
    for (quint32 set = 0; set < count.size(); ++set)
        if (count[set] > 0)
            addRowsTo(set, count[set], lowest[set]);

    Rows &rows = m_rows[int(table)];
    if (rows.ids.empty()) {
        rows.ids = std::move(rowids);
        rows.sets = std::move(sets);
    } else {
        rows.ids.insert(rows.ids.end(), rowids.begin(), rowids.end());
        rows.sets.insert(rows.sets.end(), sets.begin(), sets.end());
    }
}

void PlaceData::rowStored(Table table, qint64 rowid, const PlaceRow &row)
{
    Rows &rows = m_rows[int(table)];
    const quint32 set = setOfRow(table, row);
    if (const auto index = rowIndex(table, rowid)) {
        const quint32 old = rows.sets[*index];
        if (old == set)
            return;
        // The new set is credited before the old one is debited, so a place in both sets never
        // passes through zero rows, and any rescan already sees the row's new set.
        rows.sets[*index] = set;
        addRowsTo(set, 1, rowid);
        removeRowFrom(table, old, rowid);
        return;
    }
    // Unknown ids are inserted at their sorted position, which keeps ids ascending for the binary
    // search in rowIndex.
    const auto at = std::lower_bound(rows.ids.begin(), rows.ids.end(), rowid) - rows.ids.begin();
    rows.ids.insert(rows.ids.begin() + at, rowid);
    rows.sets.insert(rows.sets.begin() + at, set);
    addRowsTo(set, 1, rowid);
}

void PlaceData::rowDeleted(Table table, qint64 rowid)
{
    const auto index = rowIndex(table, rowid);
    if (!index)
        return;
    Rows &rows = m_rows[int(table)];
    const quint32 set = rows.sets[*index];
    rows.ids.erase(rows.ids.begin() + qsizetype(*index));
    rows.sets.erase(rows.sets.begin() + qsizetype(*index));
    removeRowFrom(table, set, rowid);
}

std::vector<quint32> PlaceData::placesOfRow(Table table, qint64 rowid) const
{
    const std::vector<quint32> *set = setOfRowId(table, rowid);
    return set ? *set : std::vector<quint32>();
}

const std::vector<quint32> *PlaceData::setOfRowId(Table table, qint64 rowid) const
{
    const auto index = rowIndex(table, rowid);
    return index ? &m_sets[m_rows[int(table)].sets[*index]] : nullptr;
}

bool PlaceData::prepare(const std::atomic_bool *cancelled) const
{
    std::lock_guard lock(m_lookupMutex);
    return makeLookup(cancelled);
}

const PlaceLookup &PlaceData::lookup() const
{
    std::lock_guard lock(m_lookupMutex);
    makeLookup(nullptr);
    return *m_lookup;
}

bool PlaceData::makeLookup(const std::atomic_bool *cancelled) const
{
    // The lookup is reused while the name and place counts match what it was built from; row
    // changes alone keep it.
    if (m_lookup && m_lookupNames == m_names.size() && m_lookupPlaces == m_places.size())
        return true;
    auto stop = [cancelled] { return cancelled && cancelled->load(); };
    if (stop())
        return false;
    m_names.rankAll();
    auto made = std::make_unique<PlaceLookup>(*this, cancelled);
    // After a cancel, the new lookup is discarded and any earlier one stays.
    if (stop())
        return false;
    m_lookup = std::move(made);
    m_lookupNames = m_names.size();
    m_lookupPlaces = m_places.size();
    return true;
}

std::optional<quint32> PlaceData::counterpart(quint32 id) const
{
    const Place &place = m_places[id];
    if (place.rows == 0)
        return std::nullopt;
    // Pairing goes through the place's lowest row. The other table's row with that id must list as
    // many places, and the place at the same position counts only if it has the same code id.
    const std::vector<quint32> *mine = setOfRowId(place.table, place.firstRow);
    const std::vector<quint32> *theirs = setOfRowId(otherTable(place.table), place.firstRow);
    if (!mine || !theirs || theirs->size() != mine->size())
        return std::nullopt;
    const auto at = std::find(mine->begin(), mine->end(), id);
    if (at == mine->end())
        return std::nullopt;
    const quint32 other = (*theirs)[size_t(at - mine->begin())];
    if (m_places[other].code != place.code)
        return std::nullopt;
    return other;
}

} // namespace places
