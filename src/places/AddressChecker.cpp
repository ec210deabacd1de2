#include "places/AddressChecker.h"

#include "places/AddressLine.h"
#include "places/AddressParser.h"
#include "places/PlaceData.h"

#include <QStringList>
#include <algorithm>

namespace places {

QList<Level> AddressCheck::wrong() const
{
    QList<Level> levels;
    if (fits.isEmpty())
        return levels;
    for (int l = 0; l < kLevelCount; ++l)
        if (!stated[size_t(l)].isEmpty() && (!fits.front().agrees[size_t(l)] || unknown[size_t(l)]))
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

namespace {

constexpr std::array<int, kLevelCount> kWeight = {4, 2, 1, 3}; // sub-district, district, province, code
constexpr int kNameLevels = 3;

using Parsed = AddressParser::Parsed;

struct Scored {
    quint32 place = 0;
    int score = 0;
    std::array<int, kNameLevels> mention{-1, -1, -1}; // per name level: the mention that gives it
    bool codeAgrees = false;
};

class Scorer {
public:
    Scorer(const PlaceData &data, const Parsed &parsed) : m_data(data), m_parsed(parsed)
    {
        for (qsizetype m = 0; m < parsed.mentions.size(); ++m)
            for (const quint32 name : parsed.mentions[m].names)
                m_mentionsOf[name].append(int(m));
    }

    Scored score(quint32 id) const
    {
        const PlaceData::Place &p = m_data.place(id);
        Scored s;
        s.place = id;
        std::array<QList<int>, kNameLevels> options;
        for (int l = 0; l < kNameLevels; ++l) {
            if (Level(l) == Level::SubDistrict && p.districtOnly)
                continue;
            const auto it = m_mentionsOf.constFind(p.name(Level(l)));
            if (it == m_mentionsOf.constEnd())
                continue;
            for (const int m : it.value()) {
                const auto &level = m_parsed.mentions[m].level;
                if (!level || *level == Level(l))
                    options[size_t(l)].append(m);
            }
        }
        s.codeAgrees = !m_parsed.code.isEmpty() && m_data.names().text(p.code) == m_parsed.code;
        std::array<int, kNameLevels> chosen{-1, -1, -1};
        assign(options, 0, chosen, s);
        s.score += s.codeAgrees ? kWeight[size_t(Level::Code)] : 0;
        return s;
    }

private:
    // The best choice of one mention per level, each mention used once.
    static int value(const std::array<int, kNameLevels> &chosen)
    {
        int v = 0;
        for (int l = 0; l < kNameLevels; ++l)
            v += chosen[size_t(l)] >= 0 ? kWeight[size_t(l)] : 0;
        return v;
    }

    static void assign(const std::array<QList<int>, kNameLevels> &options, int level,
                       std::array<int, kNameLevels> &chosen, Scored &best)
    {
        if (level == kNameLevels) {
            const int v = value(chosen);
            if (v > best.score) {
                best.score = v;
                best.mention = chosen;
            }
            return;
        }
        for (const int m : options[size_t(level)]) {
            if (std::find(chosen.begin(), chosen.begin() + level, m) != chosen.begin() + level)
                continue;
            chosen[size_t(level)] = m;
            assign(options, level + 1, chosen, best);
        }
        chosen[size_t(level)] = -1;
        assign(options, level + 1, chosen, best);
    }

    const PlaceData &m_data;
    const Parsed &m_parsed;
    QHash<quint32, QList<int>> m_mentionsOf;
};

// The parts the address gives, as the best place reads it: the names that
// agree with it, then names after an administrative word, then other known
// names at a part they are known at.
void readStated(const PlaceData &data, const Parsed &parsed, const Scored &best, AddressCheck &check,
                QList<int> &used)
{
    for (int l = 0; l < kNameLevels; ++l) {
        const int m = best.mention[size_t(l)];
        if (m >= 0) {
            check.stated[size_t(l)] = parsed.mentions[m].name;
            used.append(m);
        }
    }
    for (qsizetype m = 0; m < parsed.mentions.size(); ++m) {
        const auto &mention = parsed.mentions[m];
        if (used.contains(int(m)) || !mention.level)
            continue;
        used.append(int(m));
        const size_t l = size_t(*mention.level);
        if (check.stated[l].isEmpty()) {
            check.stated[l] = mention.name;
            check.unknown[l] = mention.names.empty();
        }
    }
    std::vector<quint8> levelsOf(data.names().size());
    for (const PlaceData::Place &p : data.places())
        for (int l = 0; l < kNameLevels; ++l)
            levelsOf[p.name(Level(l))] |= quint8(1 << l);
    for (qsizetype m = 0; m < parsed.mentions.size(); ++m) {
        const auto &mention = parsed.mentions[m];
        if (used.contains(int(m)))
            continue;
        for (int l = 0; l < kNameLevels && !used.contains(int(m)); ++l) {
            if (!check.stated[size_t(l)].isEmpty())
                continue;
            for (const quint32 name : mention.names) {
                if (levelsOf[name] & (1 << l)) {
                    check.stated[size_t(l)] = mention.name;
                    used.append(int(m));
                    break;
                }
            }
        }
    }
    check.stated[size_t(Level::Code)] = parsed.code;
}

// The address without the parts that were read, as one line.
QString restOf(const QString &address, const Parsed &parsed, const QList<int> &used, bool thai)
{
    QString text = address;
    auto blank = [&text](int start, int end) {
        for (int i = start; i < end && i < int(text.size()); ++i)
            if (text[i] != u'\n')
                text[i] = u' ';
    };
    for (const int m : used)
        blank(parsed.mentions[m].start, parsed.mentions[m].end);
    if (parsed.codeStart >= 0)
        blank(parsed.codeStart, parsed.codeEnd);
    QStringList pieces;
    for (const QString &line : text.split(u'\n'))
        for (const QString &piece : line.split(u','))
            if (!piece.simplified().isEmpty())
                pieces << piece.simplified();
    return pieces.join(thai ? QStringLiteral(" ") : QStringLiteral(", "));
}

} // namespace

AddressCheck AddressChecker::check(const PlaceData &data, const QString &address, int maxFits)
{
    const Parsed parsed = AddressParser::parse(data, address);
    AddressCheck check;
    check.language = parsed.thai ? Table::Thai : Table::English;
    if (parsed.mentions.isEmpty() && parsed.code.isEmpty()) {
        check.rest = restOf(address, parsed, {}, parsed.thai);
        return check;
    }

    const Scorer scorer(data, parsed);
    std::vector<Scored> scored;
    for (quint32 id = 0; id < data.places().size(); ++id) {
        if (data.place(id).rows == 0)
            continue;
        const Scored s = scorer.score(id);
        if (s.score > 0)
            scored.push_back(s);
    }
    const NameTable &names = data.names();
    std::sort(scored.begin(), scored.end(), [&](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        const PlaceData::Place &pa = data.place(a.place);
        const PlaceData::Place &pb = data.place(b.place);
        if ((pa.table == check.language) != (pb.table == check.language))
            return pa.table == check.language;
        const std::array<quint32, 4> ka{names.rank(pa.province), names.rank(pa.district), names.rank(pa.sub),
                                        names.rank(pa.code)};
        const std::array<quint32, 4> kb{names.rank(pb.province), names.rank(pb.district), names.rank(pb.sub),
                                        names.rank(pb.code)};
        return ka < kb;
    });

    QList<int> used;
    if (!scored.empty())
        readStated(data, parsed, scored.front(), check, used);
    else
        readStated(data, parsed, Scored{}, check, used);
    check.rest = restOf(address, parsed, used, parsed.thai);
    if (scored.empty()) {
        check.verdict = AddressCheck::Verdict::NoPlace;
        return check;
    }

    // The best places, each once as shown in the address's language: all that
    // score as the best, then those that score at least half as well.
    const int best = scored.front().score;
    QList<quint32> shown;
    QList<int> scores;
    for (const Scored &s : scored) {
        if (check.fits.size() >= maxFits || 2 * s.score < best)
            break;
        AddressCheck::Fit fit;
        fit.place = PlaceQuery::describe(data, s.place, check.language);
        if (shown.contains(fit.place.place))
            continue;
        shown.append(fit.place.place);
        for (int l = 0; l < kNameLevels; ++l)
            fit.agrees[size_t(l)] = s.mention[size_t(l)] >= 0;
        fit.agrees[size_t(Level::Code)] = s.codeAgrees;
        const QString line = AddressLine::format(fit.place);
        fit.line = check.rest.isEmpty() ? line : check.rest + (parsed.thai ? QStringLiteral(" ") : QStringLiteral(", ")) + line;
        check.fits.append(fit);
        scores.append(s.score);
    }

    if (!check.wrong().isEmpty())
        check.verdict = AddressCheck::Verdict::Mismatch;
    else if (!check.missing().isEmpty())
        check.verdict = AddressCheck::Verdict::Incomplete;
    else
        check.verdict = AddressCheck::Verdict::Agrees;
    // Parts that belong together need no second best: only the places that
    // fit as well as the best one stay.
    if (check.verdict != AddressCheck::Verdict::Mismatch) {
        const int bestScore = scored.front().score;
        QList<AddressCheck::Fit> kept;
        for (qsizetype i = 0; i < check.fits.size(); ++i)
            if (scores[i] == bestScore)
                kept.append(check.fits[i]);
        check.fits = kept;
    }
    return check;
}

} // namespace places
