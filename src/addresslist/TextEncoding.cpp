/*
 * Detects and decodes the encodings a list may come in. sniff() looks for a byte-order mark and
 * hands UTF-16 to sniffAs(); otherwise it scans the raw bytes once, counting control and high
 * bytes, to choose among empty, binary, UTF-8 and the two Thai single-byte codes. sniffAs()
 * instead decodes the head in the given encoding and judges the characters. decode() serves every
 * encoding, the Thai codes going through kWindows874, which is built at compile time.
 */
#include "addresslist/TextEncoding.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace addresslist {

namespace {

constexpr char16_t kUndefined = 0xFFFD;

// Windows-874: TIS-620's Thai letters in 0xA1-0xFB, a no-break space in 0xA0,
// and some punctuation in 0x80-0x9F.
constexpr std::array<char16_t, 128> windows874()
{
    // Every entry starts undefined, so any byte not assigned below decodes as U+FFFD.
    std::array<char16_t, 128> table{};
    for (char16_t &c : table)
        c = kUndefined;
    table[0x00] = 0x20AC;
    table[0x05] = 0x2026;
    const char16_t quotes[] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014};
    for (int i = 0; i < 7; ++i)
        table[0x11 + i] = quotes[i];
    table[0x20] = 0x00A0;
    // Bytes map in order from 0xA1 onto 0x0E01 upward, except 0xDB to 0xDE, which stay undefined.
    for (int b = 0xA1; b <= 0xFB; ++b)
        if (b < 0xDB || b > 0xDE)
            table[b - 0x80] = char16_t(0x0E01 + (b - 0xA1));
    return table;
}

constexpr std::array<char16_t, 128> kWindows874 = windows874();

char16_t thaiByte(Encoding encoding, uchar b)
{
    if (b < 0x80)
        return b;
    // TIS-620 still uses the table for 0xA0 and above.
    if (encoding == Encoding::Tis620 && b < 0xA0)
        return kUndefined; // control codes in TIS-620
    return kWindows874[b - 0x80];
}

// Length of the valid UTF-8 sequence at `p` (of `n` bytes left): 0 when it
// is not valid, -1 when it is cut short by the end of `n`.
int utf8Sequence(const uchar *p, qsizetype n)
{
    const uchar b = p[0];
    int length = 0;
    char32_t least = 0;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4, least = 0x10000;
    else
        return 0;
    // Keeps the payload bits of the lead byte: 0x7F >> length is 0x1F for two bytes, 0x0F for
    // three and 0x07 for four.
    char32_t c = b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (i >= n)
            return -1;
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below the 0x800 a three-byte form needs),
    // values past U+10FFFF and surrogate values.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

