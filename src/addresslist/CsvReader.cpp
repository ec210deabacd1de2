/*
 * Streams a delimited text file one record at a time through a growing byte buffer. next drives
 * the work: scanRecord picks the scan instance for the code-unit size and byte order, and scan
 * walks m_buffer from m_pos as a state machine. It either finds the record's end and cell byte
 * ranges, or asks for more bytes, which fill supplies by dropping consumed bytes and appending a
 * block. finishCells decodes the cells only once the record is complete, and skipLongLine reads
 * past an over-long line. Every step keeps m_offset + m_pos as the file position and m_line as the
 * line count.
 */
#include "addresslist/CsvReader.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>

namespace addresslist {

namespace {

constexpr qsizetype kBlock = 256 * 1024;
// The text kept of a line too long to read: enough to find it by.
constexpr qsizetype kKeptOfLongLine = 4096;

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

CsvReader::CsvReader(QIODevice &device, const CsvFormat &format)
    : m_device(device), m_format(format), m_unit(TextEncoding::unitSize(format.encoding))
{
    // A sequential device cannot seek, so the byte-order mark is read and thrown away instead.
    if (m_device.isSequential())
        m_device.read(format.bomBytes);
    else
        m_device.seek(format.bomBytes);
    m_offset = format.bomBytes;
}

bool CsvReader::seek(qint64 offset, qint64 line)
{
    // The buffered bytes belong to the old position, so all reading state is reset along with the
    // device.
    if (m_device.isSequential() || !m_device.seek(offset))
        return false;
    m_buffer.clear();
    m_pos = 0;
    m_offset = offset;
    m_line = line;
    m_atEnd = false;
    m_error.clear();
    return true;
}

bool CsvReader::fill()
{
    // The unread tail, part of a record, moves to the front, and m_offset grows by what was
    // dropped, so m_offset + m_pos still names the same file byte. A record spanning blocks keeps
    // the buffer growing by kBlock per fill.
    m_buffer.remove(0, m_pos);
    m_offset += m_pos;
    m_pos = 0;
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kBlock);
    const qint64 got = m_device.read(m_buffer.data() + had, kBlock);
    if (got < 0) {
        m_buffer.resize(had);
        m_error = m_device.errorString();
        return false;
    }
    m_buffer.resize(had + got);
    // Zero bytes marks the end, after which scan finishes the last record instead of asking for
    // more.
    if (got == 0)
        m_atEnd = true;
    return true;
}

// One record from m_pos: its cells into m_cells, the byte after it (its
// line break included) into `end`, the lines it ends into `lines`.
template <int Unit, bool BigEndian>
CsvReader::Scan CsvReader::scan(CsvRecord &record, qsizetype &end, qsizetype &lines)
{
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote, Junk };
    const auto *bytes = reinterpret_cast<const uchar *>(m_buffer.constData());
    // Only whole code units are scanned: with UTF-16 and 7 bytes past m_pos, 6 are scanned and the
    // odd byte waits for the next fill.
    const qsizetype size = m_buffer.size() - (m_buffer.size() - m_pos) % Unit;
    // For UTF-8 one byte is one unit. This works because the quote, the separators, CR and LF are
    // ASCII, and bytes of multibyte UTF-8 sequences are never below 0x80.
    auto at = [bytes](qsizetype b) -> char16_t {
        if constexpr (Unit == 1)
            return bytes[b];
        else if constexpr (BigEndian)
            return char16_t((bytes[b] << 8) | bytes[b + 1]);
        else
            return char16_t(bytes[b] | (bytes[b + 1] << 8));
    };
    const char16_t separator = m_format.separator;
    m_cells.clear();
    record.problem = CsvRecord::Problem::None;
    lines = 0;
    qsizetype firstLineEnd = -1;
    qsizetype cellFrom = m_pos, quoteEnd = m_pos;
    bool doubled = false;
    State state = State::FieldStart;

