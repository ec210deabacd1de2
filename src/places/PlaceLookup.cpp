/*
 * Builds, in one pass of the constructor, the read-only tables that finding and address reading
 * use. It counts each place under each distinct name it has, then lays out places per name and
 * names per loose-key length in CSR form. It sorts every folded key so a prefix matches one
 * contiguous run, and maps whole keys and aliases to names. Thai keys go into a trie that is built
 * in a hash and then frozen into sorted child arrays. When `cancelled` is set, the constructor
 * returns between steps and leaves later tables empty.
 */
#include "places/PlaceLookup.h"

#include "places/PlaceData.h"
#include "places/PlaceFolding.h"
#include "places/Spelling.h"

#include <algorithm>

namespace places {

namespace {

// Folded once, on first use; a function-local static, so its initialisation is thread-safe.
const QString &mueangKey()
{
    static const QString key = PlaceFolding::key(u"Mueang");
    return key;
}

const QString &mueangThaiKey()
{
    static const QString key = PlaceFolding::key(u"เมือง");
    return key;
}

} // namespace

// Compares keys that are already folded: unfolded text such as "Mueang" itself does not match.
bool PlaceLookup::isMueang(const QString &key)
{
    return key == mueangKey() || key == mueangThaiKey();
}

PlaceLookup::PlaceLookup(const PlaceData &data, const std::atomic_bool *cancelled)
{
    // Checked between the steps, and every so many names or places within the longer ones.
    constexpr quint32 kCheckEvery = 1024;
    auto stop = [cancelled] { return cancelled && cancelled->load(); };
    const NameTable &names = data.names();
    const quint32 count = names.size();
    // One bit per level at which the name occurs. A district-only place sets no sub-district bit.
    m_levels.assign(count, 0);
    m_loose.resize(count);
    m_looseLetters.resize(count);

    // Counts are stored one slot up, so after the prefix sum perName[i] is where name i starts.
    // For example, counts 2, 0, 3 give {0, 2, 2, 5}.
    std::vector<quint32> perName(count + 1, 0);
    for (const PlaceData::Place &p : data.places()) {
        for (int l = 0; l < kLevelCount; ++l) {
            if (Level(l) == Level::SubDistrict && p.districtOnly)
                continue;
            m_levels[p.name(Level(l))] |= quint8(1 << l);
        }
    }
    // Each place under each distinct name it has.
    auto namesOf = [](const PlaceData::Place &p, std::array<quint32, 4> &out) {
        // A place whose sub-district and district share one name id lists it once, so placesOf()
        // never repeats a place.
        out = {p.sub, p.district, p.province, p.code};
        std::sort(out.begin(), out.end());
        return int(std::unique(out.begin(), out.end()) - out.begin());
    };
    std::array<quint32, 4> ids{};
    for (const PlaceData::Place &p : data.places()) {
        const int n = namesOf(p, ids);
        for (int i = 0; i < n; ++i)
            ++perName[ids[size_t(i)] + 1];
    }
    if (stop())
        return;
    for (quint32 i = 0; i < count; ++i)
        perName[i + 1] += perName[i];
    m_placeStart = perName;
    m_places.resize(perName[count]);
    // This second pass uses perName as fill cursors. m_placeStart was copied before it, so it
    // keeps the starts. Each name's places end up in ascending id order.
    for (quint32 id = 0; id < data.places().size(); ++id) {
        const int n = namesOf(data.place(id), ids);
        for (int i = 0; i < n; ++i)
            m_places[perName[ids[size_t(i)]]++] = id;
    }

    if (stop())
        return;
    for (quint32 id = 0; id < count; ++id) {
        if (id % kCheckEvery == kCheckEvery - 1 && stop())
            return;
        const std::vector<NameTable::Key> &keys = names.keys(id);
        const QString &whole = keys.front().folded;
        m_loose[id] = PlaceFolding::loose(whole);
        m_looseLetters[id] = Spelling::letters(m_loose[id]);
        // keyIndex is capped at 255 to fit quint8.
        for (size_t k = 0; k < keys.size(); ++k)
            m_keys.push_back({QStringView(keys[k].folded), id, quint8(std::min<size_t>(k, 255))});
        // Empty and digit-only keys (postal codes) still get loose keys and KeyRefs, but they are
        // not added to m_named, the Thai trie or the Mueang list.
        if (whole.isEmpty() || PlaceFolding::isDigits(whole))
            continue;
        m_named[whole].push_back(id);
        if (names.isThai(id))
            addThai(whole);
        // The size check leaves out a district named just "Mueang": something must follow the
        // prefix.
        if ((m_levels[id] & (1 << int(Level::District))) && whole.size() > mueangKey().size()
            && (whole.startsWith(mueangKey()) || whole.startsWith(mueangThaiKey())))
            m_mueang.push_back(id);
    }
    for (const PlaceData::AliasEntry &alias : data.aliases()) {
        // An alias adds its targets to the list of its key, skipping ids already there. One key
        // can therefore list both names spelt so and names it stands for.
        std::vector<quint32> &targets = m_named[alias.folded];
        for (const quint32 t : alias.targets)
            if (std::find(targets.begin(), targets.end(), t) == targets.end())
                targets.push_back(t);
        if (PlaceFolding::isThai(alias.folded))
            addThai(alias.folded);
    }
    // Must follow every addThai(): freezeThai() empties m_edges.
    freezeThai();
    sortByLooseLength();
    if (stop())
        return;
    // The views point into NameTable strings. startingWith() relies on this order; the order among
    // equal keys is unspecified.
    std::sort(m_keys.begin(), m_keys.end(), [](const KeyRef &a, const KeyRef &b) { return a.key < b.key; });
    if (stop())
        return;

    // The seat of each province: the district "Mueang <province>", the
    // district of the province's own name, or Phra Nakhon in Bangkok.
    static const QString phraNakhon[] = {PlaceFolding::key(u"Phra Nakhon"), PlaceFolding::key(u"พระนคร")};
    m_seat.assign(data.places().size(), false);
    for (quint32 id = 0; id < data.places().size(); ++id) {
        if (id % kCheckEvery == kCheckEvery - 1 && stop())
            return;
        const PlaceData::Place &p = data.place(id);
        const QString &district = names.keys(p.district).front().folded;
        const QString &province = names.keys(p.province).front().folded;
        // For example, a district whose key is the Mueang key followed by the key of its province
        // is the seat.
        const bool mueang = district.size() > mueangKey().size()
                            && ((district.startsWith(mueangKey()) && QStringView(district).mid(mueangKey().size()) == province)
                                || (district.startsWith(mueangThaiKey())
                                    && QStringView(district).mid(mueangThaiKey().size()) == province));
        m_seat[id] = mueang || district == province || district == phraNakhon[0] || district == phraNakhon[1];
    }
}

void PlaceLookup::addThai(const QString &key)
{
    // Walks from the root and adds a node for each missing edge, so keys share their common
    // prefixes. Node ids index m_ends, which starts with the root.
    quint32 node = 0;
    for (const QChar c : key) {
        const Edge edge{node, c.unicode()};
        const auto it = m_edges.constFind(edge);
        if (it != m_edges.constEnd()) {
            node = it.value();
            continue;
        }
        const quint32 next = quint32(m_ends.size());
        m_ends.push_back(false);
        m_edges.insert(edge, next);
        node = next;
    }
    m_ends[node] = true;
}

void PlaceLookup::sortByLooseLength()
{
    // This is a counting sort by loose-key length. After it, m_looseLengthStart[n] is where the
    // names of length n start, and the last entry is the total.
    size_t longest = 0;
    for (const QString &key : m_loose)
        longest = std::max(longest, size_t(key.size()));
    m_looseLengthStart.assign(longest + 2, 0);
    for (const QString &key : m_loose)
        ++m_looseLengthStart[size_t(key.size()) + 1];
    for (size_t n = 0; n + 1 < m_looseLengthStart.size(); ++n)
        m_looseLengthStart[n + 1] += m_looseLengthStart[n];
    m_byLooseLength.resize(m_loose.size());
    std::vector<quint32> fill(m_looseLengthStart.begin(), m_looseLengthStart.end() - 1);
    for (quint32 id = 0; id < m_loose.size(); ++id)
        m_byLooseLength[fill[size_t(m_loose[id].size())]++] = id;
}

std::span<const quint32> PlaceLookup::namesOfLooseLength(qsizetype from, qsizetype to) const
{
    // Clamps the range to 0..longest. For example, with longest 7, a request for 5..12 returns
    // lengths 5..7. An inverted range gives an empty span.
    const qsizetype last = qsizetype(m_looseLengthStart.size()) - 2;
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, last);
    if (from > to)
        return {};
    const quint32 begin = m_looseLengthStart[size_t(from)], end = m_looseLengthStart[size_t(to) + 1];
    return {m_byLooseLength.data() + begin, m_byLooseLength.data() + end};
}

