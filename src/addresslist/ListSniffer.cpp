/*
 * Guesses a list's separator and whether it has a header, by parsing the head bytes several times
 * through an in-memory buffer. separator() calls firstRecords() once for each candidate and scores
 * the cell counts. format() then reads once more with the winner so that hasHeader() can judge the
 * first record. The encoding has to be in the format before either guess, because the records are
 * decoded with it.
 */
#include "addresslist/ListSniffer.h"

#include "addresslist/ColumnGuess.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace addresslist {

namespace {

constexpr int kSniffRecords = 50;

bool hasDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QList<CsvRecord> ListSniffer::firstRecords(QByteArrayView head, bool whole, const CsvFormat &format, int most)
{
    QByteArray bytes = head.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer, format);
    QList<CsvRecord> records;
    CsvRecord record;
    // One record more than asked for shows where the reader stopped. If it stops short of the end,
    // the extra record is complete and resize() drops it. If it reaches the end of a partial head,
    // the last record is dropped. For example, with most 50, a head holding 30 records and part of
    // a 31st leaves 30.
    while (records.size() < most + 1 && reader.next(record))
        records.append(record);
    // A record the end of the head cut short is not one to judge by.
    if (!whole && reader.position() >= bytes.size() && !records.isEmpty())
        records.removeLast();
    if (records.size() > most)
        records.resize(most);
    return records;
}

char16_t ListSniffer::separator(QByteArrayView head, bool whole, const CsvFormat &encoding)
{
    // The separator whose count of cells is the same on the most records;
    // then the one with fewer broken records, then more cells; then tab,
    // semicolon, comma (the rarer in addresses first).
    struct Score {
        int agreeing = 0, broken = 0, cells = 0;
    };
    char16_t best = u',';
    Score bestScore;
    bool any = false;
    for (const char16_t candidate : {u'\t', u';', u','}) {
        CsvFormat format = encoding;
        format.separator = candidate;
        QHash<int, int> counts;
        Score score;
        for (const CsvRecord &record : firstRecords(head, whole, format, kSniffRecords)) {
            if (record.broken())
                ++score.broken;
            else
                ++counts[int(record.cells.size())];
        }
        // Takes the cell count above 1 that the most records share, the larger count winning a
        // tie. For example, 40 records of 5 cells and 10 of 4 give agreeing 40 and cells 5.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.key() > 1 && (it.value() > score.agreeing || (it.value() == score.agreeing && it.key() > score.cells)))
                score.agreeing = it.value(), score.cells = it.key();
        // A separator that splits no record into two or more cells is never chosen; when none
        // does, the comma set above stays.
        if (score.cells < 2)
            continue;
        const bool better = !any || score.agreeing > bestScore.agreeing
                            || (score.agreeing == bestScore.agreeing
                                && (score.broken < bestScore.broken
                                    || (score.broken == bestScore.broken && score.cells > bestScore.cells)));
        if (better) {
            best = candidate;
            bestScore = score;
            any = true;
        }
    }
    return best;
}

bool ListSniffer::hasHeader(const QList<CsvRecord> &records)
{
    if (records.isEmpty() || records.front().broken())
        return false;
    const QStringList &first = records.front().cells;
    // A column's name is short and holds no number (an address may hold the
    // same words: "แขวงลุมพินี").
    static const QRegularExpression number(QStringLiteral("[0-9๐-๙]{3}"));
    // One cell is enough when ColumnGuess recognises it, it is at most 24 characters once its
    // spaces are collapsed, and it holds no run of three Arabic or Thai digits.
    for (const QString &cell : first)
        if (cell.simplified().size() <= 24 && !number.match(cell).hasMatch()
            && ColumnGuess::kindOf(cell) != ColumnGuess::Kind::Other)
            return true;
    if (records.size() < 2)
        return false;
    // Otherwise a column counts when its first cell has no digit and at least 80% of the filled
    // cells below have one. For example, 9 of 10 gives 90 >= 80.
    for (qsizetype c = 0; c < first.size(); ++c) {
        if (hasDigit(first.at(c)))
            continue;
        int withDigits = 0, filled = 0;
        for (qsizetype r = 1; r < records.size(); ++r) {
            const QStringList &cells = records.at(r).cells;
            if (c >= cells.size() || cells.at(c).trimmed().isEmpty())
                continue;
            ++filled;
            // QChar::isDigit is true for any Unicode decimal digit, so Thai digits count as well.
            withDigits += hasDigit(cells.at(c)) ? 1 : 0;
        }
        if (filled > 0 && withDigits * 10 >= filled * 8)
            return true;
    }
    return false;
}

CsvFormat ListSniffer::format(QByteArrayView head, bool whole, const Sniffed &sniffed)
{
    CsvFormat format;
    format.encoding = sniffed.encoding;
    format.bomBytes = sniffed.bomBytes;
    format.separator = separator(head, whole, format);
    format.header = hasHeader(firstRecords(head, whole, format, kSniffRecords));
    return format;
}

} // namespace addresslist
