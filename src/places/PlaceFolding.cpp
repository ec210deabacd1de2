#include "places/PlaceFolding.h"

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

// The characters that take part in comparing, with their origin: lower-case
// letters, ASCII digits and Thai letters and vowels.
void normalise(QStringView text, std::u16string &chars, std::vector<int> &origin)
{
    chars.reserve(size_t(text.size()));
    origin.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char16_t out = 0;
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                out = char16_t(c + 32);
            else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                out = c;
        } else if (c >= 0x0E50 && c <= 0x0E59) {
            out = char16_t(u'0' + (c - 0x0E50));
        } else if (c >= 0x0E00 && c <= 0x0E7F) {
            if (c == 0x0E4D && i + 1 < text.size() && text[i + 1].unicode() == 0x0E32) {
                out = 0x0E33; // nikhahit + sara aa, as typed on some keyboards: sara am
                chars.push_back(out);
                origin.push_back(int(i));
                ++i;
                continue;
            }
            const bool sign = (c >= 0x0E47 && c <= 0x0E4C) || c == 0x0E4E || c == 0x0E2F;
            if (!sign)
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

template <bool withOrigin>
void foldInto(QStringView text, QString &result, std::vector<int> *resultOrigin)
{
    std::u16string s;
    std::vector<int> origin;
    normalise(text, s, origin);
    result.reserve(qsizetype(s.size()));
    const size_t n = s.size();
    auto at = [&s, n](size_t i) -> char16_t { return i < n ? s[i] : char16_t(0); };
    char16_t last = 0;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        const size_t from = i;
        if (isLatinLetter(c)) {
            const char16_t next = at(i + 1);
            if ((c == u'p' || c == u't' || c == u'k') && next == u'h') {
                ++i;
            } else if (c == u'c') {
                c = u'j';
                if (next == u'h')
                    ++i;
            } else if (c == u'v') {
                c = u'w';
            } else if ((c == u'u' && next == u'e') || (c == u'e' && next == u'u')) {
                c = u'u';
                ++i;
            } else if (c == u's' && next == u'r' && at(i + 2) == u'i') {
                s[i + 1] = u's'; // the r drops out; the s it leaves is folded into this one below
            } else if (c == u'o' && next == u'r' && at(i + 2) == u'n' && !isLatinVowel(at(i + 3))) {
                s[i + 1] = u'o';
            }
            if (c == last)
                continue; // a doubled letter is one
        }
        last = isLatinLetter(c) ? c : char16_t(0);
        result.append(QChar(c));
        if constexpr (withOrigin)
            resultOrigin->push_back(origin[from]);
    }
}

} // namespace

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

std::pair<int, int> PlaceFolding::sourceSpan(const Folded &folded, QStringView source, int from, int length)
{
    const int n = int(folded.origin.size());
    if (from < 0 || length <= 0 || from >= n)
        return {0, 0};
    const int start = folded.origin[size_t(from)];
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
