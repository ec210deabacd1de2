#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace places {

class NameAnalyzer;

/// Every distinct name (and postal code) of the places, each stored once,
/// with the folded forms it is matched by and its place in dictionary order.
class NameTable {
public:
    /// A folded form of the name from one of its word starts on.
    struct Key {
        QString folded;
        QString plain; ///< as spelt (PlaceFolding::plain), to tell a spelling match from a variant
        int start; ///< index in the name where the word starts (0 for the whole name)
    };

    explicit NameTable(NameAnalyzer &analyzer) : m_analyzer(analyzer) {}

    /// The id of `text`, adding it when new.
    quint32 intern(const QString &text);
    /// The id of `text`, or -1 when it is not in the table.
    qint64 find(const QString &text) const;

    quint32 size() const { return quint32(m_entries.size()); }
    const QString &text(quint32 id) const { return m_entries[id].text; }
    /// keys(id)[0] is the whole name; then one key per later word.
    const std::vector<Key> &keys(quint32 id) const { return m_entries[id].keys; }
    bool isThai(quint32 id) const { return m_entries[id].thai; }
    /// Position of the name in dictionary order among all names of the table.
    quint32 rank(quint32 id) const;
    /// Computes every rank now (they are recomputed after names are added).
    void rankAll() const;

private:
    struct Entry {
        QString text;
        std::vector<Key> keys;
        QByteArray sortKey;
        bool thai = false;
    };

    NameAnalyzer &m_analyzer;
    std::vector<Entry> m_entries;
    QHash<QString, quint32> m_ids;
    mutable std::vector<quint32> m_ranks; // recomputed after names were added
};

} // namespace places
