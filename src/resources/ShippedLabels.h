#pragma once

#include <QList>
#include <QString>
#include <QVariant>

/// The label rows the program ships (data/labels.tsv, built into the
/// program): the texts a database made by an older version lacks, and the
/// English of the messages that must be shown when the label table itself is
/// what a damaged file lost.
class ShippedLabels {
public:
    struct Row {
        QString id, english, other;
        QVariant fontSize; ///< null unless the row holds one
    };

    /// Every shipped row, in the order of the source.
    static const QList<Row> &rows();
    /// The shipped row of `id`; null when the program ships none.
    static const Row *find(const QString &id);
};
