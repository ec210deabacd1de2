#include "places/AddressChecker.h"

#include "places/AddressParser.h"
#include "places/AddressScoring.h"
#include "places/AddressWriter.h"
#include "places/PlaceData.h"
#include "places/PlaceFolding.h"
#include "places/Spelling.h"

#include <QSet>
#include <algorithm>
#include <climits>
#include <optional>
#include <span>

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

using Parsed = AddressParser::Parsed;
using Mention = AddressParser::Mention;

// The names nearest a misspelt `mention` among `names` (each a small edit
// away), or none; without `names`, among all names (in name order).
std::vector<quint32> nearest(const PlaceData &data, const Mention &mention,
                             std::optional<std::span<const quint32>> among = std::nullopt)
{
    const PlaceLookup &lookup = data.lookup();
    const QString typed = PlaceFolding::loose(PlaceFolding::key(mention.name));
    const int limit = Spelling::allowed(typed.size());
    // Of all names, only those of a length within the edits allowed can be near.
    const std::span<const quint32> names =
        among ? *among : lookup.namesOfLooseLength(typed.size() - limit, typed.size() + limit);
    std::vector<quint32> best;
    int bestDistance = limit + 1;
    const bool thai = PlaceFolding::isThai(mention.name);
    const quint64 letters = Spelling::letters(typed);
    for (const quint32 name : names) {
        const int within = std::min(limit, bestDistance);
        if (!Spelling::mayBeWithin(letters, lookup.looseLetters(name), within)
            || std::abs(lookup.looseKey(name).size() - typed.size()) > within)
            continue;
        if (data.names().isThai(name) != thai)
            continue;
        const quint8 levels = lookup.levelsOf(name);
        if (!(levels & 0x7) || (mention.level && !(levels & (1 << int(*mention.level)))))
            continue;
        const int d = Spelling::distance(typed, lookup.looseKey(name), within);
        if (d < bestDistance) {
            bestDistance = d;
            best.clear();
        }
        if (d == bestDistance && d <= limit && std::find(best.begin(), best.end(), name) == best.end())
            best.push_back(name);
    }
    if (!among)
        std::sort(best.begin(), best.end());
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
    const bool nothingKnown = scored.empty();
    for (Mention &m : parsed.mentions) {
        if (!m.guess || !m.names.empty())
            continue;
        m.names = nearest(data, m, near);
        if (m.names.empty() && (m.level || nothingKnown || m.overrun > 0))
            m.names = nearest(data, m);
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
