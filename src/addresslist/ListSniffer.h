#pragma once

#include "addresslist/CsvReader.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace addresslist {

/// The layout of a list, guessed from its first bytes: the separator that
/// splits its first records into the same number of cells most often, and
/// whether its first record names the columns.
class ListSniffer {
public:
    /// Bytes read from the start of a file to guess from.
    static constexpr qsizetype kHeadBytes = 64 * 1024;

    /// The format of the text that starts with `head` (`whole`: that is all
    /// of it), whose encoding `sniffed` tells.
    static CsvFormat format(QByteArrayView head, bool whole, const Sniffed &sniffed);
    /// Comma, semicolon or tab.
    static char16_t separator(QByteArrayView head, bool whole, const CsvFormat &encoding);
    /// The first records of the text (at most `most`) read with `format`,
    /// the header included; a record cut by the end of `head` is left out.
    static QList<CsvRecord> firstRecords(QByteArrayView head, bool whole, const CsvFormat &format, int most);
    /// True when the first of `records` reads as the names of the columns: a
    /// cell is a usual column name ("address", "ที่อยู่", "zip", ...), or a
    /// column whose cells below hold digits has none in the first.
    static bool hasHeader(const QList<CsvRecord> &records);
};

} // namespace addresslist
