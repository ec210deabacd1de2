#pragma once

#include <QByteArray>
#include <QStringList>

namespace addresslist {

/// Writes lists as a spreadsheet opens them: UTF-8 after a byte-order mark
/// (so Thai reads as Thai), cells separated by commas, lines ending in CR LF,
/// a cell in double quotes when it holds a separator, a quote, a line break
/// or blanks at an end, its quotes doubled (RFC 4180).
class CsvWriter {
public:
    /// The byte-order mark a written list starts with.
    static QByteArray start();
    /// `cells` as one line of text (no line break), quoted as needed.
    static QString joined(const QStringList &cells, char16_t separator = u',');
    /// One line of `cells`, its line break included.
    static QByteArray line(const QStringList &cells, char16_t separator = u',');
    /// `cells` as tab-separated text, as a spreadsheet pastes it: a cell
    /// holding a tab, a line break or a quote in double quotes.
    static QString tabLine(const QStringList &cells);
};

} // namespace addresslist
