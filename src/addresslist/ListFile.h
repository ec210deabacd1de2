#pragma once

#include "addresslist/CsvReader.h"
#include "addresslist/ListCheck.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <optional>

namespace addresslist {

/// A list of addresses in a file, as it comes: what its first bytes tell of
/// its encoding, separator and header, its columns, and its rows read one at
/// a time (a file of any size takes one block of memory).
class ListFile {
public:
    enum class Status {
        Ok,
        CannotOpen, ///< error() has the system's words
        Empty,      ///< no bytes, a byte-order mark alone, or blank lines only
        Binary,     ///< no text: a picture, an archive, a spreadsheet's own file
    };

    ListFile();
    ~ListFile();

    /// Opens `path` and guesses its layout from its first bytes; its
    /// encoding is `encoding` when the user gave one.
    Status open(const QString &path, std::optional<Encoding> encoding = std::nullopt);
    QString path() const { return m_file.fileName(); }
    QString error() const { return m_error; }
    qint64 size() const { return m_size; }
    /// The layout guessed by open().
    const CsvFormat &guessedFormat() const { return m_guessed; }
    /// The length of the byte-order mark of `encoding` when the file starts
    /// with it, else 0 (for a format whose encoding the user chose).
    int byteOrderMarkOf(Encoding encoding) const;

    /// Reads from the top with `format` (the guess, or the user's choice):
    /// the header, when it has one, and the columns. False when the file
    /// cannot be read (error()).
    bool start(const CsvFormat &format);
    const CsvFormat &format() const { return m_format; }
    /// The names of the columns: the header's cells, or empty names.
    const QStringList &header() const { return m_header; }
    int columnCount() const { return int(m_header.size()); }

    /// The next row after the header; a row with more cells than the list
    /// has columns (unless the extra ones are empty) is marked TooManyCells.
    /// False at the end, or when the file fails (error()).
    bool next(CsvRecord &record);
    /// Bytes read through so far.
    qint64 position() const;

    /// A record of a list with `columns` columns, as next() gives it.
    static void fitToColumns(CsvRecord &record, int columns, char16_t separator);

    /// The columns of the list as written out: its own (a list without a
    /// header gets "column 1", "column 2", ...) and ListCheck::outputColumns().
    QStringList outputHeader() const;
    /// A row as written out: its cells (a row that could not be read: its
    /// text in the first) and those of `outcome`.
    QStringList outputRow(const CsvRecord &record, const RowOutcome &outcome) const;

private:
    QFile m_file;
    QString m_error;
    qint64 m_size = 0;
    QByteArray m_head;
    CsvFormat m_guessed;
    CsvFormat m_format;
    QStringList m_header;
    std::unique_ptr<CsvReader> m_reader;
    QList<CsvRecord> m_pending; // read ahead to count the columns of a list without a header
};

} // namespace addresslist
