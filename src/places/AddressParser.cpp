#include "places/AddressParser.h"

#include "places/AdministrativeWords.h"
#include "places/PlaceData.h"
#include "places/PlaceFolding.h"


namespace places {

namespace {

constexpr int kLongestRun = 6;    // words in the longest Latin name looked up
constexpr int kShortestThai = 3;  // folded letters of the shortest Thai name looked up without its word
constexpr int kLongestUnread = 4; // words of a Latin name that is not known

bool isSeparator(QChar c)
{
    return c == u',' || c == u'\n' || c == u'\r' || c == u';' || c == u'(' || c == u')';
}

bool isLatinLetter(QChar c)
{
    return c.unicode() < 0x80 ? c.isLetter() : (c.isLetter() && !PlaceFolding::isThaiChar(c));
}

// Words that introduce the road, lane, village, building or telephone of a
// Thai address: the name they go with is not a place.
const QStringList &thaiStreetWords()
{
    static const QStringList words = {
        QStringLiteral("หมู่บ้าน"), QStringLiteral("บ้านเลขที่"), QStringLiteral("หมู่ที่"), QStringLiteral("โทรศัพท์"),
        QStringLiteral("เลขที่"),  QStringLiteral("อาคาร"),     QStringLiteral("คอนโด"),  QStringLiteral("ถนน"),
        QStringLiteral("ซอย"),    QStringLiteral("หมู่"),      QStringLiteral("ตรอก"),   QStringLiteral("ชั้น"),
        QStringLiteral("ห้อง"),    QStringLiteral("แยก"),      QStringLiteral("โทร."),   QStringLiteral("โทร"),
        QStringLiteral("ถ."),     QStringLiteral("ซ."),       QStringLiteral("ม."),
    };
    return words;
}

// English words before the number or name of a village, lane, room ...
const QStringList &latinWordsBefore()
{
    static const QStringList words = {
        QStringLiteral("moo"),  QStringLiteral("mu"),    QStringLiteral("soi"),   QStringLiteral("no"),
        QStringLiteral("room"), QStringLiteral("floor"), QStringLiteral("house"), QStringLiteral("unit"),
        QStringLiteral("tel"),  QStringLiteral("phone"), QStringLiteral("mobile"), QStringLiteral("fax"),
    };
    return words;
}

// English words after the name of a road, village or building.
const QStringList &latinWordsAfter()
{
    static const QStringList words = {
        QStringLiteral("road"),     QStringLiteral("rd"),    QStringLiteral("street"),  QStringLiteral("st"),
        QStringLiteral("lane"),     QStringLiteral("alley"), QStringLiteral("village"), QStringLiteral("building"),
        QStringLiteral("tower"),    QStringLiteral("mansion"), QStringLiteral("condo"), QStringLiteral("condominium"),
        QStringLiteral("plaza"),    QStringLiteral("complex"), QStringLiteral("avenue"), QStringLiteral("ave"),
    };
    return words;
}

struct Range {
    int start, end;
};

// PlaceFolding::key(text), remembered on this thread for the next texts: the
// addresses of a list give the same names again and again.
QString keyOf(QStringView text)
{
    struct Slot {
        QString text, key;
    };
    constexpr size_t kSlots = 4096;
    thread_local std::vector<Slot> cache(kSlots);
    Slot &slot = cache[qHash(text) % kSlots];
    if (slot.text != text || slot.text.isNull()) {
        slot.text = text.toString();
        slot.key = PlaceFolding::key(text);
    }
    return slot.key;
}

class Parser {
public:
    Parser(const PlaceData &data, const QString &text)
        : m_lookup(data.lookup()), m_text(text), m_view(text), m_folded(PlaceFolding::fold(text))
    {
        m_foldedAt.assign(size_t(text.size()) + 1, int(m_folded.origin.size()));
        for (int f = int(m_folded.origin.size()) - 1; f >= 0; --f)
            m_foldedAt[size_t(m_folded.origin[size_t(f)])] = f;
        for (int s = int(text.size()) - 1; s >= 0; --s)
            m_foldedAt[size_t(s)] = std::min(m_foldedAt[size_t(s)], m_foldedAt[size_t(s) + 1]);
        m_data = &data;
    }

