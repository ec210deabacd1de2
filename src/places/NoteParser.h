#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

namespace places {

/// The sub-districts a row's Note names.
///
/// The shipped notes list them, separated by commas ("Phra Sing, Si Phum,
/// Suthep"). A note written as an address instead ("หมู่ 3 ต.สุเทพ อ.เมือง
/// เชียงใหม่ ...", "Mu 3, Tambon Suthep, Amphoe ...") names its sub-district
/// after ต. / ตำบล / แขวง / Tambon / Khwaeng / Sub-district; then only those
/// names count, since the rest of it is the village, district and province.
///
/// Otherwise only the comma-separated parts that read as the name of a place
/// are taken: letters (a dot only inside a Thai abbreviation such as จ.ป.ร.),
/// no digit, a few words, no sentence punctuation and no word of a building,
/// road or telephone. The rest ("Silom Complex Tower, call 02-231-3000 before
/// delivery") stays the user's note: shown and searched as it is, never a
/// sub-district.
class NoteParser {
public:
    /// The names in note order, trimmed, each once; empty for a blank note.
    static QStringList subDistricts(QStringView note);
    /// True when `part` (one comma-separated part of a note) reads as a place's name.
    static bool readsAsName(QStringView part);

    /// The longest note read: a note that another program stored at any
    /// length is read no further than a note holds.
    static constexpr qsizetype kLongestNote = 4000;

    /// The UTF-8 bytes of a note with every run of ASCII digits written as
    /// one "0" (in `buffer` when that changes anything): notes with the same
    /// shape, the same words around another house, village or telephone
    /// number, name the same sub-districts, since a digit only ever ends a
    /// name. A note longer than is read is its own shape.
    static QByteArrayView shape(QByteArrayView utf8, QByteArray &buffer);
};

} // namespace places
