#pragma once

#include "places/AddressChecker.h"

#include <QString>
#include <functional>

namespace places {

/// The verdict of an address's check in plain words, for the check of one
/// address and for each row of a list: which parts do not belong together,
/// what was read as a guess, what was added. The words are label texts,
/// looked up through `word` (the interface's GetWord).
class AddressCheckText {
public:
    using WordLookup = std::function<QString(const QString &key)>;

    static QString verdictText(const AddressCheck &check, const WordLookup &word);
    /// The caption of a part, as the lists head their columns.
    static QString partName(Level level, const WordLookup &word);
};

} // namespace places
