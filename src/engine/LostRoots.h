#pragma once
// Inside the engine only: the compaction's search for the trees of the
// format's own tables when the damage took their entries in the schema.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace engine {

class BTreeReader;

/// Finds the roots of the tables of the format named in `missing` (their
/// entries in the schema could not be read) among the table trees of the
/// file that nothing else leads to, by the shape of their rows: five text
/// fields for the postal codes, Thai text telling ZipCode from ZipCodeE, and
/// the four fields of FormLabel (a text key, two texts, a number). `known`
/// are the roots the schema still names. A tree goes to one table at most,
/// the largest that fits each; a table that nothing fits is left out.
QHash<QString, quint32> findLostRoots(BTreeReader &reader, const QStringList &missing, const QSet<quint32> &known);

} // namespace engine
