#include "places/AddressParser.h"

#include "places/AdministrativeWords.h"
#include "places/PlaceData.h"
#include "places/PlaceFolding.h"

#include <QRegularExpression>

namespace places {

namespace {

constexpr int kLongestRun = 6;    // words in the longest Latin name looked up
constexpr int kShortestThai = 3;  // folded letters of the shortest Thai name looked up without its word

bool isSeparator(QChar c)
{
    return c == u',' || c == u'\n' || c == u'\r' || c == u';' || c == u'(' || c == u')';
}

// Words that introduce (Thai) or end (English) the road, lane, village or
// building of an address: the name they go with is not a place.
const QStringList &thaiStreetWords()
{
    static const QStringList words = {
        QStringLiteral("ถนน"),  QStringLiteral("ถ."),     QStringLiteral("ซอย"),    QStringLiteral("ซ."),
        QStringLiteral("หมู่บ้าน"), QStringLiteral("หมู่ที่"), QStringLiteral("หมู่"), QStringLiteral("ม."),
        QStringLiteral("บ้านเลขที่"), QStringLiteral("เลขที่"), QStringLiteral("อาคาร"), QStringLiteral("ชั้น"),
        QStringLiteral("ตรอก"), QStringLiteral("แยก"),    QStringLiteral("คอนโด"),  QStringLiteral("ห้อง"),
    };
    return words;
}

const QStringList &latinStreetWords()
{
    static const QStringList words = {
        QStringLiteral("road"), QStringLiteral("rd"),    QStringLiteral("soi"),      QStringLiteral("street"),
        QStringLiteral("st"),   QStringLiteral("moo"),   QStringLiteral("mu"),       QStringLiteral("village"),
        QStringLiteral("lane"), QStringLiteral("alley"), QStringLiteral("building"), QStringLiteral("floor"),
        QStringLiteral("room"), QStringLiteral("trok"),  QStringLiteral("yaek"),     QStringLiteral("condo"),
        QStringLiteral("house"), QStringLiteral("no"),   QStringLiteral("tower"),    QStringLiteral("mansion"),
    };
    return words;
}

struct Range {
    int start, end;
};

class Parser {
public:
    Parser(const PlaceData &data, const QString &text) : m_data(data), m_text(text)
    {
        const NameTable &names = data.names();
        for (quint32 id = 0; id < names.size(); ++id) {
            const QString &key = names.keys(id).front().folded;
            if (!key.isEmpty() && !PlaceFolding::isDigits(key))
                m_byKey[key].push_back(id);
        }
        for (const PlaceData::AliasEntry &alias : data.aliases())
            for (const quint32 target : alias.targets)
                m_byKey[alias.folded].push_back(target);
    }

    AddressParser::Parsed run()
    {
        findCode();
        int start = 0;
        for (int i = 0; i <= int(m_text.size()); ++i) {
            if (i == int(m_text.size()) || isSeparator(m_text[i])) {
                piece({start, i});
                start = i + 1;
            }
        }
        m_out.thai = isThaiAddress();
        return m_out;
    }

private:
    bool isThaiAddress() const
    {
        int thai = 0, latin = 0;
        for (const QChar c : m_text) {
            if (PlaceFolding::isThaiChar(c))
                ++thai;
            else if (c.isLetter())
                ++latin;
        }
        return thai >= latin && thai > 0;
    }

    void findCode()
    {
        QString digits = m_text;
        for (QChar &c : digits)
            if (c.unicode() >= 0x0E50 && c.unicode() <= 0x0E59)
                c = QChar(u'0' + (c.unicode() - 0x0E50));
        static const QRegularExpression five(QStringLiteral("(?<![0-9])[0-9]{5}(?![0-9])"));
        for (auto it = five.globalMatch(digits); it.hasNext();) {
            const auto m = it.next();
            const bool known = m_data.names().find(m.captured()) >= 0;
            if (known || m_out.code.isEmpty() || m_data.names().find(m_out.code) < 0) {
                m_out.code = m.captured();
                m_out.codeStart = int(m.capturedStart());
                m_out.codeEnd = int(m.capturedEnd());
            }
        }
    }

