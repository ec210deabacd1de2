#include "places/AddressChecker.h"

#include "places/AddressParser.h"
#include "places/AddressWriter.h"
#include "places/PlaceData.h"
#include "places/PlaceFolding.h"
#include "places/Spelling.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <climits>
#include <numeric>

namespace places {

QList<Level> AddressCheck::wrong() const
{
    QList<Level> levels;
    if (fits.isEmpty())
        return levels;
    for (int l = 0; l < kLevelCount; ++l)
        if (!stated[size_t(l)].isEmpty() && (!fits.front().agrees[size_t(l)] || unknown[size_t(l)] || guessed[size_t(l)]))
            levels.append(Level(l));
    return levels;
}

QList<Level> AddressCheck::missing() const
{
    QList<Level> levels;
    for (int l = 0; l < kLevelCount; ++l) {
        const bool noSub = Level(l) == Level::SubDistrict && !fits.isEmpty() && fits.front().place.districtOnly;
        if (stated[size_t(l)].isEmpty() && !noSub)
            levels.append(Level(l));
    }
    return levels;
}

QString AddressCheck::word(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Agrees:
        return QStringLiteral("agrees");
    case Verdict::Corrected:
        return QStringLiteral("corrected");
    case Verdict::Choose:
        return QStringLiteral("choose");
    case Verdict::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

namespace {

// Four times the weights of the parts: a name read as a guess weighs two
// less, one written after its administrative word one more (ตำบลหัวเสือ over
// the surname ใจดี, which is also a sub-district of the district).
constexpr std::array<int, kLevelCount> kWeight = {16, 8, 4, 12}; // sub-district, district, province, code
constexpr int kGuessLess = 2;
constexpr int kMarkedMore = 1;
constexpr int kNameLevels = 3;

using Parsed = AddressParser::Parsed;
using Mention = AddressParser::Mention;

// Per level, the mentions that name this level of a place (a few: held on the stack).
using Options = std::array<QVarLengthArray<int, 8>, kNameLevels>;

struct Scored {
    quint32 place = 0;
    int score = 0;
    AddressReading reading;
};

class Scorer {
public:
    Scorer(const PlaceData &data, const Parsed &parsed, qint64 code) : m_data(data), m_parsed(parsed), m_code(code)
    {
        // Which mentions give each name, and which may stand for each level:
        // a place's options are then a lookup per level.
        m_fewMentions = parsed.mentions.size() <= 64;
        if (!m_fewMentions)
            return;
        for (qsizetype m = 0; m < parsed.mentions.size(); ++m) {
            const Mention &mention = parsed.mentions[m];
            for (int l = 0; l < kNameLevels; ++l)
                if (!mention.level || *mention.level == Level(l))
                    m_atLevel[size_t(l)] |= quint64(1) << m;
            for (const quint32 name : mention.names)
                m_mentionsOf.push_back({name, quint64(1) << m});
        }
        std::sort(m_mentionsOf.begin(), m_mentionsOf.end());
        size_t kept = 0;
        for (size_t i = 0; i < m_mentionsOf.size(); ++i) {
            if (kept > 0 && m_mentionsOf[kept - 1].first == m_mentionsOf[i].first)
                m_mentionsOf[kept - 1].second |= m_mentionsOf[i].second;
            else
                m_mentionsOf[kept++] = m_mentionsOf[i];
        }
        m_mentionsOf.resize(kept);
    }

    Scored score(quint32 id) const
    {
        const PlaceData::Place &p = m_data.place(id);
        Options options;
        for (int l = 0; l < kNameLevels; ++l) {
            if (Level(l) == Level::SubDistrict && p.districtOnly)
                continue;
            const quint32 name = p.name(Level(l));
            if (m_fewMentions) {
                const auto at = std::lower_bound(m_mentionsOf.begin(), m_mentionsOf.end(), std::pair<quint32, quint64>{name, 0});
                if (at == m_mentionsOf.end() || at->first != name)
                    continue;
                for (quint64 mask = at->second & m_atLevel[size_t(l)]; mask; mask &= mask - 1)
                    options[size_t(l)].append(std::countr_zero(mask));
                continue;
            }
            for (qsizetype m = 0; m < m_parsed.mentions.size(); ++m) {
                const Mention &mention = m_parsed.mentions[m];
                if ((!mention.level || *mention.level == Level(l))
                    && std::find(mention.names.begin(), mention.names.end(), name) != mention.names.end())
                    options[size_t(l)].append(int(m));
            }
        }
        Scored s;
        s.place = id;
        std::array<int, kNameLevels> chosen{-1, -1, -1};
        int best = -1;
        assign(options, 0, chosen, best, s.reading);
        s.score = std::max(0, best);
        s.reading.codeAgrees = m_code >= 0 && quint32(m_code) == p.code;
        s.score += s.reading.codeAgrees ? kWeight[size_t(Level::Code)] : 0;
        for (int l = 0; l < kNameLevels; ++l)
            s.reading.agrees[size_t(l)] = s.reading.mention[size_t(l)] >= 0;
        return s;
    }

private:
    int value(const std::array<int, kNameLevels> &chosen) const
    {
        int v = 0;
        for (int l = 0; l < kNameLevels; ++l) {
            const int m = chosen[size_t(l)];
            if (m >= 0)
                v += kWeight[size_t(l)] - (m_parsed.mentions[m].guess ? kGuessLess : 0)
                     + (m_parsed.mentions[m].plain ? 0 : kMarkedMore);
        }
        return v;
    }

    // The best choice of one mention per level, each mention used once.
    void assign(const Options &options, int level, std::array<int, kNameLevels> &chosen,
                int &best, AddressReading &reading) const
    {
        if (level == kNameLevels) {
            const int v = value(chosen);
            if (v > best) {
                best = v;
                reading.mention = chosen;
            }
            return;
        }
        for (const int m : options[size_t(level)]) {
            if (std::find(chosen.begin(), chosen.begin() + level, m) != chosen.begin() + level)
                continue;
            chosen[size_t(level)] = m;
            assign(options, level + 1, chosen, best, reading);
        }
        chosen[size_t(level)] = -1;
        assign(options, level + 1, chosen, best, reading);
    }

    const PlaceData &m_data;
    const Parsed &m_parsed;
    qint64 m_code;
    bool m_fewMentions = false;
    std::vector<std::pair<quint32, quint64>> m_mentionsOf; // name, the mentions that give it (a bit each)
    std::array<quint64, kNameLevels> m_atLevel{};          // the mentions that may stand for a level
};

// The most a place may score through name `name`: the weights of the parts it
// is known as, each as written after its administrative word.
int mostThrough(const PlaceLookup &lookup, quint32 name)
{
    int most = 0;
    for (int l = 0; l < kNameLevels; ++l)
        if (lookup.levelsOf(name) & (1 << l))
            most += kWeight[size_t(l)] + kMarkedMore;
    return most;
}

// Scores the places that have a name the address gives, or its code: with
// `every`, all of them (with a score above 0); else only those that may
// score at least half as well as the best, the others being left out of the
// check anyway. A province's name brings all its places: each place's most
// (the sum of mostThrough() of the names that bring it) lets those that
// cannot fit go unscored.
std::vector<Scored> scoreAll(const PlaceData &data, const Parsed &parsed, qint64 code, bool every)
{
    // Each place once: the places met in this call of this thread are marked with its round.
    struct Met {
        std::vector<quint32> round;
        std::vector<int> most;
        quint32 current = 0;
    };
    thread_local Met met;
    const size_t placeCount = data.places().size();
    if (met.round.size() < placeCount) {
        met.round.resize(placeCount, 0);
        met.most.resize(placeCount, 0);
    }
    if (++met.current == 0) {
        std::fill(met.round.begin(), met.round.end(), 0);
        met.current = 1;
    }
    const PlaceLookup &lookup = data.lookup();
    std::vector<quint32> ids;
    auto add = [&](quint32 name, int most) {
        const auto [from, to] = lookup.placesOf(name);
        for (const quint32 *id = from; id != to; ++id) {
            if (met.round[*id] != met.current) {
                met.round[*id] = met.current;
                met.most[*id] = 0;
                ids.push_back(*id);
            }
            met.most[*id] += most;
        }
    };
    QVarLengthArray<quint32, 32> names;
    for (const Mention &m : parsed.mentions)
        names.append(m.names.data(), qsizetype(m.names.size()));
    std::sort(names.begin(), names.end());
    for (qsizetype i = 0; i < names.size(); ++i)
        if (i == 0 || names[i] != names[i - 1])
            add(names[i], mostThrough(lookup, names[i]));
    if (code >= 0)
        add(quint32(code), kWeight[size_t(Level::Code)]);

    const Scorer scorer(data, parsed, code);
    std::vector<Scored> scored;
    auto score = [&](quint32 id) {
        if (data.place(id).rows == 0)
            return 0;
        const Scored s = scorer.score(id);
        if (s.score > 0)
            scored.push_back(s);
        return s.score;
    };
    if (every) {
        for (const quint32 id : ids)
            score(id);
        return scored;
    }
    // The places by their most, highest first (a count of each most), scored
    // until the rest cannot reach half the best.
    int highest = 0;
    for (const quint32 id : ids)
        highest = std::max(highest, met.most[id]);
    std::vector<quint32> start(size_t(highest) + 2, 0);
    for (const quint32 id : ids)
        ++start[size_t(highest - met.most[id]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<quint32> byMost(ids.size());
    for (const quint32 id : ids)
        byMost[start[size_t(highest - met.most[id])]++] = id;
    int best = 0;
    for (const quint32 id : byMost) {
        if (2 * met.most[id] < best)
            break;
        best = std::max(best, score(id));
    }
    return scored;
}

// The names nearest a misspelt `mention` among `names` (each a small edit away), or none.
std::vector<quint32> nearest(const PlaceData &data, const Mention &mention, const std::vector<quint32> &names)
{
    const PlaceLookup &lookup = data.lookup();
    const QString typed = PlaceFolding::loose(PlaceFolding::key(mention.name));
    const int limit = Spelling::allowed(typed.size());
    std::vector<quint32> best;
    int bestDistance = limit + 1;
    const bool thai = PlaceFolding::isThai(mention.name);
    for (const quint32 name : names) {
        if (data.names().isThai(name) != thai)
            continue;
        const quint8 levels = lookup.levelsOf(name);
        if (!(levels & 0x7) || (mention.level && !(levels & (1 << int(*mention.level)))))
            continue;
        const int d = Spelling::distance(typed, lookup.looseKey(name), std::min(limit, bestDistance));
        if (d < bestDistance) {
            bestDistance = d;
            best.clear();
        }
        if (d == bestDistance && d <= limit && std::find(best.begin(), best.end(), name) == best.end())
            best.push_back(name);
    }
    return best;
}

// Reads the misspelt names as the nearest names: of the places the rest of
// the address points to, else (for a name after an administrative word, or
// when nothing else is known) of the whole directory.
void guessUnread(const PlaceData &data, Parsed &parsed, const std::vector<Scored> &scored)
{
    std::vector<quint32> near;
    for (const Scored &s : scored) {
        const PlaceData::Place &p = data.place(s.place);
        near.insert(near.end(), {p.sub, p.district, p.province});
    }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::vector<quint32> all;
    const bool nothingKnown = scored.empty();
    for (Mention &m : parsed.mentions) {
        if (!m.guess || !m.names.empty())
            continue;
        m.names = nearest(data, m, near);
        if (m.names.empty() && (m.level || nothingKnown || m.overrun > 0)) {
            if (all.empty()) {
                all.resize(data.names().size());
                std::iota(all.begin(), all.end(), 0u);
            }
            m.names = nearest(data, m, all);
        }
        if (m.names.empty() && m.overrun > 0) {
            // No name near the whole: the known name at its start stands.
            m.nameEnd = m.end = m.overrun;
            m.name = m.name.left(m.overrun - m.nameStart);
            if (const std::vector<quint32> *names = data.lookup().named(PlaceFolding::key(m.name)))
                m.names = *names;
            m.guess = false;
        }
    }
}

// The mention that states each part, for the best place: the one it reads
// there, else one written as that part, else the one nearest the place's
// other parts that is known as that part.
void readStated(const PlaceData &data, const Parsed &parsed, AddressReading &reading)
{
    QSet<int> used;
    for (const int m : reading.mention)
        if (m >= 0)
            used.insert(m);
    int from = INT_MAX, to = -1;
    for (const int m : reading.mention)
        if (m >= 0) {
            from = std::min(from, parsed.mentions[m].start);
            to = std::max(to, parsed.mentions[m].end);
        }
    const PlaceLookup &lookup = data.lookup();
    for (int l = 0; l < kNameLevels; ++l) {
        if (reading.mention[size_t(l)] >= 0)
            continue;
        int pick = -1;
        int pickDistance = INT_MAX;
        for (qsizetype m = 0; m < parsed.mentions.size(); ++m) {
            const Mention &mention = parsed.mentions[m];
            if (used.contains(int(m)))
                continue;
            bool known = mention.level == Level(l);
            if (!mention.level && !mention.guess)
                for (const quint32 name : mention.names)
                    known = known || (lookup.levelsOf(name) & (1 << l));
            if (!known)
                continue;
            const int distance = to < 0 ? 0 : std::max({0, from - mention.end, mention.start - to});
            if (mention.level == Level(l))
                pickDistance = -1, pick = int(m); // written as that part: it states it
            else if (distance < pickDistance)
                pickDistance = distance, pick = int(m);
            if (pickDistance < 0)
                break;
        }
        if (pick >= 0) {
            reading.mention[size_t(l)] = pick;
            reading.agrees[size_t(l)] = false;
            used.insert(pick);
        }
    }
}

void fillStated(const Parsed &parsed, const AddressReading &reading, AddressCheck &check)
{
    for (int l = 0; l < kNameLevels; ++l) {
        const int m = reading.mention[size_t(l)];
        if (m < 0)
            continue;
        const Mention &mention = parsed.mentions[m];
        check.stated[size_t(l)] = mention.name;
        check.guessed[size_t(l)] = mention.guess && !mention.names.empty() && reading.agrees[size_t(l)];
        check.unknown[size_t(l)] = mention.names.empty();
    }
    check.stated[size_t(Level::Code)] = parsed.code;
}

} // namespace

AddressCheck AddressChecker::check(const PlaceData &data, const QString &address, int maxFits, bool otherLanguage)
{
    AddressCheck check;
    if (address.size() > kLongestAddress) {
        check.refused = true;
        return check;
    }
    Parsed parsed = AddressParser::parse(data, address);
    check.language = parsed.thai ? Table::Thai : Table::English;
    const qint64 code = parsed.code.isEmpty() ? -1 : data.names().find(parsed.code);

    // With a misspelt name, the guesses look among the names of every place
    // the rest of the address points to, before the places are scored again.
    const bool misspelt = std::any_of(parsed.mentions.begin(), parsed.mentions.end(), [](const Mention &m) { return m.guess; });
    std::vector<Scored> scored = scoreAll(data, parsed, code, misspelt);
    if (misspelt) {
        guessUnread(data, parsed, scored);
        scored = scoreAll(data, parsed, code, false);
    }
    if (scored.empty()) {
        for (const Mention &m : parsed.mentions)
            if (m.level && m.names.empty()) {
                check.stated[size_t(*m.level)] = m.name;
                check.unknown[size_t(*m.level)] = true;
            }
        check.stated[size_t(Level::Code)] = parsed.code;
        return check;
    }

    // Only the places that score at least half as well as the best can
    // fit (the choice below stops at the first that does not): the others
    // are left out before the order, which each place's key makes once.
    const int best = std::max_element(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
                         return a.score < b.score;
                     })->score;
    scored.erase(std::remove_if(scored.begin(), scored.end(), [best](const Scored &s) { return 2 * s.score < best; }),
                 scored.end());
    const NameTable &names = data.names();
    struct Order {
        int score;
        bool otherLanguage;
        std::array<quint32, 4> ranks;
        quint32 place; // last: the order is total whatever order the places came in
        bool operator<(const Order &o) const
        {
            if (score != o.score)
                return score > o.score;
            if (otherLanguage != o.otherLanguage)
                return !otherLanguage;
            if (ranks != o.ranks)
                return ranks < o.ranks;
            return place < o.place;
        }
    };
    std::vector<std::pair<Order, size_t>> order;
    order.reserve(scored.size());
    for (size_t i = 0; i < scored.size(); ++i) {
        const PlaceData::Place &p = data.place(scored[i].place);
        order.push_back({{scored[i].score, p.table != check.language,
                          {names.rank(p.province), names.rank(p.district), names.rank(p.sub), names.rank(p.code)},
                          scored[i].place},
                         i});
    }
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Scored> sorted;
    sorted.reserve(scored.size());
    for (const auto &[key, i] : order)
        sorted.push_back(std::move(scored[i]));
    scored = std::move(sorted);

    // The best places, each once as shown in the address's language: all that
    // score as the best, then (for a correction) those that score at least half as well.
    QList<quint32> shown;
    QList<Scored *> readings; // of each fit
    int tied = 0;
    for (Scored &s : scored) {
        if (readings.size() >= maxFits || 2 * s.score < best)
            break;
        const quint32 id = PlaceQuery::shownPlace(data, s.place, check.language);
        if (shown.contains(id))
            continue;
        shown.append(id);
        tied += s.score == best ? 1 : 0;
        readings.append(&s);
    }
    // A fit is described only once the verdict, which the first decides,
    // keeps it.
    auto addFit = [&](qsizetype f) {
        Scored &s = *readings.at(f);
        AddressCheck::Fit fit;
        fit.place = PlaceQuery::describe(data, s.place, check.language);
        fit.otherPlace = PlaceQuery::describe(data, s.place, otherTable(check.language));
        readStated(data, parsed, s.reading);
        if (check.fits.isEmpty())
            fillStated(parsed, s.reading, check);
        for (int l = 0; l < kNameLevels; ++l)
            fit.agrees[size_t(l)] = s.reading.agrees[size_t(l)] && !parsed.mentions[s.reading.mention[size_t(l)]].guess;
        fit.agrees[size_t(Level::Code)] = s.reading.codeAgrees;
        check.fits.append(fit);
    };
    addFit(0);
    qsizetype kept = readings.size();
    if (tied > 1) {
        check.verdict = AddressCheck::Verdict::Choose;
        kept = tied;
    } else if (check.wrong().isEmpty() && check.missing().isEmpty()) {
        check.verdict = AddressCheck::Verdict::Agrees;
        kept = 1;
    } else {
        check.verdict = AddressCheck::Verdict::Corrected;
    }
    check.fits.reserve(kept);
    for (qsizetype f = 1; f < kept; ++f)
        addFit(f);
    // The address as it should be written, for the places kept: as given
    // where it agrees, else with only the place's parts put right.
    for (qsizetype f = 0; f < check.fits.size(); ++f) {
        AddressCheck::Fit &fit = check.fits[f];
        const AddressReading &reading = readings.at(f)->reading;
        std::array<PlaceHit, kTableCount> both;
        both[size_t(check.language)] = fit.place;
        both[size_t(otherTable(check.language))] = fit.otherPlace;
        fit.address[size_t(check.language)] = check.verdict == AddressCheck::Verdict::Agrees
                                                  ? address.trimmed()
                                                  : AddressWriter::corrected(address, parsed, reading, both, check.language);
        if (otherLanguage)
            fit.address[size_t(otherTable(check.language))] = AddressWriter::withLine(address, parsed, reading, fit.otherPlace);
    }
    return check;
}

} // namespace places
