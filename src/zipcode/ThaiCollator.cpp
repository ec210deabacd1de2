/*
 * Builds a byte key for a text at four levels, then compares two texts by comparing their keys
 * byte by byte. Levels gathers weights into three arrays as sortKey walks the text; marks go only
 * to the second level. sortKey joins the three arrays with a two-byte zero between each, then
 * appends every code unit as a fourth level. compare builds both keys anew on each call.
 */
#include "zipcode/ThaiCollator.h"

#include <QChar>

namespace {

bool isThaiConsonant(char16_t c) { return c >= 0x0E01 && c <= 0x0E2E; }
bool isLeadingVowel(char16_t c) { return c >= 0x0E40 && c <= 0x0E44; }
// Maitaikhu, the four tone marks, thanthakhat, nikhahit and yamakkan.
bool isThaiMark(char16_t c) { return c >= 0x0E47 && c <= 0x0E4E; }
bool isThaiDigit(char16_t c) { return c >= 0x0E50 && c <= 0x0E59; }

// High byte first, so that comparing two keys byte by byte orders two weights as numbers: 0x0E01
// is written as 0x0E then 0x01.
void appendWeight(QByteArray &key, quint16 weight)
{
    key.append(char(weight >> 8));
    key.append(char(weight & 0xFF));
}

// Weights never reach 0, so the two zero bytes between levels make a shorter
// text sort before a longer one that starts with it.
constexpr quint16 kCommon = 1;

struct Levels {
    QByteArray primary, secondary, tertiary;

    // A Thai letter weighs its own code point. A Thai digit weighs as the ASCII digit (0x0E55
    // weighs as '5') with tertiary 2, so it follows that ASCII digit. Other non-Thai text weighs
    // its case-folded form, with tertiary 2 when folding changed it, so 'A' follows 'a' only at
    // the third level.
    void letter(char16_t c)
    {
        quint16 primaryWeight = c;
        quint16 tertiaryWeight = kCommon;
        if (isThaiDigit(c)) {
            primaryWeight = u'0' + (c - 0x0E50);
            tertiaryWeight = kCommon + 1;
        } else if (c < 0x0E00 || c > 0x0E7F) {
            const QChar folded = QChar(c).toCaseFolded();
            primaryWeight = folded.unicode();
            if (folded.unicode() != c)
                tertiaryWeight = kCommon + 1;
        }
        // A zero weight is raised to 1, so no letter's weight equals the zero pair between levels.
        appendWeight(primary, primaryWeight == 0 ? 1 : primaryWeight);
        appendWeight(secondary, kCommon);
        appendWeight(tertiary, tertiaryWeight);
    }

    // A mark weighs 2 plus its offset from 0x0E47, above a letter's plain secondary weight of 1.
    // Marks order among themselves by code point and add nothing to the first or third level.
    void mark(char16_t c) { appendWeight(secondary, quint16(kCommon + 1 + (c - 0x0E47))); }
};

} // namespace

QByteArray ThaiCollator::sortKey(QStringView text)
{
    Levels levels;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (isThaiMark(c)) {
            levels.mark(c);
        } else if (isLeadingVowel(c) && i + 1 < n && isThaiConsonant(text[i + 1].unicode())) {
            // Written before the consonant, spoken (and filed) after it.
            levels.letter(text[i + 1].unicode());
            // The pair is weighed consonant first, then vowel; ++i keeps the consonant from being
            // weighed a second time.
            levels.letter(c);
            ++i;
        } else {
            levels.letter(c);
        }
    }

    QByteArray key;
    key.reserve(int(levels.primary.size() * 3 + n * 2 + 6));
    key += levels.primary;
    appendWeight(key, 0);
    key += levels.secondary;
    appendWeight(key, 0);
    key += levels.tertiary;
    appendWeight(key, 0);
    // The fourth level is the raw code units, so texts that differ only in what levels 1 to 3
    // ignore still get an order.
    for (const QChar ch : text)
        appendWeight(key, ch.unicode());
    return key;
}

int ThaiCollator::compare(QStringView a, QStringView b)
{
    const QByteArray ka = sortKey(a);
    const QByteArray kb = sortKey(b);
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
}
