#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <vector>

namespace places {

/// Rows already seen while a table is read, by the bytes of their fields:
/// the large files repeat the same row many times, and a row seen before
/// needs no parsing and no name look-ups. Holds at most `capacity` rows.
class RowCache {
public:
    using Fields = std::array<QByteArrayView, 4>;
    static constexpr quint32 kNone = 0xFFFFFFFFu;

    explicit RowCache(size_t capacity = 1 << 18) : m_capacity(capacity) {}

    /// The value stored for `fields`, or kNone.
    quint32 find(const Fields &fields) const;
    /// Stores `value` for `fields` (nothing once full).
    void insert(const Fields &fields, quint32 value);

private:
    // A look-up reads two places in memory: the slot (half of the row's
    // hash, and where its entry starts in m_entries plus one; 0 for an empty
    // slot), then the entry: the value, the size of each field and the
    // fields' bytes, one after another. The pages of a large file stream
    // through the processor's cache between two rows: a look-up seldom
    // finds either there.
    struct Slot {
        quint32 hash;
        quint32 entry;
    };
    static constexpr qsizetype kHeader = qsizetype(5 * sizeof(quint32));

    static quint32 hashOf(const Fields &fields);
    bool same(quint32 entry, const Fields &fields) const;
    size_t slotOf(quint32 hash, const Fields &fields) const;
    void grow();

    size_t m_capacity;
    size_t m_count = 0;
    std::vector<Slot> m_slots; // a power of two long
    QByteArray m_entries;
};

} // namespace places
