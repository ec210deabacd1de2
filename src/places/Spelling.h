#pragma once

#include <QStringView>

namespace places {

/// How far a typed name is from a known one, for reading a misspelt name as
/// a guess at the nearest names.
class Spelling {
public:
    /// Edits (a character put in, left out, changed, or two neighbours
    /// swapped) that make `a` into `b`; `limit` + 1 once it is more than `limit`.
    static int distance(QStringView a, QStringView b, int limit);
    /// The least distance from `typed` to a start of `name` (a name being typed).
    static int prefixDistance(QStringView typed, QStringView name, int limit);
    /// The edits allowed for a name of `length` folded characters: none below
    /// four, one up to seven, two from eight on.
    static int allowed(qsizetype length) { return length < 4 ? 0 : length < 8 ? 1 : 2; }
};

} // namespace places
