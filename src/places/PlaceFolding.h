#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace places {

/// The form in which names and typed text are compared.
///
/// Letter case, blanks, hyphens, dots and other punctuation fall away; Thai
/// digits become ASCII ones; Thai tone marks and the signs above a letter
/// (่ ้ ๊ ๋ ็ ์ ๎) and ฯ fall away, so text typed without them finds names
/// with them. Latin letters meet across the usual romanisation variants:
/// ph/p, th/t, kh/k and ch/c/j are one letter each, ue and eu are u, v is w,
/// sri is si, orn before a consonant is on, and a doubled letter is one
/// ("Lumphini", "Lumpini" and "LUM-PI-NI" all fold to "lumpini").
class PlaceFolding {
public:
    struct Folded {
        QString text;
        /// origin[i]: index in the source of the character that gave text[i].
        std::vector<int> origin;
    };

    static QString key(QStringView text);
    static Folded fold(QStringView text);

    /// The part of `source` that folded characters [from, from + length) of
    /// `folded` came from, without blanks or punctuation at its ends; as
    /// {start, length} in `source`.
    static std::pair<int, int> sourceSpan(const Folded &folded, QStringView source, int from, int length);

    static bool isThai(QStringView text);
    static bool isThaiChar(QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; }
    /// True when `text` folds to digits only (a postal code or part of one).
    static bool isDigits(QStringView folded);
};

} // namespace places
