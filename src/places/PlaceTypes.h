#pragma once

#include <QString>
#include <QtGlobal>

namespace places {

/// The two editions of the postal codes: table ZipCode (Thai) and ZipCodeE (English).
enum class Table : quint8 { Thai = 0, English = 1 };
constexpr int kTableCount = 2;

inline QString tableName(Table table)
{
    return table == Table::English ? QStringLiteral("ZipCodeE") : QStringLiteral("ZipCode");
}

inline Table otherTable(Table table)
{
    return table == Table::English ? Table::Thai : Table::English;
}

/// The table of an interface language code: "E" is English, anything else Thai.
inline Table tableOfLanguage(const QString &language)
{
    return language == QLatin1String("E") ? Table::English : Table::Thai;
}

/// The parts of a place, in the order a match at equal quality is ranked.
enum class Level : quint8 { SubDistrict = 0, District = 1, Province = 2, Code = 3 };
constexpr int kLevelCount = 4;

/// The one of the four parts that `level` names.
template <typename T>
const T &partAt(Level level, const T &subDistrict, const T &district, const T &province, const T &code)
{
    switch (level) {
    case Level::SubDistrict:
        return subDistrict;
    case Level::District:
        return district;
    case Level::Province:
        return province;
    case Level::Code:
        break;
    }
    return code;
}

/// How well a text matches a name, best first.
enum class Quality : quint8 {
    Exact = 0,     ///< the whole name
    Prefix = 1,    ///< the start of the name
    WordStart = 2, ///< the start of a later word of the name
    Inside = 3,    ///< inside a word (Latin names only)
    None = 4,
};

/// The fields of one postal-code row that make its places.
struct PlaceRow {
    QString zipCode, city, state, note;
};

} // namespace places
