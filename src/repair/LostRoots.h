#pragma once
// Inside the engine only: the compaction's search for the trees of the
// format's own tables when the damage took their entries in the schema.

#include <QHash>
#include <QString>
#include <QStringList>

namespace engine {

class BTreeReader;

/// Finds the roots of the tables of the format named in `missing` (their
/// entries in the schema could not be read) among the table trees of the
/// file that nothing else leads to, by the shape of their rows: five text
/// fields for the postal codes and the four fields of FormLabel (a text key,
/// two texts, a number). Thai text tells ZipCode from ZipCodeE, and where it
/// does not, the order in which the program makes them (ZipCode's tree
/// first). `known` are the roots the schema still names, by name. A tree
/// goes to one table at most, the largest that fits; a table that nothing
/// fits is left out.
QHash<QString, quint32> findLostRoots(BTreeReader &reader, const QStringList &missing, const QHash<QString, quint32> &known);

} // namespace engine
