/*
 * Reads a whole UTF-8 tab-separated file, checks its header against the expected columns and each
 * row's field count, and returns the rows as string lists. Every error throws std::runtime_error
 * with a "path:line:" prefix.
 */
#include "TsvTable.h"

#include <QFile>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &path, qsizetype line, const QString &what)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what).toStdString());
}

} // namespace

TsvTable TsvTable::read(const QString &path, const QStringList &columns)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());

    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    // Decoding turns invalid bytes into U+FFFD, so any replacement character, even one written in
    // the file, is rejected.
    if (text.contains(QChar::ReplacementCharacter))
        fail(path, 1, QStringLiteral("not valid UTF-8"));

    // For example, "a\tb\n" splits into "a\tb" and "", and the empty last piece is dropped below.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line break
    if (lines.isEmpty())
        fail(path, 1, QStringLiteral("empty file"));

    TsvTable table;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Lines ending in CRLF lose their '\r', so those files read the same.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (i == 0) {
            if (fields != columns)
                fail(path, 1, QStringLiteral("header is \"%1\", expected \"%2\"")
                                  .arg(fields.join(QLatin1Char(' ')), columns.join(QLatin1Char(' '))));
            table.m_columns = fields;
            continue;
        }
        if (fields.size() != columns.size())
            fail(path, i + 1, QStringLiteral("%1 fields, expected %2").arg(fields.size()).arg(columns.size()));
        table.m_rows.append(fields);
    }
    return table;
}
