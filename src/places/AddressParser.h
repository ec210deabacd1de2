#pragma once

#include "places/PlaceTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace places {

class PlaceData;

/// Picks out of a pasted address (Thai or English, one line or several,
/// parts in any order) the names of places it mentions and its postal code.
///
/// A name after an administrative word (ต.สุเทพ, อำเภอเมืองเชียงใหม่,
/// Tambon Suthep; in English also before one: Suthep Sub-district) is taken
/// as that part of the address, known or not. Other text is looked up: the
/// longest run of words (Thai: of letters) that is a known name, as the
/// index folds it, or a well-known other name. House numbers, and the road,
/// lane or village named after ถนน / ซอย / หมู่ / Road / Soi / Moo ..., are
/// not looked up. The code is the last group of five digits (Thai digits
/// too) that is a known code, else the last group of five digits.
class AddressParser {
public:
    struct Mention {
        int start = 0, end = 0;         ///< in the address, with its administrative word
        QString name;                   ///< the name as written
        std::optional<Level> level;     ///< the part its administrative word names
        std::vector<quint32> names;     ///< ids of the known names it may be; empty: unknown
    };

    struct Parsed {
        QList<Mention> mentions;
        QString code;           ///< as ASCII digits; empty when none
        int codeStart = -1, codeEnd = -1;
        bool thai = false;      ///< the address is written in Thai
    };

    static Parsed parse(const PlaceData &data, const QString &address);
};

} // namespace places
