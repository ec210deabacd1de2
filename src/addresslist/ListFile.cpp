/*
 * Reads a list of addresses from disk. open() reads the first kHeadBytes so that TextEncoding can
 * turn away empty or binary files and ListSniffer can guess a layout. start() rewinds and reads
 * with a chosen format through a CsvReader, and next() then yields rows fitted to columnCount(). A
 * list without a header is read ahead into m_pending to count its columns, and next() hands out
 * those rows before it asks the reader for more.
 */
#include "addresslist/ListFile.h"

#include "addresslist/CsvWriter.h"
#include "addresslist/ListSniffer.h"

#include <algorithm>

namespace addresslist {

namespace {

// Records read ahead in a list without a header to tell how many columns it has.
constexpr int kColumnsFrom = 50;

} // namespace

ListFile::ListFile() = default;
ListFile::~ListFile() = default;

ListFile::Status ListFile::open(const QString &path, std::optional<Encoding> encoding)
{
    // Drops any reader left on a previous file before reopening, so next() cannot go on reading
    // the old one.
    m_reader.reset();
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return Status::CannotOpen;
    }
    m_size = m_file.size();
    m_head = m_file.read(ListSniffer::kHeadBytes);
    // True when the head holds all of the file, i.e. any file of at most kHeadBytes. The sniffers
    // then judge the last record and the last UTF-8 sequence as they stand, not as possibly cut
    // short.
    const bool whole = m_head.size() >= m_size;
    const Sniffed sniffed = encoding ? TextEncoding::sniffAs(m_head, whole, *encoding) : TextEncoding::sniff(m_head, whole);
    if (sniffed.kind == Sniffed::Kind::Empty)
        return Status::Empty;
    if (sniffed.kind == Sniffed::Kind::Binary)
        return Status::Binary;
    m_guessed = ListSniffer::format(m_head, whole, sniffed);
    return Status::Ok;
}

int ListFile::byteOrderMarkOf(Encoding encoding) const
{
    const QByteArray mark = TextEncoding::byteOrderMark(encoding);
    return !mark.isEmpty() && m_head.startsWith(mark) ? int(mark.size()) : 0;
}

bool ListFile::start(const CsvFormat &format)
{
    m_format = format;
    m_header.clear();
    m_pending.clear();
    m_error.clear();
    // Rewinds because open() has already read past the head.
    if (!m_file.isOpen() || !m_file.seek(0)) {
        m_error = m_file.errorString();
        return false;
    }
    m_reader = std::make_unique<CsvReader>(m_file, m_format);
    CsvRecord record;
    if (m_format.header) {
        if (m_reader->next(record))
            m_header = record.broken() ? QStringList{record.text} : record.cells;
        if (m_header.isEmpty())
            m_header.append(QString());
        // Returns true when the reader has no error; otherwise the comma expression stores the
        // error and yields false.
        return m_reader->error().isEmpty() || (m_error = m_reader->error(), false);
    }
    qsizetype columns = 0;
    // Rows of 3, 5 and 4 cells give 5 columns. A wider row after the 50th is left for fitToColumns
    // to trim or mark.
    while (m_pending.size() < kColumnsFrom && m_reader->next(record)) {
        columns = std::max(columns, record.cells.size());
        m_pending.append(record);
    }
    m_header = QStringList(std::max<qsizetype>(columns, 1), QString());
    if (!m_reader->error().isEmpty()) {
        m_error = m_reader->error();
        return false;
    }
    return true;
}

bool ListFile::next(CsvRecord &record)
{
    if (!m_pending.isEmpty()) {
        record = m_pending.takeFirst();
    } else if (!m_reader || !m_reader->next(record)) {
        if (m_reader && !m_reader->error().isEmpty())
            m_error = m_reader->error();
        return false;
    }
    // Rows taken from m_pending are fitted here too, since the column count was unknown when they
    // were read.
    fitToColumns(record, columnCount(), m_format.separator);
    return true;
}

qint64 ListFile::position() const
{
    return m_reader ? m_reader->position() : 0;
}

void ListFile::fitToColumns(CsvRecord &record, int columns, char16_t separator)
{
    if (record.broken() || record.cells.size() <= columns)
        return;
    // Extra cells that hold only blanks are dropped: with 3 columns, the cells a, b, c, a space
    // and an empty cell become a, b, c. Any filled extra cell turns the row into one TooManyCells
    // record, holding its cells rejoined with the separator.
    const bool extra = std::any_of(record.cells.cbegin() + columns, record.cells.cend(),
                                   [](const QString &cell) { return !cell.trimmed().isEmpty(); });
    if (!extra) {
        record.cells.resize(columns);
        return;
    }
    record.problem = CsvRecord::Problem::TooManyCells;
    record.text = CsvWriter::joined(record.cells, separator);
    record.cells.clear();
}

QStringList ListFile::outputHeader() const
{
    QStringList names = m_header;
    if (!m_format.header)
        for (qsizetype c = 0; c < names.size(); ++c)
            names[c] = QStringLiteral("column %1").arg(c + 1);
    return names + ListCheck::outputColumns();
}

QStringList ListFile::outputRow(const CsvRecord &record, const RowOutcome &outcome) const
{
    QStringList cells = record.broken() ? QStringList{record.text} : record.cells;
    // Pads short rows, and the single text cell of a broken row, with empty cells, so every row is
    // as wide as outputHeader().
    cells.resize(columnCount());
    return cells + outcome.cells();
}

} // namespace addresslist
