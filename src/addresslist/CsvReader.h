#pragma once

#include "addresslist/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace addresslist {

/// How a list's text is laid out.
struct CsvFormat {
    Encoding encoding = Encoding::Utf8;
    int bomBytes = 0;         ///< the byte-order mark the text starts after
    char16_t separator = u','; ///< ',', ';' or '\t'
    bool header = true;       ///< the first record names the columns
};

/// One record of a list: the cells of one row, which quotes may spread over
/// several lines.
struct CsvRecord {
    /// Why a record could not be read as cells.
    enum class Problem : quint8 {
        None,
        QuoteNotClosed, ///< a quoted cell runs to the end of the file (or past any sane length)
        TextAfterQuote, ///< a closing quote followed by more than a separator or the line's end
        NotText,        ///< bytes that are no text in the encoding, or a NUL
        TooLong,        ///< a line longer than CsvReader::kLongestRecord bytes
        TooManyCells,   ///< more cells than the list has columns (set by the list, not the reader)
    };

    qint64 offset = 0; ///< of its first byte in the file
    qint64 line = 0;   ///< the line it starts on, from 1 (a header is line 1)
    QStringList cells;
    Problem problem = Problem::None;
    /// For a record with a problem: its text as it stands (the first line
    /// only for a quote that is not closed, which is read again as the
    /// start of the next record's line).
    QString text;

    bool broken() const { return problem != Problem::None; }
};

/// Reads the records of a list from a device, one at a time, holding at
/// most one record and one block of the file in memory (RFC 4180: cells
/// between separators; a cell in double quotes may hold separators, line
/// breaks and doubled quotes; lines end with CR LF, LF or CR).
///
/// A record that cannot be read as cells is returned with its problem and
/// its text, and reading goes on after it: after a quote that is never
/// closed, on the next line. Blank lines (no cell holds anything) are
/// passed over, though counted as lines.
class CsvReader {
public:
    /// Longest record read as cells, in bytes; a quoted cell longer than
    /// this is taken for a quote that is not closed.
    static constexpr qsizetype kLongestRecord = 1 << 20;

    /// Reads `device` (open, seekable or not) from its start, after the
    /// byte-order mark `format` names.
    CsvReader(QIODevice &device, const CsvFormat &format);

    /// Reads on from `offset`, the start of a record on line `line`
    /// (as CsvRecord gives them). False when the device cannot seek there.
    bool seek(qint64 offset, qint64 line);

    /// The next record; false at the end of the text or when the device
    /// fails (error() is then set).
    bool next(CsvRecord &record);

    /// Bytes read through so far, from the start of the file.
    qint64 position() const { return m_offset + m_pos; }
    /// What went wrong reading the device; empty when nothing did.
    QString error() const { return m_error; }

    /// The cells of `text` (a list pasted from a spreadsheet, or a test's
    /// lines), read as a UTF-8 list of this format.
    static QList<CsvRecord> readAll(const QString &text, char16_t separator);

private:
    enum class Scan { Complete, NeedMore };
    struct Cell {
        qsizetype from, to; // bytes, in m_buffer
        bool quoted;
        bool doubled; // holds "" for a quote
    };

    template <int Unit, bool BigEndian>
    Scan scan(CsvRecord &record, qsizetype &end, qsizetype &lines);
    Scan scanRecord(CsvRecord &record, qsizetype &end, qsizetype &lines);
    bool fill();
    void skipLongLine(CsvRecord &record);
    QString decode(qsizetype from, qsizetype to, bool *valid) const;
    void finishCells(CsvRecord &record, qsizetype start, qsizetype end);

    QIODevice &m_device;
    CsvFormat m_format;
    int m_unit = 1;
    QByteArray m_buffer;
    qsizetype m_pos = 0;  // next byte to read in m_buffer
    qint64 m_offset = 0;  // of m_buffer's first byte in the file
    qint64 m_line = 1;    // of the byte at m_pos
    bool m_atEnd = false; // the device has no more bytes
    QString m_error;
    QList<Cell> m_cells;
};

} // namespace addresslist
