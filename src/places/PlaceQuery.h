#pragma once

#include "places/PlaceTypes.h"

#include <QList>
#include <QString>

namespace places {

class PlaceData;

/// One place found, as it is shown.
struct PlaceHit {
    quint32 place = 0; ///< id in PlaceData
    Table table = Table::Thai;  ///< the table whose names are shown
    qint64 row = 0;             ///< a row of that table that gives the place
    /// True when the place is only in the other language's table (the two
    /// editions differ there): its names are shown as that table has them.
    bool otherEdition = false;
    bool districtOnly = false; ///< from a row that names no sub-district
    QString zipCode, subDistrict, district, province;

    Level level = Level::SubDistrict; ///< the part that matched (of several words: the smallest)
    Quality quality = Quality::None;  ///< of the word that matched worst
    /// Matched only as the folding meets spellings (tone marks left out, a
    /// romanisation variant), not as it was typed.
    bool variant = false;
    /// Matched only as a guess at a misspelt name (a small edit away).
    bool guess = false;
    /// The typed part inside the shown text of `level`; length 0 when the
    /// match was through `matchedName`.
    int markStart = 0, markLength = 0;
    /// When the text matched a name that is not shown (the other edition's
    /// name of the part, or a well-known other name): that name and the typed
    /// part inside it.
    QString matchedName;
    int matchedStart = 0, matchedLength = 0;

    QString text(Level part) const;
};

struct PlaceResults {
    QList<PlaceHit> hits; ///< the best `limit` places, best first
    int total = 0;        ///< every place that matched
};

/// Finds the places whose sub-district, district, province or code matches
/// typed text, in both tables, one result per place, shown in the names of
/// `shownIn` where that table has the place.
///
/// The words of the text may name different parts of a place, in any order,
/// with or without commas and the administrative words ("Suthep Chiang Mai",
/// "ต.สุเทพ จ.เชียงใหม่", "Hua Mak 10240"): a place matches when every word
/// (or run of words) matches one of its parts. A name matches from its start
/// or from the start of one of its words (folded: PlaceFolding); a Latin name
/// also from inside a word once three letters are typed; a code from its
/// start only. When that finds few places, the names a small edit away
/// (Spelling) are offered after them, marked as guesses.
///
/// Order: every word matched as spelt beats a match through the folding
/// (tone marks left out, romanisation variants), which beats a guess; within
/// that, the whole name beats its start, the start of a word, inside a word;
/// fewer runs of words first; then the larger part first (a province's seat
/// district before the rest of the province; in a district, the sub-district
/// of its own name, then the lower code); then dictionary order of the
/// matched name, then of province, district, sub-district and code.
class PlaceQuery {
public:
    static PlaceResults find(const PlaceData &data, const QString &text, Table shownIn, int limit);

    /// Place `place` as shown in `shownIn`: its counterpart there when row
    /// pairing gives one, else itself (otherEdition); nothing marked.
    static PlaceHit describe(const PlaceData &data, quint32 place, Table shownIn);
    /// The id of the place describe() shows for `place` in `shownIn`.
    static quint32 shownPlace(const PlaceData &data, quint32 place, Table shownIn);
};

} // namespace places
