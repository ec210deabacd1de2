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
        Agrees,    ///< names one place, every part given, all as written
        Corrected, ///< names one place best, but a part is wrong, misspelt or missing
        Choose,    ///< several places fit as well: the user chooses among `fits`
        Unknown,   ///< nothing in it names a place of the directory (or it was refused)
    };

    /// One place that fits, best first.
    struct Fit {
        PlaceHit place;                         ///< in the address's language where the tables allow
        PlaceHit otherPlace;                    ///< the same place in the other language
        std::array<bool, kLevelCount> agrees{}; ///< per Level: the address gives this part of it as written
        /// Per Table: the address as it should be written for this place. In
        /// the address's own language the user's text with only the place's
        /// parts put right (lines, house, street, phone kept where they
        /// are); in the other the user's other text with the place's address
        /// line (AddressLine) where the place stood.
        std::array<QString, kTableCount> address;

        const QString &addressIn(Table table) const { return address[size_t(table)]; }
    };

    Verdict verdict = Verdict::Unknown;
    bool refused = false;           ///< longer than any address (AddressChecker::kLongestAddress): not read
    Table language = Table::Thai;   ///< the language the address is written in
    /// Per Level: the part as the address gives it; empty when it does not.
    std::array<QString, kLevelCount> stated;
    /// Per Level: given, but neither a known name nor near one.
    std::array<bool, kLevelCount> unknown{};
    /// Per Level: given misspelt, and read as the nearest known name.
    std::array<bool, kLevelCount> guessed{};
    QList<Fit> fits;

    /// Parts given that the best place does not have as written.
    QList<Level> wrong() const;
    /// Parts the address does not give (a place known only by its district has no sub-district).
    QList<Level> missing() const;

    /// "agrees", "corrected", "choose" or "unknown": the word the command line and other programs read.
    static QString word(Verdict verdict);
};

/// Checks whether the sub-district, district, province and postal code of a
/// pasted address belong together (see AddressParser for how they are found).
///
/// Every place that has a name the address gives is scored by the parts it
/// has, each name of the address standing for one part: sub-district 4,
/// postal code 3, district 2, province 1 (a little less for a name read as a
/// guess, a little more for one after its administrative word), so the
/// place of the named sub-district wins over the places of a
/// wrong code, and a wrong province weighs least. A misspelt name is read as
/// the nearest names of the places the rest of the address points to (or of
/// all names of its part), a small edit away (Spelling).
///
/// Thread-safe: any number of checks may run at once on one PlaceData that
/// nobody changes meanwhile. The time grows with the length of the text;
/// a text longer than kLongestAddress is refused unread.
class AddressChecker {
public:
    static constexpr int kLongestAddress = 4000;
    static constexpr int kFits = 5; ///< the most places a check offers

    /// With `otherLanguage` false, each fit's address is written only in
    /// the address's own language (the other stays empty), for a caller
    /// that shows no other.
    static AddressCheck check(const PlaceData &data, const QString &address, int maxFits = kFits,
                              bool otherLanguage = true);
};

} // namespace places
