/*
 * Builds the postal address line of a place, choosing the Bangkok or the provincial words for its
 * areas from the province name. The Parts overload of format calls isBangkok, which folds the
 * province and remembers the answer per thread; the PlaceHit overload only copies the hit's fields
 * into Parts.
 */
#include "places/AddressLine.h"

#include "places/PlaceFolding.h"
#include "places/PlaceQuery.h"

#include <QHash>
#include <QStringList>

namespace places {

bool AddressLine::isBangkok(const QString &province)
{
    static const QString bangkok = PlaceFolding::key(u"Bangkok");
    static const QString krungThep = PlaceFolding::key(u"กรุงเทพ");
    // A list of addresses names the same few provinces again and again:
    // each is folded once on each thread.
    thread_local QHash<QString, bool> known;
    // Keyed by the province as written, before folding; once 1024 entries are held, new answers
    // are still computed but no longer stored.
    if (const auto it = known.constFind(province); it != known.cend())
        return *it;
    const QString key = PlaceFolding::key(province);
    // A folded name that only begins with the Thai key also counts, so longer spellings of it
    // match.
    const bool is = key == bangkok || key.startsWith(krungThep);
    if (known.size() < 1024)
        known.insert(province, is);
    return is;
}

QString AddressLine::format(Table language, const Parts &parts)
{
    const bool bangkok = isBangkok(parts.province);
    QStringList pieces;
    if (language == Table::Thai) {
        if (!parts.districtOnly)
            pieces << (bangkok ? QStringLiteral("แขวง") : QStringLiteral("ตำบล")) + parts.subDistrict;
        pieces << (bangkok ? QStringLiteral("เขต") : QStringLiteral("อำเภอ")) + parts.district;
        // A Bangkok province takes no province word before it.
        pieces << (bangkok ? parts.province : QStringLiteral("จังหวัด") + parts.province);
        pieces << parts.zipCode;
        return pieces.join(u' ');
    }
    if (!parts.districtOnly)
        pieces << (bangkok ? QStringLiteral("Khwaeng ") : QStringLiteral("Tambon ")) + parts.subDistrict;
    pieces << (bangkok ? QStringLiteral("Khet ") : QStringLiteral("Amphoe ")) + parts.district;
    // The province and code share one piece, so commas fall only between the areas and before the
    // province.
    pieces << parts.province + u' ' + parts.zipCode;
    return pieces.join(QStringLiteral(", "));
}

QString AddressLine::format(const PlaceHit &hit)
{
    return format(hit.table, {hit.subDistrict, hit.district, hit.province, hit.zipCode, hit.districtOnly});
}

} // namespace places
