#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace testsupport {

/// The default database password (the same default the program uses).
QString password();

/// One postal-code row; a null QVariant stores NULL.
struct ZipRow {
    QVariant zipCode, city, state, postoffice, note;
};

/// One label row.
struct LabelRow {
    QString id, english, other;
    QVariant fontSize;
};

/// The label rows of the shipped database, read from data/labels.tsv of the source tree.
QList<LabelRow> shippedLabels();

/// Creates an encrypted database at `path` in the shipped format: `thai` rows in
/// ZipCode, `english` rows in ZipCodeE, `labels` in FormLabel (the shipped ones
/// when empty), with row "Lang" = `language` and row "Font" = `fontFace`/`fontSize`
/// replacing those of `labels`. Returns `path`.
QString makeDatabase(const QString &path, const QList<ZipRow> &thai, const QList<ZipRow> &english,
                     const QString &language = QStringLiteral("E"), const QList<LabelRow> &labels = {},
                     const QString &fontFace = QStringLiteral("Loma"), double fontSize = 10);

/// Every row of `table` read through a fresh connection, in row id order, as
/// text lines "ZipCode|City|State|Postoffice|Note" ("<null>" for NULL).
QStringList readTable(const QString &path, const QString &table);

} // namespace testsupport