    qsizetype b = m_pos;
    for (; b < size; b += Unit) {
        const char16_t c = at(b);
        if (state == State::Quoted) {
            if (c == u'"') {
                // A quote at the buffer's end might be the first half of a doubled quote, so more
                // is read unless the device has ended.
                if (b + Unit >= size && !m_atEnd)
                    return Scan::NeedMore;
                if (b + Unit < size && at(b + Unit) == u'"') {
                    doubled = true;
                    b += Unit;
                } else {
                    quoteEnd = b;
                    state = State::AfterQuote;
                }
            } else if (isLineBreak(c)) {
                if (c == u'\r' && b + Unit >= size && !m_atEnd)
                    return Scan::NeedMore;
                // CR LF counts as one line: a CR counts only when no LF follows it, and the LF
                // then counts. firstLineEnd keeps where the quoted cell's first line ends.
                if (c == u'\n' || b + Unit >= size || at(b + Unit) != u'\n') {
                    ++lines;
                    if (firstLineEnd < 0)
                        firstLineEnd = b + Unit;
                }
            }
            // With no line break seen yet, end stays -1 and next treats the record as one
            // over-long line. Otherwise only the first line is returned, as an unclosed quote, and
            // reading resumes on the line after it.
            if (b - m_pos > kLongestRecord) {
                if (firstLineEnd < 0)
                    return Scan::Complete; // one line too long: the caller skips it
                record.problem = CsvRecord::Problem::QuoteNotClosed;
                end = firstLineEnd;
                lines = 1;
                return Scan::Complete;
            }
            continue;
        }
        if (state == State::FieldStart) {
            if (c == u'"') {
                state = State::Quoted;
                cellFrom = b + Unit;
                doubled = false;
                continue;
            }
            cellFrom = b;
            state = State::Unquoted;
        }
        // A separator or line break closes the cell: an unquoted cell spans its raw bytes, a
        // quoted one ends before its closing quote. A cell in Junk is not kept, since its problem
        // makes finishCells keep the text instead.
        if (c == separator || isLineBreak(c)) {
            if (state == State::Unquoted)
                m_cells.append({cellFrom, b, false, false});
            else if (state == State::AfterQuote)
                m_cells.append({cellFrom, quoteEnd, true, doubled});
            if (c == separator) {
                state = State::FieldStart;
                continue;
            }
            // A CR at the buffer's end may be the start of a CR LF, so more is read first.
            if (c == u'\r' && b + Unit >= size && !m_atEnd)
                return Scan::NeedMore;
            if (c == u'\r' && b + Unit < size && at(b + Unit) == u'\n')
                b += Unit;
            // end lies past the whole line break, the LF of a CR LF included.
            end = b + Unit;
            ++lines;
            return Scan::Complete;
        }
        if (state == State::AfterQuote) {
            record.problem = CsvRecord::Problem::TextAfterQuote;
            state = State::Junk;
        }
        if (b - m_pos > kLongestRecord)
            return Scan::Complete; // one line too long: the caller skips it
    }
    // The bytes ran out inside the record; only at the device's end is that the record's end.
    if (!m_atEnd)
        return Scan::NeedMore;
    // The end of the text.
    end = size;
    switch (state) {
    case State::Quoted:
        record.problem = CsvRecord::Problem::QuoteNotClosed;
        // A quote still open at the end of the text is cut back to its first line, so the lines
        // after it are read again as records.
        if (firstLineEnd >= 0) {
            end = firstLineEnd;
            lines = 1;
        }
        break;
    case State::FieldStart:
        // Text ending in "a," gets an empty last cell; when nothing was left past m_pos, no cell
        // is added, and next sees the end of the text.
        if (b > m_pos)
            m_cells.append({b, b, false, false}); // after a last separator
        break;
    case State::Unquoted:
        m_cells.append({cellFrom, size, false, false});
        break;
    case State::AfterQuote:
        m_cells.append({cellFrom, quoteEnd, true, doubled});
        break;
    case State::Junk:
        break;
    }
    return Scan::Complete;
}

CsvReader::Scan CsvReader::scanRecord(CsvRecord &record, qsizetype &end, qsizetype &lines)
{
    // end left at -1 tells next the record is over-long.
    end = -1;
    if (m_unit == 1)
        return scan<1, false>(record, end, lines);
    if (m_format.encoding == Encoding::Utf16BE)
        return scan<2, true>(record, end, lines);
    return scan<2, false>(record, end, lines);
}

