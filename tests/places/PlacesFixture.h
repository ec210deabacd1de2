/*
 * Reads the shipped tab-separated postal-code tables into ZipRow lists and builds a PlaceData from
 * them for the place tests. shippedRows feeds placeData, which converts each row with placeRow.
 * hitLine turns a search hit into one string that tests can compare.
 */
#pragma once

#include "places/PlaceData.h"
#include "places/PlaceQuery.h"
#include "support/TestDb.h"

#include <QFile>
#include <QStringList>

namespace testsupport {

/// The rows of data/zipcode_th.tsv or zipcode_en.tsv (the shipped postal codes).
inline QList<ZipRow> shippedRows(bool english)
{
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/data/") +
               (english ? QStringLiteral("zipcode_en.tsv") : QStringLiteral("zipcode_th.tsv")));
    QList<ZipRow> rows;
    // An unreadable file gives an empty list here, so the tests built on it see no places instead
    // of stopping.
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // Empty lines are dropped, and the loop below starts at 1 to skip the header line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // An empty cell becomes a null QVariant, so placeRow later gets an empty string for it.
    auto cell = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList c = lines.at(i).split(u'\t');
        // A line with fewer than five cells is skipped, and cells past the fifth are ignored.
        if (c.size() >= 5)
            rows.append({cell(c[0]), cell(c[1]), cell(c[2]), cell(c[3]), cell(c[4])});
    }
    return rows;
}

inline places::PlaceRow placeRow(const ZipRow &row)
{
    return {row.zipCode.toString(), row.city.toString(), row.state.toString(), row.note.toString()};
}

/// A PlaceData of `thai` and `english` rows with row ids 1, 2, ...
inline std::unique_ptr<places::PlaceData> placeData(const QList<ZipRow> &thai, const QList<ZipRow> &english)
{
    auto data = std::make_unique<places::PlaceData>();
    // Both tables number their rows from 1, so one id can appear in the Thai and the English
    // table.
    for (qsizetype i = 0; i < thai.size(); ++i)
        data->appendRow(places::Table::Thai, i + 1, placeRow(thai.at(i)));
    for (qsizetype i = 0; i < english.size(); ++i)
        data->appendRow(places::Table::English, i + 1, placeRow(english.at(i)));
    return data;
}

/// A hit as one line: "code|sub-district|district|province".
inline QString hitLine(const places::PlaceHit &hit)
{
    return QStringList{hit.zipCode, hit.subDistrict, hit.district, hit.province}.join(u'|');
}

} // namespace testsupport
