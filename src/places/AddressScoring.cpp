#include "places/AddressScoring.h"

#include "places/PlaceData.h"

#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <numeric>
#include <span>

namespace places {

namespace {

// Four times the weights of the parts: a name read as a guess weighs two
// less, one written after its administrative word one more (ตำบลหัวเสือ over
// the surname ใจดี, which is also a sub-district of the district).
constexpr std::array<int, kLevelCount> kWeight = {16, 8, 4, 12}; // sub-district, district, province, code
constexpr int kGuessLess = 2;
constexpr int kMarkedMore = 1;

using Parsed = AddressParser::Parsed;
using Mention = AddressParser::Mention;

// Sorts `list` of (name, bits) by name and makes each name one entry, the bits of all joined.
template <typename List>
void joinByName(List &list)
{
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    qsizetype kept = 0;
    for (qsizetype i = 0; i < qsizetype(list.size()); ++i) {
        if (kept > 0 && list[kept - 1].first == list[i].first)
            list[kept - 1].second |= list[i].second;
        else
            list[kept++] = list[i];
    }
    list.resize(kept);
}

// Per level, the mentions that name this level of a place (a few: held on the stack).
using Options = std::array<QVarLengthArray<int, 8>, kNameLevels>;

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
        joinByName(m_mentionsOf);
    }

    // Whether place `id` scores above 0: a mention may stand for one of its
    // parts (worth at least kWeight - kGuessLess), or its code agrees.
    bool scores(quint32 id) const
    {
        const PlaceData::Place &p = m_data.place(id);
        if (m_code >= 0 && quint32(m_code) == p.code)
            return true;
        Options options;
        fillOptions(p, options);
        return std::any_of(options.begin(), options.end(), [](const auto &o) { return !o.isEmpty(); });
    }

    Scored score(quint32 id) const
    {
        const PlaceData::Place &p = m_data.place(id);
        Options options;
        fillOptions(p, options);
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
    // Per level, the mentions that may stand for that part of place `p`.
    void fillOptions(const PlaceData::Place &p, Options &options) const
    {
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
    }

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

// A name the address gives (first), and the parts (bit 1 << Level) its
// mentions may stand for (second).
using GivenName = std::pair<quint32, quint8>;

// The names the mentions give, each once.
QVarLengthArray<GivenName, 32> givenNames(const Parsed &parsed)
{
    QVarLengthArray<GivenName, 32> names;
    for (const Mention &m : parsed.mentions) {
        const quint8 levels = m.level ? quint8(1 << int(*m.level)) : quint8((1 << kNameLevels) - 1);
        for (const quint32 name : m.names)
            names.append({name, levels});
    }
    joinByName(names);
    return names;
}

// The most place `p` may score through `given`: the weights of the parts it
// has by that name where a mention may stand for them, each as written after
// its administrative word.
int mostThrough(const PlaceData::Place &p, const GivenName &given)
{
    int most = 0;
    for (int l = 0; l < kNameLevels; ++l)
        if ((given.second & (1 << l)) && p.name(Level(l)) == given.first
            && !(Level(l) == Level::SubDistrict && p.districtOnly))
            most += kWeight[size_t(l)] + kMarkedMore;
    return most;
}

} // namespace

std::vector<Scored> scoreAll(const PlaceData &data, const AddressParser::Parsed &parsed, qint64 code, bool every)
{
    // Each place once: the places met in this call of this thread are marked with its round.
    struct Met {
        std::vector<quint32> round;
        std::vector<int> most;
        quint32 current = 0;
        std::vector<quint32> ids, start, byMost; // this call's, kept for their room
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
    std::vector<quint32> &ids = met.ids;
    ids.clear();
    // Meets the places of `name`, each adding what `most` gives it.
    auto add = [&](quint32 name, auto most) {
        const auto [from, to] = lookup.placesOf(name);
        for (const quint32 *id = from; id != to; ++id) {
            if (met.round[*id] != met.current) {
                met.round[*id] = met.current;
                met.most[*id] = 0;
                ids.push_back(*id);
            }
            met.most[*id] += most(data.place(*id));
        }
    };
    // A name known only as a province brings its many places, most of which
    // only it brings: those are met after the others, and only when they
    // could still fit (see below).
    constexpr quint8 kProvinceOnly = 1 << int(Level::Province);
    QVarLengthArray<GivenName, 4> provinces;
    for (const GivenName &given : givenNames(parsed)) {
        if (!every && lookup.levelsOf(given.first) == kProvinceOnly)
            provinces.append(given);
        else
            add(given.first, [&given](const PlaceData::Place &p) { return mostThrough(p, given); });
    }
    if (code >= 0)
        add(quint32(code), [](const PlaceData::Place &) { return kWeight[size_t(Level::Code)]; });
    for (const quint32 id : ids)
        for (const GivenName &province : provinces)
            met.most[id] += mostThrough(data.place(id), province);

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
        // Only which places score is asked for (guessUnread), not how well.
        for (const quint32 id : ids)
            if (data.place(id).rows != 0 && scorer.scores(id))
                scored.push_back({id, 0, {}});
        return scored;
    }
    // The places by their most, highest first (a count of each most), scored
    // until the rest cannot reach half the best.
    int best = 0;
    auto scoreByMost = [&](std::span<const quint32> some) {
        int highest = 0;
        for (const quint32 id : some)
            highest = std::max(highest, met.most[id]);
        std::vector<quint32> &start = met.start;
        start.assign(size_t(highest) + 2, 0);
        for (const quint32 id : some)
            ++start[size_t(highest - met.most[id]) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<quint32> &byMost = met.byMost;
        byMost.resize(some.size());
        for (const quint32 id : some)
            byMost[start[size_t(highest - met.most[id])]++] = id;
        for (const quint32 id : byMost) {
            if (2 * met.most[id] < best)
                break;
            best = std::max(best, score(id));
        }
    };
    scoreByMost(ids);
    // A place that only a province brings can score no more than that
    // province: once the best is over twice that, none of them can fit.
    // Scoring them after the others (rather than in the order of their most)
    // leaves out only places that could not be kept either.
    const int provinceMost = kWeight[size_t(Level::Province)] + kMarkedMore;
    if (!provinces.isEmpty() && 2 * provinceMost >= best) {
        const size_t before = ids.size();
        for (const GivenName &province : provinces)
            add(province.first, [&province](const PlaceData::Place &p) { return mostThrough(p, province); });
        scoreByMost(std::span<const quint32>(ids).subspan(before));
    }
    return scored;
}

} // namespace places