void PlaceLookup::freezeThai()
{
    const size_t nodes = m_ends.size();
    // Counts each node's edges, takes the prefix sum, fills the edges in, then sorts each node's
    // slice by letter so longestThaiAt() can search it.
    m_childStart.assign(nodes + 1, 0);
    for (auto it = m_edges.cbegin(); it != m_edges.cend(); ++it)
        ++m_childStart[it.key().from + 1];
    for (size_t n = 0; n < nodes; ++n)
        m_childStart[n + 1] += m_childStart[n];
    std::vector<std::pair<char16_t, quint32>> children(m_edges.size());
    std::vector<quint32> fill(m_childStart.begin(), m_childStart.end() - 1);
    for (auto it = m_edges.cbegin(); it != m_edges.cend(); ++it)
        children[fill[it.key().from]++] = {it.key().c, it.value()};
    for (size_t n = 0; n < nodes; ++n)
        std::sort(children.begin() + m_childStart[n], children.begin() + m_childStart[n + 1]);
    m_childLetter.resize(children.size());
    m_child.resize(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        m_childLetter[i] = children[i].first;
        m_child[i] = children[i].second;
    }
    m_edges.clear();
}

const std::vector<quint32> *PlaceLookup::named(const QString &key) const
{
    const auto it = m_named.constFind(key);
    return it == m_named.constEnd() ? nullptr : &it.value();
}