bool isValidUtf8(QByteArrayView bytes, bool whole)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8Sequence(p + i, n - i);
        // Only the last sequence can be cut. When more of the file follows, a character split at
        // the boundary does not count against UTF-8.
        if (length == -1)
            return !whole; // cut by the end of what was read
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isControl(uchar b)
{
    return b < 0x20 ? !(b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\v') : b == 0x7F;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

Sniffed TextEncoding::sniff(QByteArrayView head, bool whole)
{
    Sniffed s;
    if (head.startsWith("\xEF\xBB\xBF"))
        s.bomBytes = 3;
    else if (head.startsWith("\xFF\xFE"))
        s.encoding = Encoding::Utf16LE, s.bomBytes = 2;
    else if (head.startsWith("\xFE\xFF"))
        s.encoding = Encoding::Utf16BE, s.bomBytes = 2;
    const QByteArrayView body = head.sliced(s.bomBytes);

    if (isUtf16(s.encoding))
        return sniffAs(head, whole, s.encoding);

    qsizetype controls = 0, high = 0, undefinedThai = 0, c1 = 0;
    bool blank = true;
    for (const char ch : body) {
        const auto b = uchar(ch);
        if (b == 0) {
            s.kind = Sniffed::Kind::Binary;
            return s;
        }
        controls += isControl(b) ? 1 : 0;
        blank = blank && isBlank(b);
        if (b >= 0x80) {
            ++high;
            c1 += b < 0xA0 ? 1 : 0;
            undefinedThai += thaiByte(Encoding::Windows874, b) == kUndefined ? 1 : 0;
        }
    }
    // An empty body counts as blank, so a whole file with no bytes, or with a mark alone, is
    // Empty. A NUL anywhere has already returned Binary.
    if (whole && blank) {
        s.kind = Sniffed::Kind::Empty;
        return s;
    }
    // More than 1% control bytes means binary: a 2000-byte body with 21 controls gives 2100 >
    // 2000.
    if (controls * 100 > body.size()) {
        s.kind = Sniffed::Kind::Binary;
        return s;
    }
    // A head with no byte at 0x80 or above stays UTF-8 without the validity scan.
    if (high == 0 || isValidUtf8(body, whole))
        return s; // UTF-8 (plain ASCII included)
    // Bytes that are no character of the Thai single-byte code make it
    // something else: a spreadsheet's own format, a picture, an archive.
    if (undefinedThai * 50 > high) {
        // Reached when more than 2% of the high bytes are undefined in Windows-874: 3 of 100 gives
        // 150 > 100.
        s.kind = Sniffed::Kind::Binary;
        return s;
    }
    s.encoding = c1 > 0 ? Encoding::Windows874 : Encoding::Tis620;
    return s;
}

Sniffed TextEncoding::sniffAs(QByteArrayView head, bool whole, Encoding encoding)
{
    Sniffed s;
    s.encoding = encoding;
    const QByteArray mark = byteOrderMark(encoding);
    s.bomBytes = !mark.isEmpty() && head.startsWith(mark) ? int(mark.size()) : 0;
    const QByteArrayView body = head.sliced(s.bomBytes);
    // Drops a trailing half code unit: 7 UTF-16 bytes after the mark decode as 6.
    const QString text = decode(encoding, body.first(body.size() - body.size() % unitSize(encoding)));
    qsizetype controls = 0;
    bool blank = true;
    for (const QChar c : text) {
        controls += c.unicode() < 0x80 && isControl(uchar(c.unicode())) ? 1 : 0;
        blank = blank && isBlank(c.unicode());
    }
    // A single NUL means binary even when it is far under the 1% limit applied to the other
    // control characters.
    if (whole && blank)
        s.kind = Sniffed::Kind::Empty;
    else if (text.contains(QChar(0)) || controls * 100 > text.size())
        s.kind = Sniffed::Kind::Binary;
    return s;
}

QString TextEncoding::decode(Encoding encoding, QByteArrayView bytes, bool *valid)
{
    if (valid)
        *valid = true;
    switch (encoding) {
    case Encoding::Utf8: {
        // ASCII bytes read the same as Latin-1, which skips the UTF-8 decoder.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
            return QString::fromLatin1(bytes); // plain ASCII, as most cells of a list are
        // Stateless: nothing carries over between calls, so each call decodes its bytes on their
        // own.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (valid && decoder.hasError())
            *valid = false;
        return text;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        // Half the byte count, rounded down. The loop stops before an odd last byte, and this path
        // never sets valid to false.
        QString text(bytes.size() / 2, Qt::Uninitialized);
        const auto *p = reinterpret_cast<const uchar *>(bytes.data());
        const bool little = encoding == Encoding::Utf16LE;
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            *out++ = little ? char16_t(p[i] | (p[i + 1] << 8)) : char16_t((p[i] << 8) | p[i + 1]);
        return text;
    }
    case Encoding::Tis620:
    case Encoding::Windows874:
        break;
    }
    // The Thai codes give exactly one UTF-16 unit per byte, so the text is sized once and written
    // in place.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    bool ok = true;
    for (const char ch : bytes) {
        const char16_t c = thaiByte(encoding, uchar(ch));
        ok = ok && c != kUndefined;
        *out++ = c;
    }
    if (valid)
        *valid = ok;
    return text;
}

QByteArray TextEncoding::byteOrderMark(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case Encoding::Utf16LE:
        return QByteArrayLiteral("\xFF\xFE");
    case Encoding::Utf16BE:
        return QByteArrayLiteral("\xFE\xFF");
    case Encoding::Tis620:
    case Encoding::Windows874:
        break;
    }
    return {};
}

QString TextEncoding::name(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("utf-8");
    case Encoding::Utf16LE:
        return QStringLiteral("utf-16le");
    case Encoding::Utf16BE:
        return QStringLiteral("utf-16be");
    case Encoding::Tis620:
        return QStringLiteral("tis-620");
    case Encoding::Windows874:
        break;
    }
    return QStringLiteral("windows-874");
}

std::optional<Encoding> TextEncoding::fromName(const QString &name)
{
    // Folds case and drops '-' and '_', so " UTF_16BE " becomes utf16be.
    QString n = name.trimmed().toLower();
    n.remove(u'-').remove(u'_');
    if (n == u"utf8")
        return Encoding::Utf8;
    if (n == u"utf16" || n == u"utf16le")
        return Encoding::Utf16LE;
    if (n == u"utf16be")
        return Encoding::Utf16BE;
    if (n == u"tis620")
        return Encoding::Tis620;
    if (n == u"windows874" || n == u"cp874")
        return Encoding::Windows874;
    return std::nullopt;
}

QList<Encoding> TextEncoding::all()
{
    return {Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE, Encoding::Tis620, Encoding::Windows874};
}

} // namespace addresslist
