#include "places/PlaceQuery.h"

#include "places/AdministrativeWords.h"
#include "places/PlaceData.h"
#include "places/PlaceFolding.h"

#include <algorithm>
#include <array>

namespace places {

QString PlaceHit::text(Level part) const
{
    return partAt(part, subDistrict, district, province, zipCode);
}

namespace {

constexpr int kInsideFrom = 3; // letters typed before a Latin name matches inside a word

struct Term {
    QString text; // folded name part
    QString code; // digits typed
};

Term termOf(const QString &typed)
{
    const QString folded = PlaceFolding::key(AdministrativeWords::strip(typed));
    Term term;
    for (const QChar c : folded)
        (c >= u'0' && c <= u'9' ? term.code : term.text).append(c);
    return term;
}

struct NameMatch {
    Quality quality = Quality::None;
    qint16 alias = -1; // index in PlaceData::aliases() when matched through one
    quint8 key = 0;    // which key of the name matched
};

NameMatch matchName(const std::vector<NameTable::Key> &keys, QStringView q, bool inside)
{
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].folded.startsWith(q)) {
            if (k == 0)
                return {keys[0].folded.size() == q.size() ? Quality::Exact : Quality::Prefix, -1, 0};
            return {Quality::WordStart, -1, quint8(k)};
        }
    }
    if (inside && keys.front().folded.contains(q))
        return {Quality::Inside, -1, 0};
    return {};
}

struct Candidate {
    quint32 shown = 0;  // the place whose names are shown
    quint32 source = 0; // the place whose name matched
    Level level = Level::SubDistrict;
    NameMatch match;
    std::array<quint32, 5> order{}; // dictionary ranks, for ties of quality and level
};

bool better(const Candidate &a, const Candidate &b)
{
    if (a.match.quality != b.match.quality)
        return a.match.quality < b.match.quality;
    return a.level < b.level;
}

// The typed part inside `name`, from folded character `from` of the key that
// starts at `keyStart`, `length` folded characters long.
std::pair<int, int> spanIn(const QString &name, int keyStart, int from, int length)
{
    const QStringView tail = QStringView(name).mid(keyStart);
    const auto span = PlaceFolding::sourceSpan(PlaceFolding::fold(tail), tail, from, length);
    return {span.first + keyStart, span.second};
}

PlaceHit shownAs(const PlaceData &data, quint32 id, Table shownIn)
{
    const PlaceData::Place &p = data.place(id);
    const NameTable &names = data.names();
    PlaceHit h;
    h.place = id;
    h.table = p.table;
    h.row = p.firstRow;
    h.otherEdition = p.table != shownIn;
    h.districtOnly = p.districtOnly;
    h.zipCode = names.text(p.code);
    h.subDistrict = names.text(p.sub);
    h.district = names.text(p.district);
    h.province = names.text(p.province);
    return h;
}

class Search {
public:
    Search(const PlaceData &data, const Term &term) : m_data(data), m_names(data.names()), m_term(term) {}

    std::vector<NameMatch> matchNames() const
    {
        std::vector<NameMatch> matches(m_names.size());
        const bool codeOnly = m_term.text.isEmpty();
        const QStringView q = codeOnly ? QStringView(m_term.code) : QStringView(m_term.text);
        const bool thai = PlaceFolding::isThai(q);
        const bool inside = !codeOnly && !thai && q.size() >= kInsideFrom;
        for (quint32 id = 0; id < m_names.size(); ++id) {
            if (!codeOnly && m_names.isThai(id) != thai)
                continue;
            matches[id] = matchName(m_names.keys(id), q, inside);
        }
        if (codeOnly)
            return matches;
        const auto &aliases = m_data.aliases();
        for (size_t a = 0; a < aliases.size(); ++a) {
            const QString &folded = aliases[a].folded;
            if (!folded.startsWith(q) || (folded.size() != q.size() && q.size() < kInsideFrom))
                continue;
            const Quality quality = folded.size() == q.size() ? Quality::Exact : Quality::Prefix;
            for (const quint32 target : aliases[a].targets)
                if (quality < matches[target].quality)
                    matches[target] = {quality, qint16(a), 0};
        }
        return matches;
    }