    AddressParser::Parsed run()
    {
        findCode();
        int start = 0;
        const int size = int(m_text.size());
        for (int i = 0; i <= size; ++i) {
            if (i == size || isSeparator(m_view[i])) {
                m_out.style.commas = m_out.style.commas || (i < size && m_view[i] == u',');
                piece({start, i});
                start = i + 1;
            }
        }
        int thai = 0, latin = 0;
        for (const QChar c : m_text) {
            if (PlaceFolding::isThaiChar(c)) {
                ++thai;
                m_out.style.thaiDigits = m_out.style.thaiDigits || (c.unicode() >= 0x0E50 && c.unicode() <= 0x0E59);
            } else if (c.isLetter()) {
                ++latin;
            }
        }
        m_out.thai = thai >= latin && thai > 0;
        readSlots();
        return m_out;
    }

    // "Prakop, Nakhon Luang, Phra Nakhon Si Ayutthaya": three names of places
    // are the sub-district, the district and the province, in that order or
    // the other way round, even where one of them is also the name of
    // another part ("Nakhon Luang" is a district and one of its sub-districts).
    void readSlots()
    {
        // The three names next to the code (before it, or after it when it
        // comes first), else the only three names that are not unknown words
        // (which may be a person's name).
        QList<AddressParser::Mention *> before, after, known;
        for (QList<AddressParser::Mention *> *list : {&before, &after, &known})
            list->reserve(m_out.mentions.size());
        for (AddressParser::Mention &m : m_out.mentions) {
            if (m_out.codeStart >= 0 && m.end <= m_out.codeStart)
                before.append(&m);
            else if (m_out.codeStart >= 0 && m.start >= m_out.codeEnd)
                after.append(&m);
            if (!(m.plain && m.guess && m.names.empty()))
                known.append(&m);
        }
        QList<AddressParser::Mention *> names = known;
        if (before.size() >= 3)
            names = before.mid(before.size() - 3);
        else if (before.isEmpty() && after.size() >= 3)
            names = after.mid(0, 3);
        if (names.size() != 3)
            return;
        auto knownAs = [this](const AddressParser::Mention &m, Level level) {
            if (m.level)
                return *m.level == level;
            if (m.guess && m.names.empty())
                return true; // unread: it may be any part
            return std::any_of(m.names.begin(), m.names.end(),
                               [&](quint32 n) { return m_lookup.levelsOf(n) & (1 << int(level)); });
        };
        const bool descending = knownAs(*names.front(), Level::Province) && !knownAs(*names.back(), Level::Province);
        for (int k = 0; k < 3; ++k)
            if (!knownAs(*names[k], Level(descending ? 2 - k : k)))
                return;
        for (int k = 0; k < 3; ++k)
            names[k]->level = Level(descending ? 2 - k : k);
    }

private:
    // A digit's value, Thai digits as well; -1 for any other character.
    int digitAt(qsizetype i) const
    {
        const char16_t c = m_view[i].unicode();
        return c >= u'0' && c <= u'9' ? c - u'0' : c >= 0x0E50 && c <= 0x0E59 ? c - 0x0E50 : -1;
    }

    // The postal code: five digits on their own, the first that is a known
    // code, else the first of them.
    void findCode()
    {
        bool known = false;
        const qsizetype size = m_view.size();
        for (qsizetype i = 0; i < size;) {
            if (digitAt(i) < 0) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < size && digitAt(end) >= 0)
                ++end;
            if (end - i == 5) {
                QString code(5, Qt::Uninitialized);
                for (qsizetype k = 0; k < 5; ++k)
                    code[k] = QChar(u'0' + digitAt(i + k));
                const bool isKnown = m_data->names().find(code) >= 0;
                if (isKnown || !known) {
                    known = isKnown;
                    m_out.code = code;
                    m_out.codeStart = int(i);
                    m_out.codeEnd = int(end);
                }
            }
            i = end;
        }
    }

    bool isCodeAt(int i) const { return i >= m_out.codeStart && i < m_out.codeEnd; }

    // The end in the text of folded characters up to `f`, without blanks or
    // punctuation after them.
    int sourceEnd(int f, int limit) const
    {
        int end = f < int(m_folded.origin.size()) ? m_folded.origin[size_t(f)] : int(m_text.size());
        end = std::min(end, limit);
        while (end > 0 && !m_view[end - 1].isLetterOrNumber() && !m_view[end - 1].isMark())
            --end;
        return end;
    }

    // The longest known Thai name at `i` of at least `shortest` letters, inside [i, limit): its end, or -1.
    int thaiNameEnd(int i, int limit, int shortest) const
    {
        const int f = m_foldedAt[size_t(i)];
        const int fLimit = m_foldedAt[size_t(limit)];
        const int n = m_lookup.longestThaiAt(QStringView(m_folded.text).first(fLimit), f, shortest);
        return n > 0 ? sourceEnd(f + n, limit) : -1;
    }

