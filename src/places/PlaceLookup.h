#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <atomic>
#include <span>
#include <vector>

namespace places {

class PlaceData;

/// What finding places and reading addresses look up, made once from a
/// PlaceData (PlaceData::lookup()) and only read afterwards, so any number of
/// threads may use it at once.
class PlaceLookup {
public:
    /// One folded key of a name, in the sorted list of keys.
    struct KeyRef {
        QStringView key; ///< into the NameTable
        quint32 name;
        quint8 keyIndex;
    };

    /// Stops between its steps once `cancelled` is set, left unfinished.
    explicit PlaceLookup(const PlaceData &data, const std::atomic_bool *cancelled = nullptr);

    /// The names (ids in PlaceData::names()) whose whole folded key is `key`,
    /// with the names that a well-known other name of that key stands for.
    const std::vector<quint32> *named(const QString &key) const;
    /// Every key of every name (a whole name or one of its later words), in
    /// key order: the ones starting with `prefix` are one run.
    std::pair<const KeyRef *, const KeyRef *> startingWith(QStringView prefix) const;

    /// The places (ids in PlaceData::places()) that have name `name` at some level.
    std::pair<const quint32 *, const quint32 *> placesOf(quint32 name) const
    {
        return {m_places.data() + m_placeStart[name], m_places.data() + m_placeStart[name + 1]};
    }
    /// Levels (bit 1 << Level) at which name `name` is known.
    quint8 levelsOf(quint32 name) const { return m_levels[name]; }
    /// The place's district is its province's seat (Mueang ..., or Phra Nakhon in Bangkok).
    bool isSeat(quint32 place) const { return m_seat[place]; }
    /// The districts named "Mueang ..." (เมือง...), which "อ.เมือง" or "Amphoe Muang" may mean.
    const std::vector<quint32> &mueangDistricts() const { return m_mueang; }
    /// The whole name's key with sound-alike Thai letters made one (PlaceFolding::loose).
    const QString &looseKey(quint32 name) const { return m_loose[name]; }
    /// The letters of looseKey() (Spelling::letters), to pass over names far from a typed one.
    quint64 looseLetters(quint32 name) const { return m_looseLetters[name]; }
    /// The names whose looseKey() is `from` to `to` characters long (in name order within each length).
    std::span<const quint32> namesOfLooseLength(qsizetype from, qsizetype to) const;

    /// The longest known whole key that starts at `pos` of the folded text
    /// `folded` (Thai names only, which are written without blanks): its
    /// length in folded characters, 0 when none of at least `shortest`.
    int longestThaiAt(QStringView folded, qsizetype pos, int shortest) const;

    /// True for "เมือง" / "Mueang" (any spelling the folding meets).
    static bool isMueang(const QString &key);

private:
    struct Edge {
        quint32 from;
        char16_t c;
        bool operator==(const Edge &) const = default;
    };
    friend size_t qHash(const Edge &e, size_t seed) { return qHashMulti(seed, e.from, e.c); }

    void addThai(const QString &key);
    void freezeThai();
    void sortByLooseLength();

    QHash<QString, std::vector<quint32>> m_named;
    std::vector<KeyRef> m_keys;
    std::vector<quint32> m_placeStart; // CSR over names
    std::vector<quint32> m_places;
    std::vector<quint8> m_levels;
    std::vector<bool> m_seat;
    std::vector<quint32> m_mueang;
    std::vector<QString> m_loose;
    std::vector<quint64> m_looseLetters;
    std::vector<quint32> m_byLooseLength;   // the names by the length of their loose key
    std::vector<quint32> m_looseLengthStart; // length -> where its names start in m_byLooseLength
    // A trie of the Thai keys: node 0 is the root; m_ends marks whole keys.
    // Built in m_edges, then kept as each node's children in letter order
    // (m_childStart[node] .. m_childStart[node + 1] in m_childLetter / m_child).
    QHash<Edge, quint32> m_edges;
    std::vector<bool> m_ends{false};
    std::vector<quint32> m_childStart;
    std::vector<char16_t> m_childLetter;
    std::vector<quint32> m_child;
};

} // namespace places
