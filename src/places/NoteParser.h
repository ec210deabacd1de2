#pragma once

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
class NoteParser {
public:
    /// The names in note order, trimmed, each once; empty for a blank note.
    static QStringList subDistricts(QStringView note);
};

} // namespace places