std::pair<const PlaceLookup::KeyRef *, const PlaceLookup::KeyRef *> PlaceLookup::startingWith(QStringView prefix) const
{
    const KeyRef *begin = m_keys.data();
    const KeyRef *end = begin + m_keys.size();
    // The first key not less than `prefix`. Every key that starts with it follows without a gap,
    // up to the first one that does not.
    const KeyRef *from = std::lower_bound(begin, end, prefix, [](const KeyRef &k, QStringView p) { return k.key < p; });
    const KeyRef *to = from;
    while (to != end && to->key.startsWith(prefix))
        ++to;
    return {from, to};
}

// Follows the trie from `pos` one character at a time and stops at the first character without an
// edge. It keeps the length of the last whole key reached that is at least `shortest` long.
int PlaceLookup::longestThaiAt(QStringView folded, qsizetype pos, int shortest) const
{
    quint32 node = 0;
    int best = 0;
    // Empty when the constructor stopped before freezeThai().
    if (m_childStart.empty())
        return 0;
    for (qsizetype i = pos; i < folded.size(); ++i) {
        const char16_t c = folded[i].unicode();
        const char16_t *from = m_childLetter.data() + m_childStart[node];
        const char16_t *to = m_childLetter.data() + m_childStart[node + 1];
        // Slices of more than 8 children are searched by binary search; smaller ones are scanned.
        const char16_t *at = to - from > 8 ? std::lower_bound(from, to, c) : std::find(from, to, c);
        if (at == to || *at != c)
            break;
        node = m_child[size_t(at - m_childLetter.data())];
        if (m_ends[node] && i + 1 - pos >= shortest)
            best = int(i + 1 - pos);
    }
    return best;
}

} // namespace places
