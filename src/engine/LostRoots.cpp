/*
 * Matches table names missing from the database to table trees that no known root points to,
 * judging by the shape of their sampled rows. Each lone tree not in known is sampled once and
 * classed as postal-code rows, label rows or other. Then, for each missing name in turn, the
 * untaken fitting candidate with the most leaves is chosen, so no tree goes to two tables. Names
 * with no fitting tree are left out of the result.
 */
#include "engine/LostRoots.h"

#include "engine/BTreeReader.h"

#include <QList>

namespace engine {

namespace {

// A tree is taken for a table when this share of its sampled rows fits.
constexpr double kFits = 0.8;

enum class Shape { Other, PostalCodes, Labels };

bool textOrNull(const Field &f)
{
    return f.kind == Field::Text || f.kind == Field::Null;
}

bool isPostalCode(const Record &r)
{
    // A row fits only with exactly five fields, every one text or null.
    return r.size() == 5 && std::all_of(r.begin(), r.end(), textOrNull);
}

bool isLabel(const Record &r)
{
    // Label rows have four fields: a non-empty text, two text-or-null fields, then a number or
    // null.
    return r.size() == 4 && r[0].kind == Field::Text && !r[0].bytes.isEmpty() && textOrNull(r[1]) && textOrNull(r[2])
        && (r[3].kind == Field::Real || r[3].kind == Field::Integer || r[3].kind == Field::Null);
}

// Thai letters in UTF-8 start with E0 B8 or E0 B9.
bool holdsThai(const Record &r)
{
    // Checks every adjacent byte pair of every field; one such pair anywhere makes the whole row
    // count.
    for (const Field &f : r)
        for (qsizetype i = 0; i + 1 < f.bytes.size(); ++i)
            if (quint8(f.bytes[i]) == 0xe0 && (quint8(f.bytes[i + 1]) == 0xb8 || quint8(f.bytes[i + 1]) == 0xb9))
                return true;
    return false;
}

struct Candidate {
    quint32 root = 0;
    qint64 leaves = 0;
    Shape shape = Shape::Other;
    bool thai = false;
};

Candidate classify(BTreeReader &reader, quint32 root)
{
    const BTreeReader::TreeSample sample = reader.sampleTable(root, 5);
    Candidate c{root, sample.leaves, Shape::Other, false};
    // An empty sample leaves the shape Other, which fits no name, and avoids a division by zero
    // below.
    if (sample.rows.isEmpty())
        return c;
    // The fraction of sampled rows a test accepts: 4 rows fitting out of 5 gives 0.8, which just
    // reaches kFits.
    const auto share = [&](auto &&fits) {
        return double(std::count_if(sample.rows.begin(), sample.rows.end(), fits)) / double(sample.rows.size());
    };
    if (share(isPostalCode) >= kFits) {
        c.shape = Shape::PostalCodes;
        // More than half, strictly: a sample where exactly half the rows hold Thai counts as not
        // Thai.
        c.thai = share(holdsThai) > 0.5;
    } else if (share(isLabel) >= kFits) {
        c.shape = Shape::Labels;
    }
    return c;
}

// The format's name for a table and the shape its rows have.
bool fits(const QString &table, const Candidate &c)
{
    // Names compare without regard to case; any other name fits no candidate and stays unmatched.
    if (table.compare(QLatin1String("FormLabel"), Qt::CaseInsensitive) == 0)
        return c.shape == Shape::Labels;
    if (table.compare(QLatin1String("ZipCode"), Qt::CaseInsensitive) == 0)
        return c.shape == Shape::PostalCodes && c.thai;
    if (table.compare(QLatin1String("ZipCodeE"), Qt::CaseInsensitive) == 0)
        return c.shape == Shape::PostalCodes && !c.thai;
    return false;
}

} // namespace

QHash<QString, quint32> findLostRoots(BTreeReader &reader, const QStringList &missing, const QSet<quint32> &known)
{
    QHash<QString, quint32> roots;
    // When nothing is missing, no lone trees are read at all.
    if (missing.isEmpty())
        return roots;
    QList<Candidate> candidates;
    for (const quint32 top : reader.loneTableTrees())
        if (!known.contains(top))
            candidates << classify(reader, top);
    QSet<quint32> taken;
    for (const QString &table : missing) {
        const Candidate *best = nullptr;
        // Only a strictly larger leaf count replaces best, so a tie keeps the earlier candidate.
        for (const Candidate &c : std::as_const(candidates))
            if (!taken.contains(c.root) && fits(table, c) && (!best || c.leaves > best->leaves))
                best = &c;
        if (best) {
            roots.insert(table, best->root);
            taken.insert(best->root);
        }
    }
    return roots;
}

} // namespace engine