    std::vector<quint32> lookup(QStringView name, std::optional<Level> level) const
    {
        const QString key = PlaceFolding::key(AdministrativeWords::strip(name.toString()));
        std::vector<quint32> ids = m_byKey.value(key);
        // "อ.เมือง" / "Amphoe Mueang": the district of the province's town.
        static const QString mueangThai = PlaceFolding::key(u"เมือง");
        static const QString mueangLatin = PlaceFolding::key(u"Mueang");
        if (level == Level::District && (key == mueangThai || key == mueangLatin)) {
            const NameTable &names = m_data.names();
            for (quint32 id = 0; id < names.size(); ++id)
                if (names.keys(id).front().folded.startsWith(key) && names.keys(id).front().folded != key)
                    ids.push_back(id);
        }
        return ids;
    }

    void mention(int start, int end, int nameStart, int nameEnd, std::optional<Level> level)
    {
        const QStringView name = QStringView(m_text).mid(nameStart, nameEnd - nameStart).trimmed();
        if (name.isEmpty())
            return;
        AddressParser::Mention m;
        m.start = start;
        m.end = end;
        m.name = name.toString();
        m.level = level;
        m.names = lookup(name, level);
        m_out.mentions.append(std::move(m));
    }

    bool isCode(int i) const { return i >= m_out.codeStart && i < m_out.codeEnd; }

    // Where a name that starts at `i` ends, inside `piece`.
    int nameEnd(int i, Range piece, bool thai) const
    {
        for (int j = i; j < piece.end; ++j) {
            const QChar c = m_text[j];
            if (c.isDigit() || (thai && c.isSpace()) || (j > i && AdministrativeWords::at(m_text, j)))
                return j;
        }
        return piece.end;
    }

    static qsizetype thaiStreetWordAt(QStringView text, int i)
    {
        if (i > 0 && PlaceFolding::isThaiChar(text[i - 1]))
            return 0;
        for (const QString &w : thaiStreetWords())
            if (text.mid(i).startsWith(w))
                return w.size();
        return 0;
    }

    static bool hasLatinStreetWord(QStringView piece)
    {
        static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
        for (auto it = word.globalMatch(piece); it.hasNext();)
            if (latinStreetWords().contains(it.next().captured().toLower()))
                return true;
        return false;
    }

    // Where the known name at the start of [start, end) ends: all of it when
    // it is known or no start of it is; else its longest known start (a name
    // run into the next part, as in "เมืองเชียงใหม่จังหวัดเชียงใหม่").
    int knownEnd(int start, int end, bool thai, std::optional<Level> level) const
    {
        const QStringView name = QStringView(m_text).mid(start, end - start);
        if (!lookup(name, level).empty())
            return end;
        if (thai) {
            const PlaceFolding::Folded folded = PlaceFolding::fold(name);
            for (int len = int(folded.text.size()) - 1; len >= 2; --len) {
                if (m_byKey.contains(folded.text.left(len)))
                    return start + folded.origin[size_t(len)];
            }
            return end;
        }
        for (int j = end - 1; j > start; --j) {
            if (name[j - start].isSpace() && !name[j - start - 1].isSpace() && !lookup(name.left(j - start), level).empty())
                return j;
        }
        return end;
    }

    // Where the name that ends at `end` starts, after `start`: its longest
    // run of words that is a known name, else all of it after the last digit.
    int knownStart(int start, int end, std::optional<Level> level) const
    {
        const QStringView text(m_text);
        int fallback = start;
        for (int j = start; j < end; ++j) {
            if (text[j].isDigit())
                fallback = j + 1;
        }
        for (int j = start; j < end; ++j) {
            const bool wordStart = !text[j].isSpace() && (j == start || text[j - 1].isSpace());
            if (wordStart && !lookup(text.mid(j, end - j), level).empty())
                return j;
        }
        return fallback;
    }

