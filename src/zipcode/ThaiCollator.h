#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

/// Thai dictionary order, with a case-insensitive order for Latin text.
///
/// Levels, compared one after another:
///  1. letters: Thai consonants and vowels in dictionary order; a leading vowel
///     (เ แ โ ใ ไ) is weighed after the consonant it stands before, so
///     "เชียงใหม่" files under ช, after every name spelt ช + another vowel;
///     Latin letters folded to one case; Thai digits weigh as ASCII digits;
///  2. tone marks and other signs above or below a letter (่ ้ ๊ ๋ ็ ์ ํ ๎);
///  3. letter case and the kind of digit;
///  4. the text itself, so distinct texts never compare equal.
///
/// Latin text sorts before Thai text.
class ThaiCollator {
public:
    /// Bytes that compare with memcmp (or QByteArray's operator<) in the order above.
    static QByteArray sortKey(QStringView text);
    /// Negative, zero or positive as `a` sorts before, with or after `b`.
    static int compare(QStringView a, QStringView b);
    static bool lessThan(QStringView a, QStringView b) { return compare(a, b) < 0; }
};
