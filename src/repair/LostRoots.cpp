/*
 * Recovers the root pages of the format's FormLabel, ZipCode and ZipCodeE tables by the shape of
 * their sampled rows. Only table trees that no other tree leads to, and that `known` does not
 * already name, are classified, each into postal-code, label or other. Among the trees of a shape,
 * the one with more leaves wins. The two postal tables are told apart by Thai bytes in their rows,
 * or else by root order and the known root of the other table.
 */
#include "repair/LostRoots.h"

#include "filestorage/BTreeReader.h"

#include <QList>
#include <QSet>

#include <algorithm>

namespace engine {

namespace {

// A tree is taken for a table when this share of its sampled rows fits.
constexpr double kFits = 0.8;

// What `classify` makes of a tree; Other trees are never offered to any table.
enum class Shape { Other, PostalCodes, Labels };

bool textOrNull(const Field &f)
{
    return f.kind == Field::Text || f.kind == Field::Null;
}

bool isPostalCode(const Record &r)
{
    return r.size() == 5 && std::all_of(r.begin(), r.end(), textOrNull);
}

bool isLabel(const Record &r)
{
    return r.size() == 4 && r[0].kind == Field::Text && !r[0].bytes.isEmpty() && textOrNull(r[1]) && textOrNull(r[2])
        && (r[3].kind == Field::Real || r[3].kind == Field::Integer || r[3].kind == Field::Null);
}

// Thai letters in UTF-8 start with E0 B8 or E0 B9.
bool holdsThai(const Record &r)
{
    for (const Field &f : r)
        for (qsizetype i = 0; i + 1 < f.bytes.size(); ++i)
            if (quint8(f.bytes[i]) == 0xe0 && (quint8(f.bytes[i + 1]) == 0xb8 || quint8(f.bytes[i + 1]) == 0xb9))
                return true;
    return false;
}

// `leaves` comes from the sample and stands for the tree's size when trees are compared.
struct Candidate {
    quint32 root = 0;
    qint64 leaves = 0;
    Shape shape = Shape::Other;
    bool thai = false;
};

Candidate classify(BTreeReader &reader, quint32 root)
{
    // One field more than the format has: a record of some other table shows it.
    const BTreeReader::TreeSample sample = reader.sampleTable(root, 6);
    Candidate c{root, sample.leaves, Shape::Other, false};
    if (sample.rows.isEmpty())
        return c;
    // Fraction of the sampled rows that pass `fits`; rows is non-empty here, so there is no
    // division by zero.
    const auto share = [&](auto &&fits) {
        return double(std::count_if(sample.rows.begin(), sample.rows.end(), fits)) / double(sample.rows.size());
    };
    if (share(isPostalCode) >= kFits) {
        c.shape = Shape::PostalCodes;
        // Thai needs a strict majority: with 4 sampled rows, 2 holding Thai give 0.5 and the tree
        // counts as English.
        c.thai = share(holdsThai) > 0.5;
    } else if (share(isLabel) >= kFits) {
        c.shape = Shape::Labels;
    }
    return c;
}

bool isTable(const QString &name, const char *table)
{
    return name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0;
}

// The larger of two trees; the first when they are alike.
const Candidate *larger(const Candidate *a, const Candidate *b)
{
    // With `a` null it returns `b`, which may also be null; an equal leaf count keeps `a`, so the
    // earlier tree in the list wins ties.
    return !a || (b && b->leaves > a->leaves) ? b : a;
}

} // namespace

QHash<QString, quint32> findLostRoots(BTreeReader &reader, const QStringList &missing, const QHash<QString, quint32> &known)
{
    QHash<QString, quint32> roots;
    if (missing.isEmpty())
        return roots;
    // A tree the schema still names is never handed to another table.
    QSet<quint32> knownRoots;
    // A zero root means the schema does not name that table.
    quint32 knownThai = 0, knownEnglish = 0;
    for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
        knownRoots.insert(it.value());
        if (isTable(it.key(), "ZipCode"))
            knownThai = it.value();
        else if (isTable(it.key(), "ZipCodeE"))
            knownEnglish = it.value();
    }
    QList<Candidate> postal, labels;
    for (const quint32 top : reader.loneTableTrees()) {
        if (knownRoots.contains(top))
            continue;
        const Candidate c = classify(reader, top);
        if (c.shape == Shape::PostalCodes)
            postal << c;
        else if (c.shape == Shape::Labels)
            labels << c;
    }
    const auto lost = [&](const char *table) {
        return std::any_of(missing.begin(), missing.end(), [table](const QString &m) { return isTable(m, table); });
    };

    if (lost("FormLabel")) {
        const Candidate *best = nullptr;
        for (const Candidate &c : std::as_const(labels))
            best = larger(best, &c);
        if (best)
            roots.insert(QStringLiteral("FormLabel"), best->root);
    }
    // The program makes ZipCode's tree before ZipCodeE's (a root never moves):
    // where their rows do not tell Thai from English, the order does.
    if (lost("ZipCode") && lost("ZipCodeE")) {
        const Candidate *first = nullptr, *second = nullptr;
        for (const Candidate &c : std::as_const(postal)) {
            // Keeps the two largest postal trees; a tree equal in size to `first` becomes or
            // competes for `second`.
            if (!first || c.leaves > first->leaves) {
                second = first;
                first = &c;
            } else {
                second = larger(second, &c);
            }
        }
        if (first && second) {
            const bool byLanguage = first->thai != second->thai;
            // With equal Thai flags, the lower root is ZipCode: roots 40 and 12, both English,
            // give ZipCode 12 and ZipCodeE 40.
            const Candidate *thai = byLanguage ? (first->thai ? first : second) : (first->root < second->root ? first : second);
            roots.insert(QStringLiteral("ZipCode"), thai->root);
            roots.insert(QStringLiteral("ZipCodeE"), (thai == first ? second : first)->root);
        } else if (first) {
            // With only one postal tree, its language alone picks the table; the other stays
            // missing.
            roots.insert(first->thai ? QStringLiteral("ZipCode") : QStringLiteral("ZipCodeE"), first->root);
        }
    } else if (lost("ZipCode") || lost("ZipCodeE")) {
        const bool wantThai = lost("ZipCode");
        const Candidate *best = nullptr;
        for (const Candidate &c : std::as_const(postal)) {
            // On the right side of the other table's tree.
            if ((wantThai && knownEnglish && c.root > knownEnglish) || (!wantThai && knownThai && c.root < knownThai))
                continue;
            // A tree in the wanted language beats one that is not, whatever their sizes; between
            // trees with the same flag, more leaves win. For ZipCode, a Thai tree with 3 leaves
            // replaces an English one with 9.
            if (!best || (c.thai == wantThai && best->thai != wantThai)
                || (c.thai == best->thai && c.leaves > best->leaves))
                best = &c;
        }
        if (best)
            roots.insert(wantThai ? QStringLiteral("ZipCode") : QStringLiteral("ZipCodeE"), best->root);
    }
    return roots;
}

} // namespace engine
