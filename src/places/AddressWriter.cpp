/*
 * Rewrites an address for the place it was read as by collecting edits (range replacements, and
 * insertions where start equals end) and applying them from the end of the text backwards.
 * corrected rewrites mentions that disagree or were guesses, inserts missing parts beside their
 * nearest written neighbours using partText in the parsed style, and replaces or adds the code.
 * withLine instead cuts out the span that placeRange finds for the place's parts and puts the
 * formatted address line there. It trims separators on both sides so none are doubled.
 */
#include "places/AddressWriter.h"

#include "places/AddressLine.h"
#include "places/PlaceFolding.h"

#include <QList>
#include <algorithm>

namespace places {

namespace {

struct Edit {
    int start, end; // replaced range; start == end for an insertion
    // Ties among edits at one start: the sort applies higher orders first, so later lower-level
    // insertions push them right and the text reads sub-district, district, province, code (order
    // 3).
    int order;      // of insertions at one place: by level
    QString text;
};

QString thaiDigits(const QString &digits)
{
    // Each ASCII digit becomes the Thai digit U+0E50 plus its value, so '7' becomes U+0E57; any
    // other character is kept.
    QString out = digits;
    for (QChar &c : out)
        if (c >= u'0' && c <= u'9')
            c = QChar(0x0E50 + (c.unicode() - u'0'));
    return out;
}

bool writtenInThaiDigits(QStringView text)
{
    // One Thai digit is enough, so a code written with mixed digits is rewritten wholly in Thai
    // digits.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0E50 && c.unicode() <= 0x0E59; });
}

// A part as the address would write it, with its administrative word.
QString partText(Level level, const PlaceHit &place, const AddressParser::Style &style, Table language)
{
    const QString name = place.text(level);
    const bool bangkok = AddressLine::isBangkok(place.province);
    if (level == Level::Code)
        return language == Table::Thai && style.thaiDigits ? thaiDigits(name) : name;
    // Without administrative words in the address, a Thai part is the bare name; with both styles
    // seen, the full word wins over the short one.
    if (language == Table::Thai) {
        if (!style.thaiWords && !style.thaiShortWords)
            return name;
        static const char16_t *const kFull[] = {u"ตำบล", u"อำเภอ", u"จังหวัด"};
        static const char16_t *const kShort[] = {u"ต.", u"อ.", u"จ."};
        static const char16_t *const kBangkok[] = {u"แขวง", u"เขต", u""};
        // Bangkok takes แขวง/เขต whatever the style, and its province has no word at all;
        // int(level) is 0 to 2 here because Code has already returned.
        const char16_t *word = bangkok ? kBangkok[int(level)]
                                       : (style.thaiWords ? kFull[int(level)] : kShort[int(level)]);
        return QString::fromUtf16(word) + name;
    }
    if (style.latinWordsBefore) {
        static const char *const kWords[] = {"Tambon ", "Amphoe ", ""};
        static const char *const kBangkok[] = {"Khwaeng ", "Khet ", ""};
        return QString::fromLatin1(bangkok ? kBangkok[int(level)] : kWords[int(level)]) + name;
    }
    // Words after the name are used only when no words before were seen; the province gets "
    // Province" even in Bangkok.
    if (style.latinWordsAfter) {
        static const char *const kWords[] = {" Sub-district", " District", " Province"};
        return name + QString::fromLatin1(kWords[int(level)]);
    }
    return name;
}

// The range of the address that the place's parts take.
std::pair<int, int> placeRange(const AddressParser::Parsed &parsed, const AddressReading &reading)
{
    // start keeps the smallest start and end the largest end over the chosen mentions and the
    // code; both stay -1 when none was written.
    int start = -1, end = -1;
    auto take = [&](int s, int e) {
        start = start < 0 ? s : std::min(start, s);
        end = std::max(end, e);
    };
    for (const int m : reading.mention)
        if (m >= 0)
            take(parsed.mentions[m].start, parsed.mentions[m].end);
    if (parsed.codeStart >= 0)
        take(parsed.codeStart, parsed.codeEnd);
    return {start, end};
}

bool isTrim(QChar c)
{
    return c == u' ' || c == u'\t' || c == u',' || c == u';';
}

} // namespace

QString AddressWriter::corrected(const QString &address, const AddressParser::Parsed &parsed,
                                 const AddressReading &reading, const std::array<PlaceHit, kTableCount> &place,
                                 Table language)
{
    const PlaceHit &own = place[size_t(language)];
    QList<Edit> edits;
    // Thai parts are joined with a blank; English ones with ", " only when the address itself used
    // commas.
    const QString separator = language == Table::Thai ? QStringLiteral(" ")
                                                      : (parsed.style.commas ? QStringLiteral(", ") : QStringLiteral(" "));

    // Where each part stands, to put a missing one beside its neighbours.
    std::array<std::pair<int, int>, kLevelCount> at;
    // A missing part keeps (-1, -1), so only parts actually written serve as anchors for
    // insertions.
    at.fill({-1, -1});
    for (int l = 0; l < 3; ++l)
        if (reading.mention[size_t(l)] >= 0) {
            const auto &m = parsed.mentions[reading.mention[size_t(l)]];
            at[size_t(l)] = {m.start, m.end};
        }
    if (parsed.codeStart >= 0)
        at[size_t(Level::Code)] = {parsed.codeStart, parsed.codeEnd};

    for (int l = 0; l < 3; ++l) {
        const int m = reading.mention[size_t(l)];
        if (m >= 0) {
            const AddressParser::Mention &mention = parsed.mentions[m];
            // A mention that agrees is left alone unless it was a guess, which is rewritten even
            // when it agrees.
            if (reading.agrees[size_t(l)] && !mention.guess)
                continue;
            // Put right where it stands, in the script it was written in.
            const Table script = PlaceFolding::isThai(mention.name) ? Table::Thai : Table::English;
            // Only nameStart..nameEnd is replaced, so any administrative word beside the name
            // stays as written.
            edits.append({mention.nameStart, mention.nameEnd, l, place[size_t(script)].text(Level(l))});
            continue;
        }
        if (Level(l) == Level::SubDistrict && own.districtOnly)
            continue;
        const QString part = partText(Level(l), own, parsed.style, language);
        // A missing part goes after the nearest lower written part; only when there is none,
        // before the nearest higher one. Example: sub-district missing, district at 10..20 gives
        // "part + separator" inserted at 10.
        int after = -1;
        for (int s = l - 1; s >= 0 && after < 0; --s)
            after = at[size_t(s)].second;
        int before = -1;
        for (int s = l + 1; s < kLevelCount && before < 0 && after < 0; ++s)
            before = at[size_t(s)].first;
        if (after >= 0)
            edits.append({after, after, l, separator + part});
        else if (before >= 0)
            edits.append({before, before, l, part + separator});
        else
            edits.append({int(address.size()), int(address.size()), l, separator + part});
    }
    const QString code = own.zipCode;
    // A written but wrong code is replaced in place, keeping its digit style.
    if (parsed.codeStart >= 0 && !reading.codeAgrees) {
        const QStringView written = QStringView(address).mid(parsed.codeStart, parsed.codeEnd - parsed.codeStart);
        edits.append({parsed.codeStart, parsed.codeEnd, 3, writtenInThaiDigits(written) ? thaiDigits(code) : code});
    } else if (parsed.codeStart < 0) {
        // Without a code, it goes after the province, else the district, else the sub-district,
        // else at the end of the text.
        int after = -1;
        for (int s = 2; s >= 0 && after < 0; --s)
            after = at[size_t(s)].second;
        if (after < 0)
            after = int(address.size());
        edits.append({after, after, 3, QStringLiteral(" ") + partText(Level::Code, own, parsed.style, language)});
    }

    // From the end, so the earlier positions stay; insertions at one place in level order.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        return a.start != b.start ? a.start > b.start : a.order > b.order;
    });
    QString out = address;
    for (const Edit &e : edits)
        out.replace(e.start, e.end - e.start, e.text);
    // Trimming drops a separator inserted at either end of the text.
    return out.trimmed();
}

QString AddressWriter::withLine(const QString &address, const AddressParser::Parsed &parsed,
                                const AddressReading &reading, const PlaceHit &place)
{
    const QString line = AddressLine::format(place);
    auto [start, end] = placeRange(parsed, reading);
    // When no part of the place was written, the line is appended at the end.
    if (start < 0)
        start = end = int(address.size());
    QString before = address.left(start);
    QString after = address.mid(end);
    // Blanks, tabs, commas and semicolons next to the cut are removed so the joins below add
    // exactly one separator.
    while (!before.isEmpty() && isTrim(before.back()))
        before.chop(1);
    while (!after.isEmpty() && isTrim(after.front()))
        after.remove(0, 1);
    QString out = before;
    // No separator after a line break, so the line starts its own line.
    if (!before.isEmpty() && !before.endsWith(u'\n'))
        out += place.table == Table::English ? QStringLiteral(", ") : QStringLiteral(" ");
    out += line;
    // A following line break is kept as is; other text is joined with one blank.
    if (!after.isEmpty())
        out += after.startsWith(u'\n') ? after : u' ' + after;
    return out.trimmed();
}

} // namespace places
