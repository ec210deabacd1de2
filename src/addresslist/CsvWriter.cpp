#include "addresslist/CsvWriter.h"

namespace addresslist {

namespace {

QString quoted(const QString &cell, char16_t separator)
{
    bool needs = !cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace());
    for (qsizetype i = 0; i < cell.size() && !needs; ++i) {
        const char16_t c = cell.at(i).unicode();
        needs = c == separator || c == u'"' || c == u'\n' || c == u'\r';
    }
    if (!needs)
        return cell;
    QString text = cell;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

QString CsvWriter::joined(const QStringList &cells, char16_t separator)
{
    QString text;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += QChar(separator);
        text += quoted(cells.at(i), separator);
    }
    return text;
}

QByteArray CsvWriter::start()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

QByteArray CsvWriter::line(const QStringList &cells, char16_t separator)
{
    return (joined(cells, separator) + QStringLiteral("\r\n")).toUtf8();
}

QString CsvWriter::tabLine(const QStringList &cells)
{
    return joined(cells, u'\t');
}

} // namespace addresslist
