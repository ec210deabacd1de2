/*
 * Folds place names into comparable keys. normalise keeps lower-case Latin letters, ASCII digits
 * and Thai letters, and records the source index of each kept character. foldInto then replaces
 * Latin spellings from the shipped variant table, longest match first, and collapses doubled Latin
 * letters; it produces either a bare key or a fold with origins, which sourceSpan maps back to the
 * source. plain keeps the normalised spelling with Thai marks, and loose further merges
 * sound-alike Thai consonants.
 */
#include "places/PlaceFolding.h"

#include <QFile>
#include <array>

namespace places {

namespace {

bool isLatinVowel(char16_t c)
{
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
}

bool isLatinLetter(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

bool isThaiSign(char16_t c)
{
    return (c >= 0x0E47 && c <= 0x0E4C) || c == 0x0E4E || c == 0x0E2F;
}

// The characters that take part in comparing, with their origin: lower-case
// letters, ASCII digits and Thai letters and vowels (and, with `marks`, the
// Thai tone marks and signs).
void normalise(QStringView text, std::u16string &chars, std::vector<int> &origin, bool marks = false)
{
    chars.reserve(size_t(text.size()));
    origin.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char16_t out = 0;
        // ASCII upper case is lowered by adding 32; spaces, punctuation and other ASCII characters
        // are dropped.
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                out = char16_t(c + 32);
            else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                out = c;
        } else if (c >= 0x0E50 && c <= 0x0E59) {
            // The ten code points from 0x0E50 become ASCII digits, so a code typed either way
            // folds the same.
            out = char16_t(u'0' + (c - 0x0E50));
        } else if (c >= 0x0E00 && c <= 0x0E7F) {
            if (c == 0x0E4D && i + 1 < text.size() && text[i + 1].unicode() == 0x0E32) {
                out = 0x0E33; // nikhahit + sara aa, as typed on some keyboards: sara am
                chars.push_back(out);
                origin.push_back(int(i));
                ++i;
                continue;
            }
            if (!isThaiSign(c) || (marks && c != 0x0E2F))
                out = c;
        } else if (QChar(c).isLetter()) {
            out = QChar(c).toCaseFolded().unicode();
        }
        if (out) {
            chars.push_back(out);
            origin.push_back(int(i));
        }
    }
}

QList<PlaceFolding::Variant> readShippedVariants()
{
    QFile file(QStringLiteral(":/places/place_variants.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return PlaceFolding::variantsFromTsv(file.readAll());
}

// The variants by their first letter, longest first.
struct VariantTable {
    // Variants are indexed 0 to 25 by their first letter minus 'a'; the entries point into the
    // list from variants().
    std::array<std::vector<const PlaceFolding::Variant *>, 26> byFirst;

    explicit VariantTable(const QList<PlaceFolding::Variant> &variants)
    {
        for (const PlaceFolding::Variant &v : variants) {
            const char16_t first = v.from.front().unicode();
            if (isLatinLetter(first))
                byFirst[size_t(first - u'a')].push_back(&v);
        }
        // Sorting longest first makes at() return the longest match; the stable sort keeps file
        // order among variants of equal length.
        for (auto &list : byFirst)
            std::stable_sort(list.begin(), list.end(), [](const auto *a, const auto *b) {
                return a->from.size() > b->from.size();
            });
    }

    const PlaceFolding::Variant *at(const std::u16string &s, size_t i) const
    {
        for (const PlaceFolding::Variant *v : byFirst[size_t(s[i] - u'a')]) {
            const size_t n = size_t(v->from.size());
            if (i + n > s.size() || s.compare(i, n, reinterpret_cast<const char16_t *>(v->from.utf16()), n) != 0)
                continue;
            // An End variant applies only where the character at i is a vowel or follows one, and
            // no vowel comes right after the match. A hypothetical End variant for "ng" would
            // apply in "lang" but not in "langa".
            if (v->where == PlaceFolding::Variant::Where::End) {
                const bool afterVowel = isLatinVowel(s[i]) || (i > 0 && isLatinVowel(s[i - 1]));
                const bool beforeVowel = i + n < s.size() && isLatinVowel(s[i + n]);
                if (!afterVowel || beforeVowel)
                    continue;
            }
            return v;
        }
        return nullptr;
    }
};

const VariantTable &variantTable()
{
    static const VariantTable table(PlaceFolding::variants());
    return table;
}

template <bool withOrigin>
void foldInto(QStringView text, QString &result, std::vector<int> *resultOrigin)
{
    // Kept between calls on this thread: most texts folded are short.
    thread_local std::u16string s;
    thread_local std::vector<int> origin;
    s.clear();
    origin.clear();
    normalise(text, s, origin);
    thread_local std::u16string out;
    out.clear();
    const VariantTable &variants = variantTable();
    char16_t last = 0;
    auto put = [&](char16_t c, size_t from) {
        // last is reset by any non-Latin character, so "nn" folds to "n" while "n1n" keeps both;
        // the check also spans a variant's output and the next letter.
        if (isLatinLetter(c) && c == last)
            return; // a doubled letter is one
        last = isLatinLetter(c) ? c : char16_t(0);
        out.push_back(c);
        // Every character of a variant's replacement takes the origin of the variant's first
        // source character.
        if constexpr (withOrigin)
            resultOrigin->push_back(origin[from]);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (isLatinLetter(c)) {
            if (const PlaceFolding::Variant *v = variants.at(s, i)) {
                for (const QChar out : v->to)
                    put(out.unicode(), i);
                // Skips the rest of the matched text; an empty replacement ("-" in the file)
                // deletes the match.
                i += size_t(v->from.size()) - 1;
                continue;
            }
        }
        put(c, i);
    }
    result = QString(reinterpret_cast<const QChar *>(out.data()), qsizetype(out.size()));
}

// Each listed letter is replaced by one representative, so the members of a group compare equal in
// loose keys.
char16_t soundAlike(char16_t c)
{
    switch (c) {
    case 0x0E43: return 0x0E44; // ใ ไ
    case 0x0E0D: return 0x0E22; // ญ ย
    case 0x0E25:                // ล ร
    case 0x0E2C: return 0x0E23; // ฬ ร
    case 0x0E13: return 0x0E19; // ณ น
    case 0x0E28:                // ศ ส
    case 0x0E29: return 0x0E2A; // ษ ส
    case 0x0E0E: return 0x0E14; // ฎ ด
    case 0x0E0F: return 0x0E15; // ฏ ต
    case 0x0E10:                // ฐ ท
    case 0x0E11:                // ฑ ท
    case 0x0E12:                // ฒ ท
    case 0x0E18: return 0x0E17; // ธ ท
    case 0x0E20: return 0x0E1E; // ภ พ
    case 0x0E06:                // ฆ ค
    case 0x0E05: return 0x0E04; // ฅ ค
    case 0x0E03: return 0x0E02; // ฃ ข
    case 0x0E0C: return 0x0E0A; // ฌ ช
    default: return c;
    }
}

bool isThaiConsonant(char16_t c)
{
    return c >= 0x0E01 && c <= 0x0E2E;
}

// The sound of a consonant that ends a syllable: four classes.
char16_t finalClass(char16_t c)
{
    switch (c) {
    case 0x0E01: case 0x0E02: case 0x0E04: return 0x0E01;                 // ก ข ค
    case 0x0E1A: case 0x0E1B: case 0x0E1E: case 0x0E1F: return 0x0E1A;   // บ ป พ ฟ
    case 0x0E19: case 0x0E23: return 0x0E19;                              // น ร (ล ณ ฬ)
    case 0x0E14: case 0x0E15: case 0x0E17: case 0x0E16: case 0x0E08:
    case 0x0E0A: case 0x0E0B: case 0x0E2A: return 0x0E14;                 // ด ต ท ถ จ ช ซ ส
    default: return c;
    }
}

} // namespace

const QList<PlaceFolding::Variant> &PlaceFolding::variants()
{
    // Read once on first use. An unreadable resource leaves the list empty, and folding then only
    // normalises and collapses doubled letters.
    static const QList<Variant> shipped = readShippedVariants();
    return shipped;
}

QList<PlaceFolding::Variant> PlaceFolding::variantsFromTsv(const QByteArray &utf8)
{
    QList<Variant> variants;
    const QStringList lines = QString::fromUtf8(utf8).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(u'#'))
            continue;
        const QStringList cells = lines.at(i).split(u'\t');
        if (cells.size() < 3)
            continue;
        Variant v;
        v.from = cells.at(0).trimmed().toLower();
        v.to = cells.at(1).trimmed().toLower();
        if (v.to == u"-")
            v.to.clear();
        const QString where = cells.at(2).trimmed();
        if (v.from.isEmpty() || !isLatinLetter(v.from.front().unicode()))
            continue;
        if (where == u"end")
            v.where = Variant::Where::End;
        else if (where != u"anywhere")
            continue;
        variants.append(v);
    }
    return variants;
}

