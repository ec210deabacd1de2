#pragma once

#include "places/AddressChecker.h"

#include <QStringList>
#include <atomic>
#include <optional>

class QThreadPool;

namespace addresslist {

/// What a row of a checked list gets in the columns added to it.
struct RowOutcome {
    QString verdict; ///< agrees, corrected, choose, unknown; empty for a row that could not be read
    QString address; ///< as it should be written (as given while there is no one place)
    QString code, subDistrict, district, province; ///< of the one place; empty without one
    std::optional<quint32> place;                  ///< that place (in PlaceData), as shown

    /// The six added cells, in the order of ListCheck::outputColumns().
    QStringList cells() const { return {verdict, address, code, subDistrict, district, province}; }
};

/// The check of the addresses of a list, row by row, with the single
/// address's check (places::AddressChecker).
class ListCheck {
public:
    /// The names of the added columns: verdict, address, postal_code,
    /// sub_district, district, province.
    static QStringList outputColumns();

    /// The outcome of `check`, the check of `address`: the address as it
    /// should be written and its place, the names of places in `language`,
    /// else in the language the address is written in. For `choose`, the
    /// place of fit `chosen` when the user chose one (>= 0), else none.
    static RowOutcome outcome(const places::AddressCheck &check, const QString &address,
                              std::optional<places::Table> language, int chosen = -1);

    /// Whether `cell` names a place of `data` (as written, not only as a
    /// guess at a misspelling: a name such as "Somchai" is no place), for
    /// guessing the columns of the address.
    static bool namesPlace(const places::PlaceData &data, const QString &cell);

    /// Checks `addresses` into `checks` (resized to fit) on the threads of
    /// `pool`, all at once; checks nothing more once `cancelled` is set.
    /// Without `otherLanguage`, the addresses are written only in their own
    /// language (AddressChecker::check).
    static void checkAll(const places::PlaceData &data, const QStringList &addresses,
                         QList<places::AddressCheck> &checks, QThreadPool *pool,
                         const std::atomic_bool *cancelled = nullptr, bool otherLanguage = true);
};

} // namespace addresslist
