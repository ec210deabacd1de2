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
    struct Entry {
        quint32 value;
        std::array<quint32, 4> sizes; // of each field
        qsizetype offset;             // in m_bytes
    };
    // The hash beside the entry's index, so a probe past other rows reads one array.
    struct Slot {
        size_t hash;
        qint64 entry; // index in m_entries, or -1
    };

    static size_t hashOf(const Fields &fields);
    bool same(const Entry &entry, const Fields &fields) const;
    size_t slotOf(size_t hash, const Fields &fields) const;
    void grow();

    size_t m_capacity;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots; // a power of two long
    QByteArray m_bytes;          // the fields of every entry, one after another
};

} // namespace places
