#pragma once

#include "places/PlaceQuery.h"
#include "places/PlaceTypes.h"

#include <QList>
#include <QString>
#include <array>

namespace places {

class PlaceData;

/// What the check of an address found.
struct AddressCheck {
    enum class Verdict {
        Empty,      ///< no sub-district, district, province or code in it
        NoPlace,    ///< nothing in it fits a place of the directory
        Agrees,     ///< all four parts given, and they belong together
        Incomplete, ///< what is given belongs together, but parts are missing
        Mismatch,   ///< parts that do not belong together, or an unknown name
    };

    /// One place that fits, best first.
    struct Fit {
        PlaceHit place;                     ///< shown in the address's language where the tables allow
        std::array<bool, kLevelCount> agrees{}; ///< per Level: the address gives this part of it
        QString line;                       ///< the address corrected to this place
    };

    Verdict verdict = Verdict::Empty;
    Table language = Table::Thai; ///< the language the address is written in
    /// Per Level: the part as the address gives it; empty when it does not.
    std::array<QString, kLevelCount> stated;
    /// Per Level: given after its administrative word, but no such name is known.
    std::array<bool, kLevelCount> unknown{};
    QList<Fit> fits;
    /// The rest of the address (house number, road, village ...), one line.
    QString rest;

    /// Parts given that the best place does not have.
    QList<Level> wrong() const;
    /// Parts the address does not give (a place known only by its district has no sub-district).
    QList<Level> missing() const;
};

/// Checks whether the sub-district, district, province and postal code of a
/// pasted address belong together (see AddressParser for how they are found).
///
/// Every place of both tables is scored by the parts of the address it has,
/// each name of the address standing for one part: sub-district 4, postal
/// code 3, district 2, province 1, so the place of the named sub-district
/// wins over the places of a wrong code, and a wrong province weighs least.
/// The best places are listed with the corrected line: the rest of the
/// address followed by the place's address line (AddressLine), in the
/// language of the address.
class AddressChecker {
public:
    static AddressCheck check(const PlaceData &data, const QString &address, int maxFits = 5);
};

} // namespace places
