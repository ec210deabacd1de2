/*
 * Formats rows as delimited text. joined builds one line, quoting cells only where needed; line
 * adds CR LF and encodes the result as UTF-8; tabLine uses a tab separator; start gives the UTF-8
 * byte-order mark.
 */
#include "addresslist/CsvWriter.h"

namespace addresslist {

namespace {

// Appends `cell` to `text`, in quotes (a quote doubled) when it holds the
// separator, a quote or a line break, or starts or ends with a blank.
void appendQuoted(QString &text, const QString &cell, char16_t separator)
{
    // A blank at either end forces quotes, so " Bangkok" is written in quotes with its blank kept.
    bool needs = !cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace());
    for (qsizetype i = 0; i < cell.size() && !needs; ++i) {
        const char16_t c = cell.at(i).unicode();
        needs = c == separator || c == u'"' || c == u'\n' || c == u'\r';
    }
    if (!needs) {
        text += cell;
        return;
    }
    text += u'"';
    // Each piece is copied up to and including its quote, then one more quote is added: a"b
    // becomes "a""b".
    for (qsizetype from = 0;;) {
        const qsizetype quote = cell.indexOf(u'"', from);
        if (quote < 0) {
            text += QStringView(cell).mid(from);
            break;
        }
        text += QStringView(cell).mid(from, quote + 1 - from);
        text += u'"';
        from = quote + 1;
    }
    text += u'"';
}

} // namespace

QString CsvWriter::joined(const QStringList &cells, char16_t separator)
{
    // The estimate allows two quotes per cell plus the separators; cells with doubled quotes can
    // exceed it, and the string then grows on its own.
    qsizetype size = cells.size() + 2;
    for (const QString &cell : cells)
        size += cell.size() + 2;
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += QChar(separator);
        appendQuoted(text, cells.at(i), separator);
    }
    return text;
}

QByteArray CsvWriter::start()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

QByteArray CsvWriter::line(const QStringList &cells, char16_t separator)
{
    QString text = joined(cells, separator);
    text += QStringLiteral("\r\n");
    return text.toUtf8();
}

QString CsvWriter::tabLine(const QStringList &cells)
{
    return joined(cells, u'\t');
}

} // namespace addresslist
