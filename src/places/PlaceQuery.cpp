#include "places/PlaceQuery.h"

#include "places/AdministrativeWords.h"
#include "places/PlaceData.h"
#include "places/PlaceFolding.h"
#include "places/Spelling.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace places {

QString PlaceHit::text(Level part) const
{
    return partAt(part, subDistrict, district, province, zipCode);
}

namespace {

constexpr int kInsideFrom = 3; // letters typed before a Latin name matches inside a word
constexpr int kMaxWords = 8;   // words read as separate names; the rest join the last
constexpr int kFewPlaces = 5;  // fewer places than this: guesses at misspelt names are added
constexpr quint8 kGuessTier = 8;

// How well one run of typed words matches a name: lower is better.
struct NameMatch {
    quint8 tier = 0xFF;   // Quality, + 4 when only the folding meets the spelling; kGuessTier for a guess
    qint16 alias = -1;    // index in PlaceData::aliases() when matched through one
    quint8 key = 0;       // which key of the name matched
    quint8 alt = 0;       // which form of the typed run matched
    qint16 from = 0;      // where in the key (inside a word)

    bool found() const { return tier != 0xFF; }
    Quality quality() const { return tier >= kGuessTier ? Quality::Inside : Quality(tier % 4); }
};

// A typed word, and the part its administrative word (before it, or after it
// in English) says it is.
struct Word {
    int start = 0, end = 0;
    std::optional<Level> before, after;
    bool digits = false;
};

// A run of consecutive words read as one name.
struct Group {
    int first = 0, last = 0;
    std::optional<Level> level;
    bool code = false;
    std::vector<QString> keys; // folded: as typed, and as typed on (a name being typed)
    QString plain;
    std::vector<NameMatch> matches; // per name; empty when none matched
};

bool isSeparator(QChar c)
{
    return c.isSpace() || c == u',' || c == u';' || c == u'/' || c == u'(' || c == u')' || c == u'-' || c == u'.';
}

bool nothingAfter(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i].isLetterOrNumber())
            return false;
    return true;
}

