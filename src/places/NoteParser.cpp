#include "places/NoteParser.h"

#include "places/AdministrativeWords.h"
#include "places/PlaceFolding.h"

#include <algorithm>

namespace places {

namespace {

bool isListSeparator(QChar c)
{
    return c == u',' || c == u'\n' || c == u'\r' || c == u';';
}

constexpr int kMostWords = 6;   // the longest shipped name has six ("Ta Lo Due Ra Man")
constexpr int kLongestName = 60;

// Words of a note that name a building, a road or a telephone, not a place.
bool isNotePlaceWord(QStringView word)
{
    static const QStringList words = {
        QStringLiteral("tower"),  QStringLiteral("building"), QStringLiteral("complex"), QStringLiteral("condo"),
        QStringLiteral("condominium"), QStringLiteral("road"), QStringLiteral("street"), QStringLiteral("floor"),
        QStringLiteral("room"),   QStringLiteral("call"),     QStringLiteral("tel"),     QStringLiteral("phone"),
        QStringLiteral("mansion"), QStringLiteral("plaza"),   QStringLiteral("office"),  QStringLiteral("please"),
        QStringLiteral("delivery"), QStringLiteral("before"), QStringLiteral("after"),   QStringLiteral("contact"),
    };
    static const QStringList thai = {
        QStringLiteral("อาคาร"), QStringLiteral("ชั้นที่"), QStringLiteral("ห้องเลขที่"), QStringLiteral("โทร"),
        QStringLiteral("คอนโด"), QStringLiteral("ติดต่อ"),
    };
    if (words.contains(word.toString().toLower()))
        return true;
    return std::any_of(thai.begin(), thai.end(), [word](const QString &w) { return word.startsWith(w); });
}

void addName(QStringList &names, QStringView name)
{
    const QString trimmed = name.trimmed().toString();
    if (!trimmed.isEmpty() && !names.contains(trimmed))
        names.append(trimmed);
}

// The name after a sub-district word ending at `pos`: up to a list separator,
// a digit, another administrative word, or (Thai names hold no blank) the
// first blank after a Thai letter.
QStringView nameAfter(QStringView note, qsizetype pos, qsizetype *end)
{
    while (pos < note.size() && note[pos].isSpace() && !isListSeparator(note[pos]))
        ++pos;
    qsizetype i = pos;
    const bool thai = pos < note.size() && PlaceFolding::isThaiChar(note[pos]);
    for (; i < note.size(); ++i) {
        const QChar c = note[i];
        if (isListSeparator(c) || c.isDigit() || (thai && c.isSpace()))
            break;
        if (i > pos && AdministrativeWords::at(note, i))
            break;
    }
    *end = i;
    return note.mid(pos, i - pos);
}

} // namespace

QStringList NoteParser::subDistricts(QStringView note)
{
    QStringList names;
    for (qsizetype i = 0; i < note.size();) {
        qsizetype n = 0;
        const AdministrativeWords::Word *word = AdministrativeWords::at(note, i, &n);
        qsizetype end = i + n;
        const QStringView name = word && word->level == Level::SubDistrict && !word->afterName
                                     ? nameAfter(note, i + n, &end).trimmed()
                                     : QStringView();
        if (!name.isEmpty()) {
            addName(names, name);
            i = end;
        } else {
            ++i;
        }
    }
    if (!names.isEmpty())
        return names;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= note.size(); ++i) {
        if (i == note.size() || isListSeparator(note[i])) {
            const QStringView part = note.mid(start, i - start).trimmed();
            if (readsAsName(part))
                addName(names, part);
            start = i + 1;
        }
    }
    return names;
}

QByteArrayView NoteParser::shape(QByteArrayView utf8, QByteArray &buffer)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Bytes, not characters: at most as many characters as bytes are read.
    if (utf8.size() > kLongestNote)
        return utf8;
    const char *from = utf8.data();
    const char *const end = from + utf8.size();
    const char *digit = std::find_if(from, end, isDigit);
    if (digit == end)
        return utf8;
    // ASCII digits are never part of a longer UTF-8 sequence, nor taken into
    // the replacement of a broken one before them.
    buffer.resize(utf8.size());
    char *out = buffer.data();
    do {
        out = std::copy(from, digit, out);
        *out++ = '0';
        from = std::find_if_not(digit, end, isDigit);
        digit = std::find_if(from, end, isDigit);
    } while (digit != end);
    out = std::copy(from, end, out);
    return QByteArrayView(buffer.constData(), out - buffer.constData());
}

bool NoteParser::readsAsName(QStringView part)
{
    part = part.trimmed();
    if (part.isEmpty() || part.size() > kLongestName || !std::any_of(part.begin(), part.end(), [](QChar c) { return c.isLetter(); }))
        return false;
    int words = 0;
    bool inWord = false;
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i <= part.size(); ++i) {
        const QChar c = i < part.size() ? part[i] : QChar(u' ');
        if (c.isSpace()) {
            if (inWord && isNotePlaceWord(part.mid(wordStart, i - wordStart)))
                return false;
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            wordStart = i;
            if (++words > kMostWords)
                return false;
        }
        if (c.isLetter() || c.isMark())
            continue;
        // A hyphen or apostrophe (Ton-eng, "La - o"); a dot after a Thai letter (จ.ป.ร.).
        const bool inside = i > 0 && part[i - 1].isLetter();
        if (c == u'-' || c == u'\'')
            continue;
        if (c == u'.' && inside && PlaceFolding::isThaiChar(part[i - 1]))
            continue;
        return false; // a digit, a sign or sentence punctuation: not a name
    }
    return true;
}

} // namespace places
