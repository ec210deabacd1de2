/*
 * Guesses which columns of a list hold an address, and joins a row's cells into one address.
 * kindOf folds a column name and tries the word lists in their fixed order, so the first kind with
 * a matching word wins. addressColumns combines those kinds with how often a column's sample cells
 * name a place, as judged by the caller's predicate. nameColumn uses the same kinds to find the
 * recipient. looksLikeAddress judges a cell by its words and digits alone, with no place data.
 */
#include "addresslist/ColumnGuess.h"

#include <QRegularExpression>
#include <algorithm>

namespace addresslist {

namespace {

// Column names as lists name them, folded (lower case, no blanks, dots,
// hyphens or underscores). A name is of a kind when it holds one of its
// words (a word of fewer than four letters only at its start or end); the
// words of the first kinds are looked for first: "e-mail address" is no
// address, "province name" no recipient.
struct KindWords {
    ColumnGuess::Kind kind;
    QStringList words;
};

const QList<KindWords> &kindWords()
{
    using Kind = ColumnGuess::Kind;
    // A function-local static, so the lists are built once, on the first call, and shared by every
    // later call.
    static const QList<KindWords> kinds = {
        {Kind::Excluded, {"phone", "tel", "mobile", "email", "mail", "note", "remark", "comment", "โทร", "เบอร์",
                          "อีเมล", "อีเมล์", "หมายเหตุ", "มือถือ"}},
        {Kind::Part, {"subdistrict", "tambon", "tambol", "khwaeng", "district", "amphoe", "amphur", "khet",
                      "city", "province", "changwat", "state", "zip", "postcode", "postal", "ตำบล", "แขวง", "อำเภอ",
                      "เขต", "จังหวัด", "ไปรษณีย์"}},
        {Kind::Address, {"address", "addr", "ที่อยู่"}},
        {Kind::Street, {"house", "street", "road", "soi", "lane", "moo", "village", "building", "line1", "line2",
                        "บ้านเลขที่", "เลขที่", "ถนน", "ซอย", "หมู่", "อาคาร", "หมู่บ้าน"}},
        {Kind::Name, {"name", "customer", "recipient", "receiver", "consignee", "contact", "ชื่อ", "ผู้รับ", "ลูกค้า",
                      "นามสกุล"}},
    };
    return kinds;
}

QString folded(const QString &name)
{
    QString text = name.toLower();
    // Lower case first, then blanks, dots, underscores, hyphens, slashes and parentheses are
    // dropped; "Sub-District (TH)" becomes "subdistrictth".
    text.remove(QRegularExpression(QStringLiteral("[\\s._\\-/()]")));
    return text;
}

bool isPostalCode(const QString &text)
{
    // Exactly five digits, Arabic or Thai, once the cell is trimmed; "10110" matches, while "1011"
    // and "10110-1234" do not.
    static const QRegularExpression code(QStringLiteral("^[0-9๐-๙]{5}$"));
    return code.match(text.trimmed()).hasMatch();
}

bool isThai(const QString &text)
{
    // Any one character in the Thai Unicode block, U+0E00 to U+0E7F, is enough.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; });
}

} // namespace

ColumnGuess::Kind ColumnGuess::kindOf(const QString &columnName)
{
    const QString name = folded(columnName);
    // An empty name, or one longer than 40 characters once folded, is classed Other without being
    // matched.
    if (name.isEmpty() || name.size() > 40)
        return Kind::Other;
    for (const KindWords &kind : kindWords())
        for (const QString &word : kind.words)
            if (word.size() < 4 ? name.startsWith(word) || name.endsWith(word) : name.contains(word))
                return kind.kind;
    return Kind::Other;
}

QList<int> ColumnGuess::addressColumns(const QStringList &header, const QList<QStringList> &sample,
                                       const std::function<bool(const QString &)> &namesPlace)
{
    // Rows can be wider than the header, so the width is the widest of all. A column with no name
    // gets an empty name from value(), which kindOf classes as Other, so only its cells can choose
    // it.
    qsizetype columns = header.size();
    for (const QStringList &row : sample)
        columns = std::max(columns, row.size());
    QList<int> chosen;
    int bestColumn = -1;
    double bestShare = 0;
    for (int c = 0; c < columns; ++c) {
        const Kind kind = kindOf(header.value(c));
        // Name and Excluded columns are never chosen, not even as the best column in the fallback.
        if (kind == Kind::Name || kind == Kind::Excluded)
            continue;
        int filled = 0, places = 0;
        for (const QStringList &row : sample) {
            const QString cell = row.value(c).trimmed();
            if (cell.isEmpty())
                continue;
            ++filled;
            // Without a predicate, no cell counts as a place, and only the names of the columns
            // decide.
            places += namesPlace && namesPlace(cell) ? 1 : 0;
        }
        const double share = filled > 0 ? double(places) / filled : 0;
        // Strictly greater, so on a tie the earlier column stays best; a column whose share is 0
        // never becomes best.
        if (share > bestShare)
            bestShare = share, bestColumn = c;
        // For example, 3 filled cells out of 4 sample rows, 2 of them naming a place, give a share
        // of 0.67, so the column is chosen even under an Other name.
        if (kind == Kind::Address || kind == Kind::Part || kind == Kind::Street || (filled > 0 && share >= 0.5))
            chosen.append(c);
    }
    if (chosen.isEmpty())
        chosen.append(std::max(bestColumn, 0));
    return chosen;
}

bool ColumnGuess::looksLikeAddress(const QString &cell)
{
    // An administrative or street word counts only at the start or after a blank or comma; a
    // postal code counts only when no digit touches it. "Bangna, Bangkok" matches, "12345678" does
    // not.
    static const QRegularExpression words(
        QStringLiteral("(?:^|[\\s,])(?:ต\\.|ตำบล|แขวง|อ\\.|อำเภอ|เขต|จ\\.|จังหวัด|ถ\\.|ถนน|ซ\\.|ซอย|หมู่|ม\\.|กทม|"
                       "กรุงเทพ|tambon|amphoe|khet|khwaeng|district|province|road|rd\\.?|soi|moo|bangkok)"
                       "|(?:^|\\D)[0-9๐-๙]{5}(?:\\D|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return words.match(cell).hasMatch();
}

int ColumnGuess::nameColumn(const QStringList &header)
{
    // The first Name column wins when several are named so.
    for (int c = 0; c < header.size(); ++c)
        if (kindOf(header.at(c)) == Kind::Name)
            return c;
    return -1;
}

QString ColumnGuess::join(const QStringList &cells, const QList<int> &columns)
{
    // A single column is returned trimmed, even when it is empty.
    if (columns.size() == 1)
        return cells.value(columns.front()).trimmed();
    QStringList parts;
    for (const int c : columns) {
        const QString cell = cells.value(c).trimmed();
        if (!cell.isEmpty())
            parts.append(cell);
    }
    // When any part is Thai, every part is joined with a blank. Otherwise parts take a comma and a
    // blank, except a postal code: {"12 Main Rd", "Bangkok", "10110"} gives "12 Main Rd, Bangkok
    // 10110".
    const bool thai = std::any_of(parts.cbegin(), parts.cend(), isThai);
    QString address;
    for (const QString &part : parts) {
        if (!address.isEmpty())
            address += thai || isPostalCode(part) ? QStringLiteral(" ") : QStringLiteral(", ");
        address += part;
    }
    return address;
}

} // namespace addresslist
