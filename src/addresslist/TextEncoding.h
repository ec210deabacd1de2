#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace addresslist {

/// The encodings lists of addresses come in: what spreadsheets write as CSV
/// (UTF-8, with or without a byte-order mark), as "Unicode text" (UTF-16
/// with a byte-order mark) and what older Thai programs export (TIS-620, or
/// Windows-874: TIS-620 with a few punctuation marks in 0x80-0x9F).
enum class Encoding { Utf8, Utf16LE, Utf16BE, Tis620, Windows874 };

/// What the first bytes of a file say about its text.
struct Sniffed {
    enum class Kind { Text, Empty, Binary };
    Kind kind = Kind::Text;
    Encoding encoding = Encoding::Utf8;
    int bomBytes = 0; ///< the byte-order mark to skip
};

class TextEncoding {
public:
    /// Tells the encoding from `head`, the first bytes of a file (`whole`
    /// when that is the whole file). A byte-order mark decides; else text
    /// that is valid UTF-8 is UTF-8; else Thai single-byte text is
    /// Windows-874 when it uses a byte of 0x80-0x9F (control codes in
    /// TIS-620), TIS-620 otherwise. NUL bytes (without a UTF-16 mark), or
    /// bytes that are text in no encoding here, make it binary; no bytes,
    /// or a mark alone, empty.
    static Sniffed sniff(QByteArrayView head, bool whole);
    /// The same for text the user says is in `encoding`: empty or binary
    /// as that text reads.
    static Sniffed sniffAs(QByteArrayView head, bool whole, Encoding encoding);

    /// Bytes per code unit: 2 for UTF-16, else 1.
    static int unitSize(Encoding encoding) { return isUtf16(encoding) ? 2 : 1; }
    static bool isUtf16(Encoding encoding) { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE; }

    /// Decodes `bytes` (whole code units); `valid` is set false when some
    /// bytes are no text in `encoding` (they become U+FFFD).
    static QString decode(Encoding encoding, QByteArrayView bytes, bool *valid = nullptr);

    /// The byte-order mark the encoding starts a file with when it has one.
    static QByteArray byteOrderMark(Encoding encoding);

    /// "utf-8", "utf-16le", "utf-16be", "tis-620", "windows-874".
    static QString name(Encoding encoding);
    /// The encoding `name` names (also "utf8", "utf-16" for little-endian,
    /// "cp874", "tis620", any letter case); nothing for another name.
    static std::optional<Encoding> fromName(const QString &name);
    /// Every encoding, in the order the window offers them.
    static QList<Encoding> all();
};

} // namespace addresslist