QString PlaceFolding::key(QStringView text)
{
    QString out;
    foldInto<false>(text, out, nullptr);
    return out;
}

PlaceFolding::Folded PlaceFolding::fold(QStringView text)
{
    Folded f;
    foldInto<true>(text, f.text, &f.origin);
    return f;
}

QString PlaceFolding::plain(QStringView text)
{
    // Applies no variants and no doubled-letter collapse, and keeps Thai marks, so plain differs
    // where two spellings fold to the same key.
    std::u16string s;
    std::vector<int> origin;
    normalise(text, s, origin, true);
    return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
}

QString PlaceFolding::loose(QStringView key)
{
    // The output has the key's length, so positions in a loose key line up with the key and its
    // origins.
    QString out(key.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = soundAlike(key[i].unicode());
        // A Thai consonant closes a syllable when it is not first, is last or is followed by
        // another Thai consonant, and is not preceded by one of five excluded code points. In a
        // key of three consonants, positions 1 and 2 close and position 0 does not.
        const bool closes = i > 0 && (i + 1 == key.size() || isThaiConsonant(key[i + 1].unicode()))
                            && isThaiConsonant(c) && key[i - 1].unicode() != 0x0E40 && key[i - 1].unicode() != 0x0E41
                            && key[i - 1].unicode() != 0x0E42 && key[i - 1].unicode() != 0x0E43
                            && key[i - 1].unicode() != 0x0E44;
        out[i] = QChar(closes ? finalClass(c) : c);
    }
    return out;
}

std::pair<int, int> PlaceFolding::sourceSpan(const Folded &folded, QStringView source, int from, int length)
{
    const int n = int(folded.origin.size());
    if (from < 0 || length <= 0 || from >= n)
        return {0, 0};
    const int start = folded.origin[size_t(from)];
    // The span ends where the next folded character came from, or at the source end, and then
    // drops trailing characters that are neither letter, number nor mark. If folded index 3 came
    // from source 4, index 5 from source 9, and source 8 is a space, then from 3 with length 2
    // gives (4, 4).
    int end = from + length < n ? folded.origin[size_t(from + length)] : int(source.size());
    auto ignorable = [](QChar c) { return !c.isLetterOrNumber() && !c.isMark(); };
    while (end > start && ignorable(source[end - 1]))
        --end;
    return {start, end - start};
}

bool PlaceFolding::isThai(QStringView text)
{
    for (const QChar c : text)
        if (isThaiChar(c))
            return true;
    return false;
}

bool PlaceFolding::isDigits(QStringView folded)
{
    if (folded.isEmpty())
        return false;
    for (const QChar c : folded)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace places
