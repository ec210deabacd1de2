#include "places/Spelling.h"

#include <algorithm>
#include <array>

namespace places {

namespace {

constexpr qsizetype kLongest = 64; // names are shorter; longer texts are not compared

// The rows of the edit table (optimal string alignment), for `b` against
// every start of `a`... kept on the stack: names are short.
template <bool prefix>
int edits(QStringView a, QStringView b, int limit)
{
    if (a.size() > kLongest || b.size() > kLongest)
        return limit + 1;
    if (!prefix && std::abs(a.size() - b.size()) > limit)
        return limit + 1;
    std::array<int, kLongest + 1> before{}, row{}, next{};
    const qsizetype n = b.size();
    for (qsizetype j = 0; j <= n; ++j)
        row[size_t(j)] = int(j);
    int best = prefix ? row[size_t(std::min<qsizetype>(n, 0))] : 0;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        next[0] = int(i);
        int rowMin = next[0];
        for (qsizetype j = 1; j <= n; ++j) {
            const bool same = a[i - 1] == b[j - 1];
            int v = std::min({row[size_t(j)] + 1, next[size_t(j - 1)] + 1, row[size_t(j - 1)] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, before[size_t(j - 2)] + 1);
            next[size_t(j)] = v;
            rowMin = std::min(rowMin, v);
        }
        if (rowMin > limit)
            return limit + 1;
        before = row;
        row = next;
    }
    if (!prefix)
        return std::min(row[size_t(n)], limit + 1);
    // `a` is the typed text: the best over every start of the name `b`.
    best = row[0];
    for (qsizetype j = 1; j <= n; ++j)
        best = std::min(best, row[size_t(j)]);
    return std::min(best, limit + 1);
}

} // namespace

int Spelling::distance(QStringView a, QStringView b, int limit)
{
    return edits<false>(a, b, limit);
}

int Spelling::prefixDistance(QStringView typed, QStringView name, int limit)
{
    return edits<true>(typed, name, limit);
}

} // namespace places
