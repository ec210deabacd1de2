#pragma once

#include "places/AddressParser.h"
#include "places/PlaceQuery.h"

#include <QString>
#include <array>

namespace places {

/// How one place reads an address: for each of its parts, the mention of the
/// address that states it (or -1) and whether it names that part as written.
struct AddressReading {
    std::array<int, 3> mention{-1, -1, -1}; ///< per name Level: index in Parsed::mentions
    std::array<bool, 3> agrees{};           ///< that mention names the place's part
    bool codeAgrees = false;
};

/// Writes an address again for the place it was read as, changing only what
/// is wrong: a wrong or misspelt name is replaced where it stands (its
/// administrative word kept), a missing part is put beside the parts around
/// it in the address's own style (ต. or ตำบล, Tambon or Sub-district, with
/// commas or without), a wrong code is replaced in the digits it was written
/// in. Everything else (name, house, street, phone, line breaks) stays.
class AddressWriter {
public:
    /// `place` per Table: the place as each table names it.
    static QString corrected(const QString &address, const AddressParser::Parsed &parsed,
                             const AddressReading &reading, const std::array<PlaceHit, kTableCount> &place,
                             Table language);
    /// The address in the other language than it is written in: the text
    /// that is not the place, with the place's address line in `place`'s
    /// language where the place's parts stood.
    static QString withLine(const QString &address, const AddressParser::Parsed &parsed,
                            const AddressReading &reading, const PlaceHit &place);
};

} // namespace places
