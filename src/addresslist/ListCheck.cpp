/*
 * Turns single-address checks into the cells added to a list, tests whether a cell names a known
 * place, and checks many addresses at once. outcome chooses a fit from the verdict and the user's
 * choice, then reads names in the requested table. namesPlace runs one check and accepts a level
 * only when it was read as written. checkAll sizes the output first, then lets pool threads each
 * write only their own index.
 */
#include "addresslist/ListCheck.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <numeric>
#include <vector>

using places::AddressCheck;
using places::Table;

namespace addresslist {

QStringList ListCheck::outputColumns()
{
    return {QStringLiteral("verdict"),      QStringLiteral("address"),  QStringLiteral("postal_code"),
            QStringLiteral("sub_district"), QStringLiteral("district"), QStringLiteral("province")};
}

RowOutcome ListCheck::outcome(const AddressCheck &check, const QString &address, std::optional<Table> language,
                              int chosen)
{
    RowOutcome row;
    row.verdict = AddressCheck::word(check.verdict);
    const Table shownIn = language.value_or(check.language);
    int fit = -1;
    // Agrees and Corrected take the first fit. Choose takes the user's fit only when it is in
    // range; any other case returns the trimmed address with no place.
    if (check.verdict == AddressCheck::Verdict::Agrees || check.verdict == AddressCheck::Verdict::Corrected)
        fit = 0;
    else if (check.verdict == AddressCheck::Verdict::Choose && chosen >= 0 && chosen < check.fits.size())
        fit = chosen;
    if (fit < 0 || check.fits.isEmpty()) {
        row.address = address.trimmed();
        return row;
    }
    const AddressCheck::Fit &f = check.fits.at(fit);
    // Each fit carries its place in two tables; the one matching the shown language supplies the
    // names.
    const places::PlaceHit &place = f.place.table == shownIn ? f.place : f.otherPlace;
    row.address = f.addressIn(shownIn);
    row.code = place.zipCode;
    // A place that is a district alone shows no sub-district.
    row.subDistrict = place.districtOnly ? QString() : place.subDistrict;
    row.district = place.district;
    row.province = place.province;
    row.place = place.place;
    return row;
}

bool ListCheck::namesPlace(const places::PlaceData &data, const QString &cell)
{
    const AddressCheck check = places::AddressChecker::check(data, cell);
    if (check.verdict == AddressCheck::Verdict::Unknown)
        return false;
    // One level stated, and neither guessed nor unknown, is enough to count the cell as naming a
    // place.
    for (int l = 0; l < places::kLevelCount; ++l)
        if (!check.stated[size_t(l)].isEmpty() && !check.guessed[size_t(l)] && !check.unknown[size_t(l)])
            return true;
    return false;
}

void ListCheck::checkAll(const places::PlaceData &data, const QStringList &addresses, QList<AddressCheck> &checks,
                         QThreadPool *pool, const std::atomic_bool *cancelled, bool otherLanguage)
{
    // Resized before any thread starts, so no thread changes the list's size.
    checks.resize(addresses.size());
    std::vector<qsizetype> rows(size_t(addresses.size()));
    std::iota(rows.begin(), rows.end(), 0);
    AddressCheck *out = checks.data(); // detached once, here: the threads only write their own row
    // blockingMap returns only when every row is checked or skipped. Skipped rows keep what checks
    // held there before, a default AddressCheck for newly added rows.
    QtConcurrent::blockingMap(pool, rows, [&](qsizetype row) {
        // A relaxed load is enough, because the flag only stops work and passes no data.
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return;
        out[row] = places::AddressChecker::check(data, addresses.at(row), places::AddressChecker::kFits,
                                                 otherLanguage);
    });
}

} // namespace addresslist