    void piece(Range piece)
    {
        const QStringView text(m_text);
        const bool street = hasLatinStreetWord(text.mid(piece.start, piece.end - piece.start));
        int plain = piece.start; // start of text not yet taken by a marked name
        bool joined = false;     // a Thai word may start here although a Thai letter is before it
        for (int i = piece.start; i < piece.end;) {
            qsizetype n = 0;
            const AdministrativeWords::Word *word =
                joined ? AdministrativeWords::at(text.mid(i, piece.end - i), 0, &n) : AdministrativeWords::at(text, i, &n);
            joined = false;
            if (!word) {
                if (const qsizetype s = thaiStreetWordAt(text, i)) {
                    lookUpPlain({plain, i}, street);
                    int j = i + int(s);
                    while (j < piece.end && text[j].isSpace())
                        ++j;
                    i = plain = nameEnd(j, piece, true);
                    if (i == j)
                        ++i;
                    continue;
                }
                ++i;
                continue;
            }
            if (word->afterName) {
                // "Suthep Sub-district": the name comes before the word.
                const int start = knownStart(plain, i, word->level);
                lookUpPlain({plain, start}, street);
                mention(start, i + int(n), start, i, word->level);
                plain = i = int(i + n);
                continue;
            }
            int nameStart = i + int(n);
            while (nameStart < piece.end && text[nameStart].isSpace())
                ++nameStart;
            const bool thaiName = nameStart < piece.end && PlaceFolding::isThaiChar(text[nameStart]);
            const int end = nameEnd(nameStart, piece, thaiName);
            lookUpPlain({plain, i}, street);
            const int cut = knownEnd(nameStart, end, thaiName, word->level);
            mention(i, cut, nameStart, cut, word->level);
            joined = cut < end;
            plain = i = qMax(cut, int(i + n));
        }
        lookUpPlain({plain, piece.end}, street);
    }

    // Known names in text no administrative word introduced.
    void lookUpPlain(Range range, bool street)
    {
        if (street)
            return;
        QList<Range> words;
        const QStringView text(m_text);
        for (int i = range.start; i < range.end;) {
            while (i < range.end && text[i].isSpace())
                ++i;
            int j = i;
            while (j < range.end && !text[j].isSpace())
                ++j;
            if (j > i)
                words.append({i, j});
            i = j;
        }
        for (qsizetype w = 0; w < words.size();) {
            const bool thai = PlaceFolding::isThaiChar(text[words[w].start]);
            if (thai) {
                thaiWord(words[w]);
                ++w;
                continue;
            }
            qsizetype taken = 0;
            for (qsizetype n = qMin<qsizetype>(kLongestRun, words.size() - w); n > 0 && !taken; --n) {
                const Range run{words[w].start, words[w + n - 1].end};
                if (hasDigitOrCode(run))
                    continue;
                const QString key = PlaceFolding::key(text.mid(run.start, run.end - run.start));
                if (m_byKey.contains(key)) {
                    mention(run.start, run.end, run.start, run.end, std::nullopt);
                    taken = n;
                }
            }
            w += qMax<qsizetype>(1, taken);
        }
    }

    bool hasDigitOrCode(Range r) const
    {
        for (int i = r.start; i < r.end; ++i)
            if (m_text[i].isDigit() || isCode(i))
                return true;
        return false;
    }

    // Thai is written without blanks between names: the longest known names
    // inside one word, from left to right.
    void thaiWord(Range word)
    {
        const QStringView source = QStringView(m_text).mid(word.start, word.end - word.start);
        const PlaceFolding::Folded folded = PlaceFolding::fold(source);
        const int n = int(folded.text.size());
        for (int i = 0; i < n;) {
            int found = 0;
            for (int len = n - i; len >= kShortestThai; --len) {
                if (m_byKey.contains(folded.text.mid(i, len))) {
                    found = len;
                    break;
                }
            }
            if (!found) {
                ++i;
                continue;
            }
            const auto span = PlaceFolding::sourceSpan(folded, source, i, found);
            const int start = word.start + span.first;
            mention(start, start + span.second, start, start + span.second, std::nullopt);
            i += found;
        }
    }

    const PlaceData &m_data;
    const QString &m_text;
    QHash<QString, std::vector<quint32>> m_byKey;
    AddressParser::Parsed m_out;
};

} // namespace

AddressParser::Parsed AddressParser::parse(const PlaceData &data, const QString &address)
{
    return Parser(data, address).run();
}

} // namespace places
