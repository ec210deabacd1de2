#pragma once

#include "places/PlaceTypes.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace places {

class PlaceData;

/// Picks out of a pasted address (Thai or English, one line or several,
/// parts in any order, with or without commas) the names of places it
/// mentions and its postal code, with where each stands in the text.
///
/// A name after an administrative word (ต.สุเทพ, อำเภอเมืองเชียงใหม่,
/// Tambon Suthep; in English also before one: Suthep Sub-district) is taken
/// as that part of the address. Other text is looked up: the longest run of
/// words (Thai: of letters) that is a known name, as the index folds it, or a
/// well-known other name (กทม., Bangkok, ...). "อ.เมือง", "Amphoe Muang" or
/// "Mueang" alone stand for a province's seat district. House numbers, and
/// the road, lane or village named with ถนน / ซอย / หมู่ / Road / Soi / Moo
/// ..., are not looked up. A name that is not known (misspelt) is kept whole
/// as an unread name, to be guessed at. The code is the last group of five
/// digits (Thai digits too) that is a known code, else the last such group.
///
/// Reads each character a bounded number of times: the time grows with the
/// length of the text, never faster.
class AddressParser {
public:
    struct Mention {
        int start = 0, end = 0;         ///< in the address, with its administrative word
        int nameStart = 0, nameEnd = 0; ///< the name alone
        QString name;                   ///< the name as written
        std::optional<Level> level;     ///< the part its administrative word names
        std::vector<quint32> names;     ///< ids of the known names it may be; empty while unread
        bool plain = false;             ///< found without an administrative word
        bool seat = false;              ///< "เมือง" / "Mueang" alone: a province's seat district
        bool guess = false;             ///< not a known name: `names` are guesses at it
        /// When a known name ran on into more letters (ต.สุเทพพ): the end of
        /// that known start, which stands if no guess at the whole fits; else 0.
        int overrun = 0;
    };

    /// How the address writes its parts, for adding a part it lacks.
    struct Style {
        bool thaiShortWords = false; ///< ต. อ. จ.
        bool thaiWords = false;      ///< ตำบล อำเภอ จังหวัด แขวง เขต
        bool latinWordsBefore = false; ///< Tambon, Amphoe, Khwaeng, Khet
        bool latinWordsAfter = false;  ///< Sub-district, District, Province
        bool commas = false;
        bool thaiDigits = false;
    };

    struct Parsed {
        QList<Mention> mentions; ///< in text order
        QString code;            ///< as ASCII digits; empty when none
        int codeStart = -1, codeEnd = -1;
        bool thai = false;       ///< the address is written in Thai
        Style style;
    };

    static Parsed parse(const PlaceData &data, const QString &address);
};

} // namespace places
