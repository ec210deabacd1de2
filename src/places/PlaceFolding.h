#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

namespace places {

/// The forms in which names and typed text are compared.
///
/// key(): letter case, blanks, hyphens, dots and other punctuation fall away;
/// Thai digits become ASCII ones; Thai tone marks and the signs above a letter
/// (่ ้ ๊ ๋ ็ ์ ๎) and ฯ fall away, so text typed without them finds names
/// with them. Latin letters meet across the usual romanisation variants, read
/// from data/place_variants.tsv (compiled into the program: ph/p, th/t, ch/j,
/// ue/u, a final d/t, a silent r after a vowel, ...), and a doubled letter is
/// one ("Lumphini", "Lumpini" and "LUM-PI-NI" all fold to "lumpini").
///
/// plain(): the text as it was spelt, tone marks and romanisation kept; only
/// case, blanks and punctuation fall away. A name whose plain form holds the
/// plain form of what was typed was spelt as typed.
///
/// loose(): key() with the Thai letters that sound alike made one (ใ/ไ, ญ/ย,
/// ร/ล, ศ/ษ/ส, ...), for telling a misspelt name from another.
class PlaceFolding {
public:
    struct Folded {
        QString text;
        /// origin[i]: index in the source of the character that gave text[i].
        std::vector<int> origin;
    };

    /// One romanisation variant: `from` is read as `to` where `where` allows.
    struct Variant {
        enum class Where { Anywhere, End, VowelEnd };
        QString from, to;
        Where where = Where::Anywhere;
    };

    static QString key(QStringView text);
    static Folded fold(QStringView text);
    static QString plain(QStringView text);
    static QString loose(QStringView key);

    /// The part of `source` that folded characters [from, from + length) of
    /// `folded` came from, without blanks or punctuation at its ends; as
    /// {start, length} in `source`.
    static std::pair<int, int> sourceSpan(const Folded &folded, QStringView source, int from, int length);

    static bool isThai(QStringView text);
    static bool isThaiChar(QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; }
    /// True when `text` folds to digits only (a postal code or part of one).
    static bool isDigits(QStringView folded);

    /// The variants compiled into the program (data/place_variants.tsv).
    static const QList<Variant> &variants();
    /// Reads that file's format: From, To ("-" for nothing), Where (anywhere,
    /// end: not before a vowel, vowel-end: also after a vowel) and Why; lines
    /// starting with # are comments.
    static QList<Variant> variantsFromTsv(const QByteArray &utf8);
};

} // namespace places
