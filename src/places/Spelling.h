#pragma once

#include <QStringView>
#include <bit>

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

    /// The letters of `text` as a set of 64 bits (a letter's bit by a hash of it).
    static quint64 letters(QStringView text)
    {
        quint64 set = 0;
        for (const QChar c : text)
            set |= quint64(1) << ((c.unicode() * 0x9E3779B1u) >> 26);
        return set;
    }
    /// False when texts of letters `a` and `b` are surely more than `limit`
    /// edits apart: an edit puts in or takes out at most one letter of each
    /// side's set (and a shared bit only hides a difference), so each may
    /// have at most `limit` bits the other lacks. A quick look before distance().
    static bool mayBeWithin(quint64 a, quint64 b, int limit)
    {
        return std::popcount(a & ~b) <= limit && std::popcount(b & ~a) <= limit;
    }
};

} // namespace places