// A line longer than any record: kept in part, and read over to its end
// without holding it.
void CsvReader::skipLongLine(CsvRecord &record)
{
    record.problem = CsvRecord::Problem::TooLong;
    record.cells.clear();
    // The first kKeptOfLongLine bytes are kept, rounded down to whole units, followed by an
    // ellipsis; decode clamps the range to the buffer.
    record.text = decode(m_pos, m_pos + kKeptOfLongLine - kKeptOfLongLine % m_unit, nullptr) + QChar(0x2026);
    for (;;) {
        const auto *bytes = reinterpret_cast<const uchar *>(m_buffer.constData());
        const qsizetype size = m_buffer.size() - (m_buffer.size() - m_pos) % m_unit;
        for (qsizetype b = m_pos; b < size; b += m_unit) {
            // In UTF-16 a unit is a line break only when its high byte is zero and its low byte is
            // CR or LF; in UTF-8 the byte alone decides.
            const uchar low = m_unit == 1 ? bytes[b]
                                          : (m_format.encoding == Encoding::Utf16BE ? bytes[b + 1] : bytes[b]);
            const uchar high = m_unit == 1 ? 0 : (m_format.encoding == Encoding::Utf16BE ? bytes[b] : bytes[b + 1]);
            if (high == 0 && (low == '\n' || low == '\r')) {
                m_pos = b + m_unit; // a CR LF's LF is a blank line, passed over
                ++m_line;
                return;
            }
        }
        // Every scanned byte is given up to the next fill, so the line is never held whole. The
        // loop stops at the device's end, on a read error, or when less than one unit is left.
        m_pos = size;
        if (m_atEnd || !fill() || (m_atEnd && m_buffer.size() - m_pos < m_unit))
            return;
    }
}

QString CsvReader::decode(qsizetype from, qsizetype to, bool *valid) const
{
    to = std::min(to, m_buffer.size());
    return TextEncoding::decode(m_format.encoding, QByteArrayView(m_buffer.constData() + from, std::max<qsizetype>(0, to - from)),
                                valid);
}

void CsvReader::finishCells(CsvRecord &record, qsizetype start, qsizetype end)
{
    record.cells.clear();
    record.text.clear();
    // A record with a problem skips decoding its cells and keeps only its text.
    bool valid = record.problem == CsvRecord::Problem::None;
    if (valid) {
        record.cells.reserve(m_cells.size());
        for (const Cell &cell : std::as_const(m_cells)) {
            bool ok = true;
            QString text = decode(cell.from, cell.to, &ok);
            if (cell.doubled)
                text.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            // One cell that is not valid text or that holds a NUL turns the whole record into
            // NotText; its cells are dropped and its raw text kept.
            valid = valid && ok && !text.contains(QChar(0));
            record.cells.append(text);
        }
        if (valid)
            return;
        record.problem = CsvRecord::Problem::NotText;
        record.cells.clear();
    }
    // The kept text loses its trailing line breaks; for an unclosed quote it covers the first line
    // only.
    record.text = decode(start, end, nullptr);
    while (!record.text.isEmpty() && isLineBreak(record.text.back().unicode()))
        record.text.chop(1);
}

bool CsvReader::next(CsvRecord &record)
{
    for (;;) {
        qsizetype end = -1, lines = 0;
        const Scan scanned = scanRecord(record, end, lines);
        if (scanned == Scan::NeedMore) {
            if (!fill())
                return false;
            continue;
        }
        // Taken before m_pos moves, so seek can return to this record later.
        record.offset = m_offset + m_pos;
        record.line = m_line;
        if (end < 0) {
            skipLongLine(record);
            if (!m_error.isEmpty())
                return false;
            return true;
        }
        // end at m_pos means nothing was left to read.
        if (end <= m_pos)
            return false; // the end of the text
        finishCells(record, m_pos, end);
        m_line += lines;
        m_pos = end;
        // A row such as ",,\r\n" gives three empty cells and is passed over, though its line was
        // counted.
        const bool blank = !record.broken()
                           && std::all_of(record.cells.cbegin(), record.cells.cend(),
                                          [](const QString &cell) { return cell.trimmed().isEmpty(); });
        if (!blank)
            return true;
    }
}

QList<CsvRecord> CsvReader::readAll(const QString &text, char16_t separator)
{
    // The text is read as UTF-8 with no byte-order mark, through an in-memory buffer, with the
    // default format apart from the separator.
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvFormat format;
    format.separator = separator;
    CsvReader reader(buffer, format);
    QList<CsvRecord> records;
    CsvRecord record;
    while (reader.next(record))
        records.append(record);
    return records;
}

} // namespace addresslist
