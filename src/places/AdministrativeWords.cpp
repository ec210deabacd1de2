#include "places/AdministrativeWords.h"

namespace places {

namespace {

bool isThaiLetter(QChar c)
{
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
        const bool separator = w == u'-' || w == u' ';
        if (separator ? (c != u'-' && c != u' ') : c.toCaseFolded() != w.toCaseFolded())
            return 0;
        ++i;
    }
    if (i < text.size() && text[i].isLetter())
        return 0;
    return i - pos;
}

} // namespace

const QList<AdministrativeWords::Word> &AdministrativeWords::all()
{
    static const QList<Word> words = {
        {QStringLiteral("กิ่งอำเภอ"), Level::District, true},
        {QStringLiteral("จังหวัด"), Level::Province, true},
        {QStringLiteral("อำเภอ"), Level::District, true},
        {QStringLiteral("ตำบล"), Level::SubDistrict, true},
        {QStringLiteral("แขวง"), Level::SubDistrict, true},
        {QStringLiteral("เขต"), Level::District, true},
        {QStringLiteral("ต."), Level::SubDistrict, true},
        {QStringLiteral("อ."), Level::District, true},
        {QStringLiteral("จ."), Level::Province, true},
        {QStringLiteral("Sub-district"), Level::SubDistrict, false},
        {QStringLiteral("Subdistrict"), Level::SubDistrict, false},
        {QStringLiteral("Changwat"), Level::Province, false},
        {QStringLiteral("District"), Level::District, false},
        {QStringLiteral("Province"), Level::Province, false},
        {QStringLiteral("Khwaeng"), Level::SubDistrict, false},
        {QStringLiteral("Tambon"), Level::SubDistrict, false},
        {QStringLiteral("Amphoe"), Level::District, false},
        {QStringLiteral("Khet"), Level::District, false},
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
    const QChar folded = first.toCaseFolded();
    for (const Word &word : all()) {
        if (word.thai != thaiHere || word.text.front().toCaseFolded() != folded)
            continue;
        const qsizetype n = word.thai ? (text.mid(pos).startsWith(word.text) ? word.text.size() : 0)
                                      : latinWordAt(text, pos, word.text);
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
    QString out;
    out.reserve(query.size());
    const QStringView text(query);
    bool leading = true; // no name character seen yet
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = 0;
        const Word *word = at(text, i, &n);
        if (word && (leading || !word->thai)) {
            i += n;
            continue;
        }
        const QChar c = text[i];
        if (!c.isSpace() && c != u'.' && c != u'-')
            leading = false;
        out.append(c);
        ++i;
    }
    return out.trimmed().isEmpty() ? query : out;
}

} // namespace places
