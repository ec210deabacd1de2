#include "places/RowCache.h"

#include <cstring>

namespace places {

size_t RowCache::hashOf(const Fields &fields)
{
    // FNV-1a over the fields, eight bytes at a time, with a final mix.
    quint64 h = 0xcbf29ce484222325ULL;
    for (const QByteArrayView f : fields) {
        const char *p = f.data();
        qsizetype n = f.size();
        for (; n >= 8; p += 8, n -= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0x100000001b3ULL;
        }
        for (; n > 0; ++p, --n)
            h = (h ^ quint8(*p)) * 0x100000001b3ULL;
        h = (h ^ quint64(f.size())) * 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return size_t(h);
}

bool RowCache::same(const Entry &entry, const Fields &fields) const
{
    qsizetype at = entry.offset;
    for (size_t i = 0; i < fields.size(); ++i) {
        const qsizetype n = fields[i].size();
        if (entry.sizes[i] != quint32(n) || (n > 0 && std::memcmp(m_bytes.constData() + at, fields[i].data(), size_t(n)) != 0))
            return false;
        at += n;
    }
    return true;
}

size_t RowCache::slotOf(size_t hash, const Fields &fields) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const Slot &slot = m_slots[s];
        if (slot.entry < 0 || (slot.hash == hash && same(m_entries[size_t(slot.entry)], fields)))
            return s;
    }
}

quint32 RowCache::find(const Fields &fields) const
{
    if (m_slots.empty())
        return kNone;
    const qint64 e = m_slots[slotOf(hashOf(fields), fields)].entry;
    return e < 0 ? kNone : m_entries[size_t(e)].value;
}

void RowCache::grow()
{
    std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2, Slot{0, -1});
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.entry < 0)
            continue;
        size_t s = slot.hash & mask;
        while (m_slots[s].entry >= 0)
            s = (s + 1) & mask;
        m_slots[s] = slot;
    }
}

void RowCache::insert(const Fields &fields, quint32 value)
{
    if (m_entries.size() >= m_capacity)
        return;
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t hash = hashOf(fields);
    const size_t slot = slotOf(hash, fields);
    if (m_slots[slot].entry >= 0)
        return;
    Entry entry{value, {}, m_bytes.size()};
    for (size_t i = 0; i < fields.size(); ++i) {
        entry.sizes[i] = quint32(fields[i].size());
        m_bytes.append(fields[i]);
    }
    m_slots[slot] = Slot{hash, qint64(m_entries.size())};
    m_entries.push_back(entry);
}

} // namespace places