    const AdministrativeWords::Word *adminAt(int i, int limit, bool joined, qsizetype *n) const
    {
        return joined ? AdministrativeWords::at(m_view.mid(i, limit - i), 0, n) : AdministrativeWords::at(m_view.first(limit), i, n);
    }

    qsizetype thaiStreetWordAt(int i, int limit, bool joined) const
    {
        if (!joined && i > 0 && PlaceFolding::isThaiChar(m_view[i - 1]) && m_view[i - 1].isLetter())
            return 0;
        for (const QString &w : thaiStreetWords())
            if (m_view.mid(i, limit - i).startsWith(w))
                return w.size();
        return 0;
    }

    // A Latin word at `i` (letters, and a hyphen or apostrophe inside): its end.
    int latinWordEnd(int i, int limit) const
    {
        int j = i;
        while (j < limit && (isLatinLetter(m_view[j])
                             || ((m_view[j] == u'-' || m_view[j] == u'\'') && j + 1 < limit && isLatinLetter(m_view[j + 1]))))
            ++j;
        return j;
    }

    bool isLatinWordIn(int i, int end, const QStringList &list) const
    {
        const QStringView word = m_view.mid(i, end - i);
        // The lists' words are plain ASCII: a word of other letters is in none.
        if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x80; }))
            return list.contains(word.toString().toLower());
        return list.contains(word, Qt::CaseInsensitive);
    }

    // Where text that cannot start a name ends: blanks, separators, digits,
    // the start of an administrative or street word, or of a known name.
    bool boundaryAt(int i, int limit) const
    {
        if (i >= limit || m_view[i].isSpace() || isSeparator(m_view[i]) || m_view[i].isDigit() || isCodeAt(i))
            return true;
        qsizetype n = 0;
        if (adminAt(i, limit, true, &n) || thaiStreetWordAt(i, limit, true))
            return true;
        return PlaceFolding::isThaiChar(m_view[i]) && thaiNameEnd(i, limit, kShortestThai) > i;
    }

    int nextBoundary(int i, int limit) const
    {
        while (i < limit && !boundaryAt(i, limit))
            ++i;
        return i;
    }

    AddressParser::Mention &mention(Range whole, Range name, std::optional<Level> level, bool plain)
    {
        AddressParser::Mention m;
        m.start = whole.start;
        m.end = whole.end;
        m.nameStart = name.start;
        m.nameEnd = name.end;
        m.name = m_view.mid(name.start, name.end - name.start).toString();
        m.level = level;
        m.plain = plain;
        const QString key = keyOf(m.name);
        if (const std::vector<quint32> *names = m_lookup.named(key))
            m.names = *names;
        // "อ.เมือง", "Muang": the seat district of whatever province the
        // address names (or a sub-district of that name, when not marked as a district).
        if ((!level || level == Level::District) && PlaceLookup::isMueang(key)) {
            m.seat = true;
            const std::vector<quint32> &seats = m_lookup.mueangDistricts();
            m.names.insert(m.names.end(), seats.begin(), seats.end());
        }
        m_out.mentions.append(std::move(m));
        return m_out.mentions.back();
    }

    // The Latin words from `i` on, up to a digit, an administrative word, or `limit`.
    QList<Range> latinWords(int i, int limit, int most) const
    {
        QList<Range> words;
        while (i < limit && words.size() < most) {
            while (i < limit && m_view[i].isSpace())
                ++i;
            if (i >= limit || !isLatinLetter(m_view[i]) || isCodeAt(i))
                break;
            qsizetype n = 0;
            const int end = latinWordEnd(i, limit);
            if (!words.isEmpty() && adminAt(i, limit, false, &n))
                break;
            words.append({i, end});
            i = end;
        }
        return words;
    }

    bool isStreetWord(Range word) const
    {
        return isLatinWordIn(word.start, word.end, latinWordsBefore()) || isLatinWordIn(word.start, word.end, latinWordsAfter());
    }

    // How many of `words` (from `from`) make a name that is not known:
    // up to a street word, the start of a known name, or kLongestUnread words.
    int unreadRun(const QList<Range> &words, qsizetype from = 0) const
    {
        qsizetype n = from + 1;
        while (n < words.size() && n - from < kLongestUnread && !isStreetWord(words[n]) && knownRun(words, n) == 0)
            ++n;
        return int(n - from);
    }

    // The longest run of `words` from their start that is a known name: how many words.
    int knownRun(const QList<Range> &words, qsizetype from = 0) const
    {
        for (qsizetype n = std::min<qsizetype>(kLongestRun, words.size() - from); n > 0; --n) {
            const QString key = keyOf(m_view.mid(words[from].start, words[from + n - 1].end - words[from].start));
            if (m_lookup.named(key))
                return int(n);
        }
        return 0;
    }

    // The name after an administrative word that ends at `j`.
    int nameAfter(Range admin, int j, int limit, Level level)
    {
        while (j < limit && m_view[j].isSpace())
            ++j;
        if (j >= limit || isCodeAt(j) || m_view[j].isDigit())
            return j;
        if (PlaceFolding::isThaiChar(m_view[j])) {
            const int end = thaiNameEnd(j, limit, 1);
            if (end > j && boundaryAt(end, limit)) {
                mention({admin.start, end}, {j, end}, level, false);
                return end;
            }
            // Not a known name, or one that runs on into more letters: kept
            // whole, to be guessed at; a known start stands if no guess fits.
            const int whole = nextBoundary(end > j ? end : j + 1, limit);
            AddressParser::Mention &m = mention({admin.start, whole}, {j, whole}, level, false);
            if (m.names.empty()) {
                m.guess = true;
                m.overrun = end > j ? end : 0;
            }
            return whole;
        }
        const QList<Range> words = latinWords(j, limit, kLongestRun);
        if (words.isEmpty())
            return j + 1;
        const int run = knownRun(words);
        if (run > 0) {
            const int end = words[run - 1].end;
            mention({admin.start, end}, {j, end}, level, false);
            return end;
        }
        const int n = unreadRun(words);
        AddressParser::Mention &m = mention({admin.start, words[n - 1].end}, {j, words[n - 1].end}, level, false);
        m.guess = m.names.empty();
        return words[n - 1].end;
    }

    // "Huay Kaew Road": the words before an English road word, back to a
    // number, an administrative word or the piece's start, three at most.
    QList<Range> latinStreets(Range piece) const
    {
        constexpr int kStreetWords = 3;
        QList<Range> streets;
        QList<int> words; // starts of the words a street name may take
        for (int i = piece.start; i < piece.end;) {
            if (m_view[i].isDigit() || isCodeAt(i)) {
                while (i < piece.end && !m_view[i].isSpace())
                    ++i;
                words.clear();
                continue;
            }
            if (!isLatinLetter(m_view[i])) {
                ++i;
                continue;
            }
            const int end = latinWordEnd(i, piece.end);
            qsizetype n = 0;
            if (AdministrativeWords::at(m_view.first(piece.end), i, &n)) {
                words.clear();
                i += int(n);
                continue;
            }
            if (isLatinWordIn(i, end, latinWordsAfter())) {
                const int from = words.isEmpty() ? i : words[std::max<qsizetype>(0, words.size() - kStreetWords)];
                streets.append({from, end});
                words.clear();
            } else {
                words.append(i);
            }
            i = end;
        }
        return streets;
    }

    // After a word that introduces a number or a name that is not a place:
    // the number, or the words up to and with the next number (Soi Sukhumvit 21).
    int skipArgument(int i, int limit, bool thai)
    {
        while (i < limit && m_view[i].isSpace())
            ++i;
        if (i < limit && m_view[i].isDigit() && !isCodeAt(i)) {
            while (i < limit && !m_view[i].isSpace() && !isCodeAt(i))
                ++i;
            return i;
        }
        if (thai) {
            const int end = nextBoundaryAfterName(i, limit);
            int j = end;
            while (j < limit && m_view[j].isSpace())
                ++j;
            if (j < limit && m_view[j].isDigit() && !isCodeAt(j)) {
                while (j < limit && !m_view[j].isSpace() && !isCodeAt(j))
                    ++j;
                return j;
            }
            return end;
        }
        const QList<Range> words = latinWords(i, limit, 4);
        if (words.isEmpty())
            return i;
        int j = words.back().end;
        while (j < limit && m_view[j].isSpace())
            ++j;
        if (j < limit && m_view[j].isDigit() && !isCodeAt(j)) {
            while (j < limit && !m_view[j].isSpace() && !isCodeAt(j))
                ++j;
            return j;
        }
        return words.front().end;
    }

    // The end of a Thai road or lane name: a blank, separator, digit, or administrative word.
    int nextBoundaryAfterName(int i, int limit) const
    {
        qsizetype n = 0;
        while (i < limit && !m_view[i].isSpace() && !m_view[i].isDigit() && !adminAt(i, limit, true, &n))
            ++i;
        return i;
    }

    void piece(Range piece)
    {
        const QList<Range> streets = latinStreets(piece);
        qsizetype street = 0;
        bool joined = false; // right after a name: a Thai word may start although a Thai letter is before it
        for (int i = piece.start; i < piece.end;) {
            const QChar c = m_view[i];
            if (c.isSpace()) {
                ++i;
                joined = false;
                continue;
            }
            if (isCodeAt(i)) {
                i = m_out.codeEnd;
                joined = false;
                continue;
            }
            while (street < streets.size() && streets[street].end <= i)
                ++street;
            if (street < streets.size() && streets[street].start <= i) {
                i = streets[street].end;
                continue;
            }
            qsizetype n = 0;
            if (const AdministrativeWords::Word *word = adminAt(i, piece.end, joined, &n)) {
                noteStyle(*word, i, int(n));
                if (word->afterName) {
                    if (!m_out.mentions.isEmpty() && !m_out.mentions.back().level
                        && m_view.mid(m_out.mentions.back().end, i - m_out.mentions.back().end).trimmed().isEmpty()) {
                        m_out.mentions.back().level = word->level;
                        m_out.mentions.back().end = i + int(n);
                    }
                    i += int(n);
                } else {
                    i = nameAfter({i, i + int(n)}, i + int(n), piece.end, word->level);
                }
                joined = true;
                continue;
            }
            joined = false;
            if (PlaceFolding::isThaiChar(c)) {
                if (const qsizetype s = thaiStreetWordAt(i, piece.end, joined)) {
                    i = skipArgument(i + int(s), piece.end, true);
                    continue;
                }
                i = plainThai(i, piece.end, joined);
                continue;
            }
            if (isLatinLetter(c)) {
                i = plainLatin(i, piece.end);
                continue;
            }
            // Digits, house numbers and punctuation: not a place.
            ++i;
            while (i < piece.end && !m_view[i].isSpace() && !isCodeAt(i) && !PlaceFolding::isThaiChar(m_view[i])
                   && !isLatinLetter(m_view[i]))
                ++i;
        }
    }

    int plainThai(int i, int limit, bool &joined)
    {
        const int end = thaiNameEnd(i, limit, kShortestThai);
        if (end <= i)
            return i + 1;
        if (boundaryAt(end, limit)) {
            mention({i, end}, {i, end}, std::nullopt, true);
            joined = true;
            return end;
        }
        // A known name that runs on into more letters: perhaps misspelt; read whole.
        const int whole = nextBoundary(end, limit);
        AddressParser::Mention &m = mention({i, whole}, {i, whole}, std::nullopt, true);
        if (m.names.empty()) {
            m.guess = true; // to be guessed at; the known start is the fallback
            m.overrun = end;
        }
        joined = true;
        return whole;
    }

    int plainLatin(int i, int limit)
    {
        const QList<Range> words = latinWords(i, limit, kLongestRun);
        if (words.isEmpty())
            return latinWordEnd(i, limit);
        const int run = knownRun(words);
        if (run > 0) {
            mention({i, words[run - 1].end}, {i, words[run - 1].end}, std::nullopt, true);
            return words[run - 1].end;
        }
        // "Moo 5", "Soi Sukhumvit 21": a village or lane, not a place.
        if (isLatinWordIn(words[0].start, words[0].end, latinWordsBefore()))
            return skipArgument(words[0].end, limit, false);
        if (isStreetWord(words[0]))
            return words[0].end;
        // Words that are no known name: perhaps a misspelt one, to be guessed at.
        const int n = unreadRun(words);
        const Range r{i, words[n - 1].end};
        mention(r, r, std::nullopt, true).guess = true;
        return r.end;
    }

    void noteStyle(const AdministrativeWords::Word &word, int i, int n)
    {
        AddressParser::Style &s = m_out.style;
        if (word.thai)
            (m_view[i + n - 1] == u'.' ? s.thaiShortWords : s.thaiWords) = true;
        else
            (word.afterName ? s.latinWordsAfter : s.latinWordsBefore) = true;
    }

    const PlaceLookup &m_lookup;
    const PlaceData *m_data = nullptr;
    const QString &m_text;
    const QStringView m_view;
    const PlaceFolding::Folded m_folded;
    std::vector<int> m_foldedAt; // source index -> first folded character at or after it
    AddressParser::Parsed m_out;
};

} // namespace

AddressParser::Parsed AddressParser::parse(const PlaceData &data, const QString &address)
{
    return Parser(data, address).run();
}

} // namespace places