std::vector<Word> wordsOf(const QString &text)
{
    std::vector<Word> words;
    int pending = -1; // the Level an administrative word gives the next word
    const QStringView view(text);
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        qsizetype n = 0;
        const AdministrativeWords::Word *admin = AdministrativeWords::at(view, i, &n);
        // A word with nothing after it is a name's own word ("Sam Tambon").
        if (admin && !admin->afterName && !nothingAfter(view, i + n)) {
            pending = int(admin->level);
            i += int(n);
            continue;
        }
        if (admin && admin->afterName && !words.empty() && !words.back().after) {
            words.back().after = admin->level;
            i += int(n);
            continue;
        }
        if (isSeparator(view[i]) || !view[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        Word w;
        w.start = i;
        w.digits = view[i].isDigit();
        while (i < size && !isSeparator(view[i]) && view[i].isDigit() == w.digits)
            ++i;
        // A Thai name written with dots (จ.ป.ร., กทม.) stays one word.
        if (!w.digits && PlaceFolding::isThaiChar(view[i - 1])) {
            while (i + 1 < size && view[i] == u'.' && PlaceFolding::isThaiChar(view[i + 1])) {
                ++i;
                while (i < size && !isSeparator(view[i]) && !view[i].isDigit())
                    ++i;
            }
            if (i < size && view[i] == u'.')
                ++i;
        }
        w.end = i;
        if (pending >= 0)
            w.before = Level(pending);
        pending = -1;
        words.push_back(w);
    }
    if (words.size() > size_t(kMaxWords)) {
        words[kMaxWords - 1].end = words.back().end;
        words.resize(kMaxWords);
    }
    return words;
}

class Search {
public:
    // `words`: wordsOf(text), not empty.
    Search(const PlaceData &data, const QString &text, const std::vector<Word> &words)
        : m_data(data), m_names(data.names()), m_lookup(data.lookup())
    {
        m_words = int(words.size());
        for (int i = 0; i < m_words; ++i) {
            for (int j = i; j < m_words; ++j) {
                Group g;
                g.first = i;
                g.last = j;
                g.code = i == j && words[size_t(i)].digits;
                bool split = false; // an administrative word inside the run, or digits among letters
                for (int k = i; k <= j; ++k)
                    split = split || (k > i && words[size_t(k)].before) || (k < j && words[size_t(k)].after)
                            || (!g.code && words[size_t(k)].digits);
                if (split)
                    continue;
                g.level = words[size_t(i)].before ? words[size_t(i)].before : words[size_t(j)].after;
                const QStringView source = QStringView(text).mid(words[size_t(i)].start,
                                                                  words[size_t(j)].end - words[size_t(i)].start);
                g.keys.push_back(PlaceFolding::key(source));
                if (g.keys.front().isEmpty())
                    continue;
                // A final d or r being typed may go on into a vowel ("Sad" on its way to "Sadao").
                if (j == m_words - 1 && !g.code && source.back().isLetter() && source.back().unicode() < 0x80) {
                    const QString longer = source.toString() + u'a';
                    const PlaceFolding::Folded folded = PlaceFolding::fold(longer);
                    QString on;
                    for (size_t c = 0; c < folded.origin.size() && folded.origin[c] < int(source.size()); ++c)
                        on.append(folded.text[qsizetype(c)]);
                    if (on != g.keys.front())
                        g.keys.push_back(on);
                }
                g.plain = PlaceFolding::plain(source);
                m_groups.push_back(std::move(g));
            }
        }
    }

    bool empty() const { return m_words == 0; }

    // The names each run of words matches as typed or folded.
    void matchNames()
    {
        for (Group &g : m_groups) {
            for (size_t a = 0; a < g.keys.size(); ++a)
                matchKey(g, a);
            if (!g.code && g.first == 0 && g.last == m_words - 1)
                matchInside(g);
            if (!g.code)
                matchAliases(g);
        }
    }

    // Guesses at misspelt names, for runs that match no name as typed.
    bool addGuesses()
    {
        bool any = false;
        const quint32 count = m_names.size();
        for (Group &g : m_groups) {
            const QString &q = g.keys.front();
            const int limit = Spelling::allowed(q.size());
            if (g.code || limit == 0 || g.last - g.first > 2)
                continue;
            const bool thai = PlaceFolding::isThai(q);
            const QString loose = PlaceFolding::loose(q);
            for (quint32 id = 0; id < count; ++id) {
                if (m_names.isThai(id) != thai || (!g.matches.empty() && g.matches[id].found()))
                    continue;
                if (!(m_lookup.levelsOf(id) & 0x7))
                    continue;
                if (Spelling::prefixDistance(loose, m_lookup.looseKey(id), limit) <= limit) {
                    set(g, id, {kGuessTier, -1, 0, 0, 0});
                    any = true;
                }
            }
        }
        return any;
    }

    struct Candidate {
        quint32 shown = 0;  // the place whose names are shown
        quint32 source = 0; // the place whose names matched
        quint8 tier = 0xFF;
        quint8 runs = 0;
        Level level = Level::SubDistrict;
        const Group *group = nullptr; // the run that matched `level`
        NameMatch match;
        std::array<quint32, 9> order{};
    };

    // The best reading of place `id`: every word in a run that matches one of its parts.
    Candidate matchPlace(quint32 id) const
    {
        const PlaceData::Place &place = m_data.place(id);
        struct Step {
            quint8 tier = 0xFF, runs = 0;
            Level level = Level::Code;
            const Group *group = nullptr;
            NameMatch match;
        };
        std::array<Step, kMaxWords + 1> best{};
        best[0].tier = 0;
        for (const Group &g : m_groups) {
            const Step &before = best[size_t(g.first)];
            if (before.tier == 0xFF || g.matches.empty())
                continue;
            // The best part of this place that the run matches; the larger part at equal tiers.
            NameMatch m;
            Level level = Level::SubDistrict;
            static constexpr Level kNames[] = {Level::Province, Level::District, Level::SubDistrict};
            static constexpr Level kCode[] = {Level::Code};
            for (const Level l : g.code ? std::span<const Level>(kCode) : std::span<const Level>(kNames)) {
                if ((l == Level::SubDistrict && place.districtOnly) || (g.level && *g.level != l))
                    continue;
                const NameMatch &nm = g.matches[place.name(l)];
                if (nm.tier < m.tier) {
                    m = nm;
                    level = l;
                }
            }
            // A run that more words follow names a whole name: only the last may be a name being typed.
            const bool whole = m.tier == 0 || m.tier == 4 || m.tier == kGuessTier;
            if (!m.found() || (g.last + 1 < m_words && !whole))
                continue;
            Step step;
            step.tier = std::max(before.tier, m.tier);
            step.runs = quint8(before.runs + 1);
            const bool smaller = before.group == nullptr || level < before.level || before.level == Level::Code;
            step.level = smaller ? level : before.level;
            step.group = smaller ? &g : before.group;
            step.match = smaller ? m : before.match;
            Step &after = best[size_t(g.last + 1)];
            if (step.tier < after.tier || (step.tier == after.tier && step.runs < after.runs))
                after = step;
        }
        Candidate c;
        c.shown = c.source = id;
        const Step &end = best[size_t(m_words)];
        c.tier = end.tier;
        c.runs = end.runs;
        c.level = end.level;
        c.group = end.group;
        c.match = end.match;
        return c;
    }

    // The places some name of a run that starts the text belongs to.
    std::vector<quint32> candidatePlaces() const
    {
        std::vector<bool> seen(m_data.places().size());
        std::vector<quint32> ids;
        for (const Group &g : m_groups) {
            if (g.first != 0 || g.matches.empty())
                continue;
            for (quint32 name = 0; name < g.matches.size(); ++name) {
                if (!g.matches[name].found())
                    continue;
                const auto [from, to] = m_lookup.placesOf(name);
                for (const quint32 *p = from; p != to; ++p)
                    if (!seen[*p]) {
                        seen[*p] = true;
                        ids.push_back(*p);
                    }
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void rank(Candidate &c) const
    {
        const PlaceData::Place &p = m_data.place(c.shown);
        const bool wide = c.level == Level::Province || c.level == Level::District;
        const quint32 seat = c.level == Level::Province && !m_lookup.isSeat(c.shown);
        const quint32 ownName = c.level == Level::District
                                && m_names.keys(p.sub).front().folded != m_names.keys(p.district).front().folded;
        c.order = {quint32(c.tier),
                   quint32(c.runs),
                   quint32(int(Level::Code) - int(c.level == Level::Code ? Level::SubDistrict : c.level)),
                   m_names.rank(p.name(c.level)),
                   seat,
                   ownName,
                   wide ? m_names.rank(p.code) : 0,
                   m_names.rank(p.province),
                   m_names.rank(p.district)};
    }

    static bool before(const Candidate &a, const Candidate &b, const NameTable &names, const PlaceData &data)
    {
        if (a.order != b.order)
            return a.order < b.order;
        const PlaceData::Place &pa = data.place(a.shown);
        const PlaceData::Place &pb = data.place(b.shown);
        const std::array<quint32, 2> ka{names.rank(pa.sub), names.rank(pa.code)};
        const std::array<quint32, 2> kb{names.rank(pb.sub), names.rank(pb.code)};
        return ka < kb;
    }

    PlaceHit hit(const Candidate &c, Table shownIn) const;

private:
    void set(Group &g, quint32 name, const NameMatch &m)
    {
        if (g.matches.empty())
            g.matches.resize(m_names.size());
        if (m.tier < g.matches[name].tier)
            g.matches[name] = m;
    }

    void matchKey(Group &g, size_t alt)
    {
        const QString &q = g.keys[alt];
        const auto [from, to] = m_lookup.startingWith(q);
        for (const PlaceLookup::KeyRef *k = from; k != to; ++k) {
            const quint8 levels = m_lookup.levelsOf(k->name);
            if (g.code != bool(levels & (1 << int(Level::Code))) || (g.code && k->keyIndex != 0))
                continue;
            if (!g.code && !(levels & 0x7))
                continue;
            Quality quality = k->keyIndex == 0 ? (k->key.size() == q.size() && alt == 0 ? Quality::Exact : Quality::Prefix)
                                               : Quality::WordStart;
            const bool spelt = g.code || m_names.keys(k->name)[k->keyIndex].plain.startsWith(g.plain);
            set(g, k->name, {quint8(int(quality) + (spelt ? 0 : 4)), -1, k->keyIndex, quint8(alt), 0});
        }
    }

    void matchInside(Group &g)
    {
        const QString &q = g.keys.front();
        if (q.size() < kInsideFrom || PlaceFolding::isThai(q))
            return;
        for (quint32 id = 0; id < m_names.size(); ++id) {
            if (m_names.isThai(id) || !(m_lookup.levelsOf(id) & 0x7))
                continue;
            const QString &key = m_names.keys(id).front().folded;
            const qsizetype at = key.indexOf(q, 1);
            if (at > 0) {
                const bool spelt = m_names.keys(id).front().plain.contains(g.plain);
                set(g, id, {quint8(int(Quality::Inside) + (spelt ? 0 : 4)), -1, 0, 0, qint16(at)});
            }
        }
    }

    void matchAliases(Group &g)
    {
        const auto &aliases = m_data.aliases();
        for (size_t a = 0; a < aliases.size(); ++a) {
            const QString &folded = aliases[a].folded;
            for (size_t alt = 0; alt < g.keys.size(); ++alt) {
                const QString &q = g.keys[alt];
                if (!folded.startsWith(q) || (folded.size() != q.size() && q.size() < kInsideFrom))
                    continue;
                const Quality quality = folded.size() == q.size() && alt == 0 ? Quality::Exact : Quality::Prefix;
                const bool spelt = PlaceFolding::plain(aliases[a].text).startsWith(g.plain);
                for (const quint32 target : aliases[a].targets)
                    set(g, target, {quint8(int(quality) + (spelt ? 0 : 4)), qint16(a), 0, quint8(alt), 0});
            }
        }
    }

    const PlaceData &m_data;
    const NameTable &m_names;
    const PlaceLookup &m_lookup;
    int m_words = 0;
    std::vector<Group> m_groups;
};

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

PlaceHit Search::hit(const Candidate &c, Table shownIn) const
{
    PlaceHit h = shownAs(m_data, c.shown, shownIn);
    h.level = c.level;
    h.guess = c.tier >= kGuessTier;
    h.variant = !h.guess && c.tier >= 4;
    h.quality = c.match.quality();
    if (!c.group || h.guess)
        return h;

    const QString &q = c.group->keys[c.match.alt];
    QString matched;
    int keyStart = 0;
    if (c.match.alias >= 0) {
        matched = m_data.aliases()[size_t(c.match.alias)].text;
    } else {
        const quint32 name = m_data.place(c.source).name(c.level);
        const NameTable::Key &key = m_names.keys(name)[c.match.key];
        keyStart = key.start;
        matched = m_names.text(name);
    }
    const auto span = spanIn(matched, keyStart, c.match.from, int(q.size()));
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

} // namespace

PlaceResults PlaceQuery::find(const PlaceData &data, const QString &text, Table shownIn, int limit)
{
    // Nothing typed finds nothing: the look-up of names, which a stored row
    // with a new name leaves to be made again, is not made for that.
    const std::vector<Word> words = wordsOf(text);
    if (words.empty())
        return {};
    Search search(data, text, words);
    if (search.empty())
        return {};
    search.matchNames();

    std::vector<Search::Candidate> candidates;
    auto collect = [&] {
        candidates.clear();
        // One candidate per shown place: a place of the other table is shown as
        // its counterpart in this one when row pairing gives one.
        std::vector<int> slot(data.places().size(), -1);
        for (const quint32 id : search.candidatePlaces()) {
            if (data.place(id).rows == 0)
                continue;
            Search::Candidate c = search.matchPlace(id);
            if (c.tier == 0xFF)
                continue;
            if (data.place(id).table != shownIn) {
                if (const auto pair = data.counterpart(id))
                    c.shown = *pair;
            }
            int &at = slot[c.shown];
            if (at < 0) {
                at = int(candidates.size());
                candidates.push_back(c);
                continue;
            }
            Search::Candidate &kept = candidates[size_t(at)];
            const bool own = c.source == c.shown && kept.source != kept.shown;
            const auto key = [](const Search::Candidate &x) { return std::tuple(x.tier, x.runs, -int(x.level)); };
            if (key(c) < key(kept) || (key(c) == key(kept) && own))
                kept = c;
        }
    };
    collect();
    // Few places, none of them named in full: the text may be misspelt.
    const bool named = std::any_of(candidates.begin(), candidates.end(),
                                   [](const Search::Candidate &c) { return c.tier == 0 || c.tier == 4; });
    if (candidates.size() < size_t(kFewPlaces) && !named && search.addGuesses())
        collect();

    for (Search::Candidate &c : candidates)
        search.rank(c);
    const NameTable &names = data.names();
    const auto order = [&](const Search::Candidate &a, const Search::Candidate &b) {
        return Search::before(a, b, names, data);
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
    return shownAs(data, shownPlace(data, place, shownIn), shownIn);
}

quint32 PlaceQuery::shownPlace(const PlaceData &data, quint32 place, Table shownIn)
{
    if (data.place(place).table != shownIn) {
        if (const auto pair = data.counterpart(place))
            return *pair;
    }
    return place;
}

} // namespace places
