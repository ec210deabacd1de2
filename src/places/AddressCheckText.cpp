/*
 * Turns an AddressCheck into one message for the user. A refused, agreeing or unknown address
 * gives a single label. Otherwise the message has one line for each wrong part, showing what was
 * stated and, where the part was known, the best fit's text, plus a line for the parts left out.
 * Every word is fetched by key through the given lookup.
 */
#include "places/AddressCheckText.h"

#include <QStringList>
#include <algorithm>

namespace places {

// kKeys holds kLevelCount entries indexed by Level, so each part has exactly one key, and the
// lookup's answer is returned unchanged.
QString AddressCheckText::partName(Level level, const WordLookup &word)
{
    static const char *const kKeys[kLevelCount] = {"FP041", "FP042", "FP043", "FP040"};
    return word(QString::fromLatin1(kKeys[int(level)]));
}

QString AddressCheckText::verdictText(const AddressCheck &check, const WordLookup &word)
{
    auto w = [&word](const char *key) { return word(QString::fromLatin1(key)); };
    if (check.refused)
        return w("FP052").arg(AddressChecker::kLongestAddress);
    // True when every stated part is empty. The Unknown verdict then picks one text for an address
    // in which nothing was read and another for one whose parts were read but matched no place.
    const bool nothingRead = std::all_of(check.stated.begin(), check.stated.end(), [](const QString &s) { return s.isEmpty(); });
    switch (check.verdict) {
    case AddressCheck::Verdict::Agrees:
        return w("FP030");
    case AddressCheck::Verdict::Unknown:
        return nothingRead ? w("FP036") : w("FP035");
    case AddressCheck::Verdict::Corrected:
    case AddressCheck::Verdict::Choose:
        break;
    }
    QStringList lines;
    const QList<Level> wrong = check.wrong();
    QStringList missing;
    for (const Level level : check.missing())
        missing << partName(level, word);
    // Choose opens with a heading line. A Corrected check with nothing wrong can only be missing
    // parts, so it ends right away with one line listing them.
    if (check.verdict == AddressCheck::Verdict::Choose)
        lines << w("FP051");
    else if (wrong.isEmpty())
        return w("FP031").arg(missing.join(QStringLiteral(", ")));
    if (!wrong.isEmpty())
        lines << w("FP032");
    // This line is reached only for Corrected or Choose, which check() sets after it has added the
    // first fit, so fits.front() exists.
    const PlaceHit &best = check.fits.front().place;
    for (const Level level : wrong) {
        const QString stated = check.stated[size_t(level)];
        if (check.unknown[size_t(level)])
            lines << w("FP034").arg(partName(level, word), stated);
        else if (check.guessed[size_t(level)])
            lines << w("FP055").arg(partName(level, word), stated, best.text(level));
        else
            lines << w("FP033").arg(partName(level, word), stated, best.text(level));
    }
    // For Corrected, the missing parts come last; a Choose message does not list them.
    if (!missing.isEmpty() && check.verdict == AddressCheck::Verdict::Corrected)
        lines << w("FP056").arg(missing.join(QStringLiteral(", ")));
    // Example: Corrected with a wrong district and a missing code gives three lines: the heading,
    // the district's stated name beside the fit's name, and the missing code.
    return lines.join(u'\n');
}

} // namespace places
