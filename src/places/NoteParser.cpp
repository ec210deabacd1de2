#include "places/NoteParser.h"

#include "places/AdministrativeWords.h"
#include "places/PlaceFolding.h"

namespace places {

namespace {

bool isListSeparator(QChar c)
{
    return c == u',' || c == u'\n' || c == u'\r' || c == u';';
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
            addName(names, note.mid(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

} // namespace places
