#pragma once

#include "places/NameAnalyzer.h"
#include "places/NameTable.h"
#include "places/PlaceAliases.h"
#include "places/PlaceLookup.h"
#include "places/PlaceTypes.h"

#include <QHash>
#include <QList>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace places {

/// The places of both postal-code tables and the rows they come from.
///
/// A place is a (sub-district, district, province, code) of one table: one
/// per sub-district a row's Note names (see NoteParser), or the row's
/// district itself when the note names none. Rows that give the same place
/// (the large files repeat each place many times) share it: a place keeps
/// the number of rows that give it and the lowest of their row ids, and each
/// row keeps only its id and the list of its places (shared by all rows with
/// the same list), so the index costs a few bytes a row.
///
/// One thread builds and changes it; while nobody changes it, any number of
/// threads may read it (find places, check addresses) at once.
class PlaceData {
public:
    struct Place {
        quint32 sub = 0, district = 0, province = 0, code = 0; ///< ids in names()
        Table table = Table::Thai;
        bool districtOnly = false; ///< from a row without sub-districts: sub is the district
        quint32 rows = 0;          ///< rows that give it; 0 once none does
        qint64 firstRow = 0;       ///< the lowest of their row ids

        quint32 name(Level level) const { return partAt(level, sub, district, province, code); }
    };

    /// A well-known other name and the names it stands for.
    struct AliasEntry {
        QString text;
        QString folded;
        std::vector<quint32> targets; ///< ids in names()
    };

    explicit PlaceData(const PlaceAliases &aliases = PlaceAliases::shipped());
    PlaceData(const PlaceData &) = delete;
    PlaceData &operator=(const PlaceData &) = delete;

    /// Adds a row read in row id order: `rowid` is above every row id of `table` so far.
    void appendRow(Table table, qint64 rowid, const PlaceRow &row);
    /// The same in two steps, for a reader that knows rows it has seen: the
    /// places of `row` (an id that stands for their list), and many rows of
    /// them at once: `rowids` ascending, above every row id of `table` so
    /// far, and the places of each.
    quint32 placesOf(Table table, const PlaceRow &row) { return setOfRow(table, row); }
    void appendRows(Table table, std::vector<qint64> rowids, std::vector<quint32> places);
    /// A row this copy added or corrected: its places from now on are those of `row`.
    void rowStored(Table table, qint64 rowid, const PlaceRow &row);
    /// A row this copy deleted (nothing when the row is not known).
    void rowDeleted(Table table, qint64 rowid);

    /// Gets ready for queries (puts the names in dictionary order, makes the
    /// lookup). Once `cancelled` is set it stops at the end of a step and
    /// returns false, with no lookup made.
    bool prepare(const std::atomic_bool *cancelled = nullptr) const;
    /// What finding and reading addresses look up; made again after names or
    /// places were added. Safe to call from several threads at once.
    const PlaceLookup &lookup() const;

    const std::vector<Place> &places() const { return m_places; }
    const Place &place(quint32 id) const { return m_places[id]; }
    const NameTable &names() const { return m_names; }
    const std::vector<AliasEntry> &aliases() const { return m_aliases; }
    qint64 rowCount(Table table) const { return qint64(m_rows[int(table)].ids.size()); }

    /// The place of the other table that row pairing gives for `place`:
    /// the row with the same row id in the other table, when it has the same
    /// code and as many places, gives its place at the same position. The
    /// shipped tables are written row for row, so this holds until an edit
    /// makes the two editions of a row differ.
    std::optional<quint32> counterpart(quint32 place) const;

    /// The ids of the places of row `rowid` of `table` (empty when unknown).
    std::vector<quint32> placesOfRow(Table table, qint64 rowid) const;

private:
    struct Rows {
        std::vector<qint64> ids;  // ascending
        std::vector<quint32> sets; // ids in m_sets, one per row
    };
    struct PlaceKey {
        std::array<quint32, 4> names;
        quint8 table;
        bool districtOnly;
        bool operator==(const PlaceKey &) const = default;
    };
    friend size_t qHash(const PlaceKey &key, size_t seed)
    {
        return qHashMulti(seed, key.names[0], key.names[1], key.names[2], key.names[3], key.table,
                          key.districtOnly);
    }

    quint32 setOfRow(Table table, const PlaceRow &row);
    quint32 placeId(const PlaceKey &key);
    void appendRow(Table table, qint64 rowid, quint32 set);
    void addRowsTo(quint32 set, quint32 count, qint64 lowest);
    void removeRowFrom(Table table, quint32 set, qint64 rowid);
    qint64 lowestRowOf(Table table, quint32 place) const;
    std::optional<size_t> rowIndex(Table table, qint64 rowid) const;
    const std::vector<quint32> *setOfRowId(Table table, qint64 rowid) const; // null when unknown
    void targetAliasesAt(quint32 nameId);
    bool makeLookup(const std::atomic_bool *cancelled) const; // with m_lookupMutex held

    NameAnalyzer m_analyzer;
    NameTable m_names{m_analyzer};
    std::vector<Place> m_places;
    QHash<PlaceKey, quint32> m_placeIds;
    std::vector<std::vector<quint32>> m_sets;
    QHash<QByteArray, quint32> m_setIds;
    std::array<Rows, kTableCount> m_rows;
    std::vector<AliasEntry> m_aliases;
    QHash<QString, QList<int>> m_aliasesByTarget; // folded target name -> indexes in m_aliases

    mutable std::mutex m_lookupMutex; // guards the three below
    mutable std::unique_ptr<PlaceLookup> m_lookup;
    mutable size_t m_lookupNames = 0, m_lookupPlaces = 0; // what m_lookup was made from
};

} // namespace places
