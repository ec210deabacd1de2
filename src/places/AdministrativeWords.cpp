/*
 * Finds the administrative words of Thai and English addresses in text and strips them from search
 * queries. all holds the fixed list; at tests one position: it needs a word boundary before it,
 * filters the entries by folded first letter, and then matches Thai words as exact prefixes and
 * Latin words through latinWordAt. strip calls at again and again, first from the front of the
 * query and then from the back, where it only drops English words marked afterName.
 */
#include "places/AdministrativeWords.h"

#include <vector>

namespace places {

namespace {

bool isThaiLetter(QChar c)
{
    // Thai consonants, vowels and tone marks; Thai digits (from U+0E50) fall outside.
    return c.unicode() >= 0x0E01 && c.unicode() <= 0x0E4E;
}

// A Latin word at `pos` equal to `word` ignoring case, a blank or hyphen of
// the text standing for one of the word; returns its length in `text` or 0.
qsizetype latinWordAt(QStringView text, qsizetype pos, QStringView word)
{
    qsizetype i = pos;
    for (const QChar w : word) {
        if (i >= text.size())
            return 0;
        const QChar c = text[i];
        // A blank or hyphen in the word matches either one in the text, so "Sub-district" matches
        // "sub district"; "Subdistrict" has its own entry.
        const bool separator = w == u'-' || w == u' ';
        if (separator ? (c != u'-' && c != u' ') : c.toCaseFolded() != w.toCaseFolded())
            return 0;
        ++i;
    }
    // A letter right after the match rejects it, so "Khet" does not match inside "Khetsiri".
    if (i < text.size() && text[i].isLetter())
        return 0;
    return i - pos;
}

} // namespace

const QList<AdministrativeWords::Word> &AdministrativeWords::all()
{
    // at returns the first entry in this order that matches.
    static const QList<Word> words = {
        {QStringLiteral("กิ่งอำเภอ"), Level::District, true, false},
        {QStringLiteral("จังหวัด"), Level::Province, true, false},
        {QStringLiteral("อำเภอ"), Level::District, true, false},
        {QStringLiteral("ตำบล"), Level::SubDistrict, true, false},
        {QStringLiteral("แขวง"), Level::SubDistrict, true, false},
        {QStringLiteral("เขต"), Level::District, true, false},
        {QStringLiteral("ต."), Level::SubDistrict, true, false},
        {QStringLiteral("อ."), Level::District, true, false},
        {QStringLiteral("จ."), Level::Province, true, false},
        {QStringLiteral("Sub-district"), Level::SubDistrict, false, true},
        {QStringLiteral("Subdistrict"), Level::SubDistrict, false, true},
        {QStringLiteral("Changwat"), Level::Province, false, false},
        {QStringLiteral("District"), Level::District, false, true},
        {QStringLiteral("Province"), Level::Province, false, true},
        {QStringLiteral("Khwaeng"), Level::SubDistrict, false, false},
        {QStringLiteral("Tambon"), Level::SubDistrict, false, false},
        {QStringLiteral("Amphoe"), Level::District, false, false},
        {QStringLiteral("Khet"), Level::District, false, false},
    };
    return words;
}

const AdministrativeWords::Word *AdministrativeWords::at(QStringView text, qsizetype pos, qsizetype *length)
{
    if (pos < 0 || pos >= text.size())
        return nullptr;
    const QChar first = text[pos];
    const bool thaiHere = isThaiLetter(first);
    // Most positions are inside a word: no administrative word starts there.
    if (pos > 0 && (thaiHere ? isThaiLetter(text[pos - 1]) : text[pos - 1].isLetter()))
        return nullptr;
    if (!thaiHere && !first.isLetter())
        return nullptr;
    // The words' first letters, folded once.
    static const std::vector<char16_t> firsts = [] {
        std::vector<char16_t> letters;
        for (const Word &word : all())
            letters.push_back(word.text.front().toCaseFolded().unicode());
        return letters;
    }();
    const char16_t c = first.unicode();
    // For ASCII, lowering A to Z equals case folding, which avoids the general call.
    const char16_t folded = c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) : first.toCaseFolded().unicode();
    const QList<Word> &words = all();
    for (qsizetype w = 0; w < words.size(); ++w) {
        const Word &word = words[w];
        if (word.thai != thaiHere || firsts[size_t(w)] != folded)
            continue;
        // Thai words must match exactly; only Latin ones go through the case-folding,
        // separator-tolerant match.
        const qsizetype n = word.thai ? (text.mid(pos).startsWith(word.text) ? word.text.size() : 0)
                                      : latinWordAt(text, pos, word.text);
        // "จ.ป.ร." is a name of its own, not the province word before "ป.ร.".
        if (n > 0 && word.thai && word.text.endsWith(u'.') && pos + n + 1 < text.size()
            && isThaiLetter(text[pos + n]) && text[pos + n + 1] == u'.')
            return nullptr;
        if (n > 0) {
            if (length)
                *length = n;
            return &word;
        }
    }
    return nullptr;
}

QString AdministrativeWords::strip(const QString &query)
{
    auto ignorable = [](QChar c) { return c.isSpace() || c == u'.' || c == u'-' || c == u','; };
    const QStringView text(query);
    qsizetype start = 0;
    qsizetype end = text.size();
    // Leading words are dropped one after another, with blanks and dots skipped between them;
    // text.first(end) keeps a match from running past the end.
    for (;;) {
        while (start < end && ignorable(text[start]))
            ++start;
        qsizetype n = 0;
        if (!at(text.first(end), start, &n))
            break;
        start += n;
    }
    for (;;) {
        while (end > start && ignorable(text[end - 1]))
            --end;
        // An English word that follows a name, ending where the text does:
        // the last word, or the last two ("Sub-district", "sub district").
        qsizetype last = end;
        while (last > start && text[last - 1].isLetter())
            --last;
        // "before" steps back over a blank or hyphen to the word before the last one, so "Sub
        // district" is tried whole before "district" alone.
        qsizetype before = last;
        if (before > start + 1 && (text[before - 1] == u'-' || text[before - 1] == u' '))
            for (--before; before > start && text[before - 1].isLetter(); --before) {
            }
        bool found = false;
        for (const qsizetype from : {before, last}) {
            qsizetype n = 0;
            const Word *word = from < end ? at(text.first(end), from, &n) : nullptr;
            // Only afterName words that run exactly to the end are dropped: "Sam Tambon" keeps
            // Tambon, "Pathum Wan District" loses District.
            if (word && word->afterName && from + n == end) {
                end = from;
                found = true;
                break;
            }
        }
        if (!found)
            break;
    }
    const QString stripped = text.mid(start, end - start).trimmed().toString();
    // A query made only of such words, such as "District", comes back unchanged.
    return stripped.isEmpty() ? query : stripped;
}

} // namespace places
