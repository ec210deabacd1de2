/*
 * Stores each distinct name once under a dense id given in order of first intern, along with its
 * folded keys, a Thai flag and an analyzer sort key. Dictionary ranks are cached lazily: intern
 * clears the cache, and rank or rankAll rebuild it whenever its size differs from the entry count.
 */
#include "places/NameTable.h"

#include "places/NameAnalyzer.h"
#include "places/PlaceFolding.h"

#include <algorithm>
#include <numeric>

namespace places {

quint32 NameTable::intern(const QString &text)
{
    const auto it = m_ids.constFind(text);
    if (it != m_ids.constEnd())
        return it.value();

    Entry entry;
    entry.text = text;
    entry.thai = PlaceFolding::isThai(text);
    entry.keys.push_back({PlaceFolding::key(text), PlaceFolding::plain(text), 0});
    // Besides key 0 for the whole name, each later word start adds a key for the tail of the name
    // from there; a tail that folds to nothing adds no key.
    for (const int start : m_analyzer.wordStarts(text)) {
        if (start == 0)
            continue;
        // Folded on its own: "Wat Hong" folds whole to "watong", yet "hong" must find it.
        const QStringView tail = QStringView(text).mid(start);
        QString folded = PlaceFolding::key(tail);
        if (!folded.isEmpty())
            entry.keys.push_back({std::move(folded), PlaceFolding::plain(tail), start});
    }
    entry.sortKey = m_analyzer.sortKey(text);

    const quint32 id = quint32(m_entries.size());
    m_entries.push_back(std::move(entry));
    m_ids.insert(text, id);
    m_ranks.clear();
    return id;
}

qint64 NameTable::find(const QString &text) const
{
    const auto it = m_ids.constFind(text);
    return it == m_ids.constEnd() ? -1 : qint64(it.value());
}

quint32 NameTable::rank(quint32 id) const
{
    rankAll();
    return m_ranks[id];
}

void NameTable::rankAll() const
{
    if (m_ranks.size() != m_entries.size()) {
        std::vector<quint32> order(m_entries.size());
        std::iota(order.begin(), order.end(), 0u);
        // Equal sort keys fall back to the raw text, so ranks follow a total order.
        std::sort(order.begin(), order.end(), [this](quint32 a, quint32 b) {
            const int c = m_entries[a].sortKey.compare(m_entries[b].sortKey);
            return c != 0 ? c < 0 : m_entries[a].text < m_entries[b].text;
        });
        m_ranks.assign(m_entries.size(), 0);
        for (quint32 i = 0; i < order.size(); ++i)
            m_ranks[order[i]] = i;
    }
}

} // namespace places
