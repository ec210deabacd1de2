#pragma once

// Lists of addresses as programs write them: the same text in each encoding,
// and addresses whose verdicts the shipped postal codes give.
#include "support/TestDb.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

/// Addresses and the verdict the shipped postal codes give each.
inline const char *const kAgrees = "99 Moo 5 Suthep, Mueang Chiang Mai, Chiang Mai 50200";
inline const char *const kCorrected = "ต.สุเทพพ อ.เมือง จ.เชียงใหม่ ๕๐๑๐๐";
inline const char *const kChoose = "ต.หนองปรือ จ.ชลบุรี";
inline const char *const kUnknown = "hello world";
inline const char *const kThaiAgrees = "99 แขวงลุมพินี เขตปทุมวัน กรุงเทพฯ 10330";

inline QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

/// Thai letters in TIS-620's bytes; with `curlyQuotes`, “ and ” in Windows-874's.
inline QByteArray thaiBytes(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0E01 && u <= 0x0E5B)
            bytes.append(char(u - 0x0E01 + 0xA1));
        else if (u == 0x201C)
            bytes.append('\x93');
        else if (u == 0x201D)
            bytes.append('\x94');
        else
            bytes.append(char(u));
    }
    return bytes;
}

/// Writes `bytes` to the file `path` (made anew); returns `path`.
inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

/// The shipped text of label `key`, in English or Thai (" " when there is none, as GetWord).
inline QString shippedWord(const QString &key, bool english = true)
{
    static const QList<LabelRow> labels = shippedLabels();
    for (const LabelRow &row : labels)
        if (row.id == key)
            return english ? row.english : row.other;
    return QStringLiteral(" ");
}

} // namespace testsupport