    // The best match of `place`, or quality None.
    Candidate matchPlace(quint32 id, const std::vector<NameMatch> &names) const
    {
        const PlaceData::Place &place = m_data.place(id);
        Candidate best;
        best.source = best.shown = id;
        best.match.quality = Quality::None;
        if (!m_term.code.isEmpty() && !m_names.keys(place.code).front().folded.startsWith(m_term.code))
            return best;
        if (m_term.text.isEmpty()) {
            best.level = Level::Code;
            best.match = names[place.code];
            return best;
        }
        for (const Level level : {Level::SubDistrict, Level::District, Level::Province}) {
            if (level == Level::SubDistrict && place.districtOnly)
                continue;
            const NameMatch &m = names[place.name(level)];
            if (m.quality < best.match.quality) {
                best.match = m;
                best.level = level;
            }
        }
        return best;
    }

    void rank(Candidate &c) const
    {
        const PlaceData::Place &p = m_data.place(c.shown);
        c.order = {m_names.rank(p.name(c.level)), m_names.rank(p.province), m_names.rank(p.district),
                   m_names.rank(p.sub), m_names.rank(p.code)};
    }

    PlaceHit hit(const Candidate &c, Table shownIn) const
    {
        PlaceHit h = shownAs(m_data, c.shown, shownIn);
        h.level = c.level;
        h.quality = c.match.quality;

        const QString &q = m_term.text.isEmpty() ? m_term.code : m_term.text;
        QString matched;
        int keyStart = 0;
        int from = 0;
        if (c.match.alias >= 0) {
            matched = m_data.aliases()[size_t(c.match.alias)].text;
        } else {
            const quint32 name = m_data.place(c.source).name(c.level);
            const NameTable::Key &key = m_names.keys(name)[c.match.key];
            keyStart = key.start;
            if (c.match.quality == Quality::Inside)
                from = int(key.folded.indexOf(q));
            matched = m_names.text(name);
        }
        const auto span = spanIn(matched, keyStart, from, int(q.size()));
        if (c.source == c.shown && c.match.alias < 0) {
            h.markStart = span.first;
            h.markLength = span.second;
        } else {
            h.matchedName = matched;
            h.matchedStart = span.first;
            h.matchedLength = span.second;
        }
        return h;
    }

private:
    const PlaceData &m_data;
    const NameTable &m_names;
    const Term &m_term;
};

} // namespace

PlaceResults PlaceQuery::find(const PlaceData &data, const QString &text, Table shownIn, int limit)
{
    const Term term = termOf(text);
    if (term.text.isEmpty() && term.code.isEmpty())
        return {};
    const Search search(data, term);
    const std::vector<NameMatch> names = search.matchNames();

    // One candidate per shown place: a place of the other table is shown as
    // its counterpart in this one when row pairing gives one.
    std::vector<Candidate> candidates;
    std::vector<int> slot(data.places().size(), -1);
    for (quint32 id = 0; id < data.places().size(); ++id) {
        if (data.place(id).rows == 0)
            continue;
        Candidate c = search.matchPlace(id, names);
        if (c.match.quality == Quality::None)
            continue;
        if (data.place(id).table != shownIn) {
            if (const auto pair = data.counterpart(id))
                c.shown = *pair;
        }
        int &at = slot[c.shown];
        if (at < 0) {
            at = int(candidates.size());
            candidates.push_back(c);
        } else {
            Candidate &kept = candidates[size_t(at)];
            const bool own = c.source == c.shown && kept.source != kept.shown;
            if (better(c, kept) || (!better(kept, c) && own))
                kept = c;
        }
    }

    for (Candidate &c : candidates)
        search.rank(c);
    const auto order = [](const Candidate &a, const Candidate &b) {
        if (better(a, b) || better(b, a))
            return better(a, b);
        return a.order < b.order;
    };
    const size_t shown = std::min(candidates.size(), size_t(std::max(0, limit)));
    std::partial_sort(candidates.begin(), candidates.begin() + qsizetype(shown), candidates.end(), order);

    PlaceResults results;
    results.total = int(candidates.size());
    results.hits.reserve(qsizetype(shown));
    for (size_t i = 0; i < shown; ++i)
        results.hits.append(search.hit(candidates[i], shownIn));
    return results;
}

PlaceHit PlaceQuery::describe(const PlaceData &data, quint32 place, Table shownIn)
{
    if (data.place(place).table != shownIn) {
        if (const auto pair = data.counterpart(place))
            place = *pair;
    }
    return shownAs(data, place, shownIn);
}

} // namespace places
