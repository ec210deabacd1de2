#pragma once

#include "places/AddressParser.h"
#include "places/AddressWriter.h"

#include <vector>

namespace places {

class PlaceData;

/// The parts a place is named by: sub-district, district, province.
constexpr int kNameLevels = 3;

/// A place an address may name, as the address reads for it.
struct Scored {
    quint32 place = 0;
    int score = 0;
    AddressReading reading;
};

/// Scores the places that have a name the address gives, or its code: with
/// `every`, lists all of them that score above 0 (their score left 0); else
/// scores only those that may score at least half as well as the best, the
/// others being left out of the check anyway. Each place's most (what the
/// names that bring it may give it, and its code's weight) lets those that
/// cannot fit go unscored.
///
/// Thread-safe as AddressChecker::check is.
std::vector<Scored> scoreAll(const PlaceData &data, const AddressParser::Parsed &parsed, qint64 code, bool every);

} // namespace places
