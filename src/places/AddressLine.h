#pragma once

#include "places/PlaceTypes.h"

#include <QString>

namespace places {

struct PlaceHit;

/// The address line of a place, in the form the Thai post expects, in the
/// language of the table its names come from:
///   Thai, Bangkok:    แขวงลุมพินี เขตปทุมวัน กรุงเทพมหานคร 10330
///   Thai, elsewhere:  ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200
///   English, Bangkok: Khwaeng Lumphini, Khet Pathum Wan, Bangkok 10330
///   English:          Tambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200
/// The English line keeps the Thai words for the areas (as the post's own
/// English forms do), so a clerk reads it as the Thai address. A place known
/// only by its district (a row without sub-districts) has no sub-district part.
class AddressLine {
public:
    struct Parts {
        QString subDistrict, district, province, zipCode;
        bool districtOnly = false;
    };

    static QString format(Table language, const Parts &parts);
    static QString format(const PlaceHit &hit);
    static bool isBangkok(const QString &province);
};

} // namespace places
