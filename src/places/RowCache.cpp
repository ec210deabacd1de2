/*
 * An open-addressing hash table maps the bytes of four fields to a 32-bit value. Each entry is
 * packed into one growing byte array: the value, the four field sizes, then the fields' bytes. A
 * slot holds the low 32 bits of the hash and the entry's offset plus one. Look-ups probe linearly
 * from the hash and compare bytes only when the stored hash matches.
 */
#include "places/RowCache.h"

#include <cstring>

namespace places {

namespace {

// Entries sit at any byte offset, so header words are read through memcpy rather than by an
// aligned load.
quint32 wordAt(const char *p)
{
    quint32 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

} // namespace

quint32 RowCache::hashOf(const Fields &fields)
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
        // Mixing in each field's length keeps the field boundaries apart: ("ab","") and ("a","b")
        // hash differently.
        h = (h ^ quint64(f.size())) * 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return quint32(h);
}

bool RowCache::same(quint32 entry, const Fields &fields) const
{
    const char *at = m_entries.constData() + entry;
    const char *bytes = at + kHeader;
    for (size_t i = 0; i < fields.size(); ++i) {
        const qsizetype n = fields[i].size();
        // Header word 0 is the value, so field i's size is word i+1.
        if (wordAt(at + sizeof(quint32) * (i + 1)) != quint32(n) || (n > 0 && std::memcmp(bytes, fields[i].data(), size_t(n)) != 0))
            return false;
        bytes += n;
    }
    return true;
}

size_t RowCache::slotOf(quint32 hash, const Fields &fields) const
{
    const size_t mask = m_slots.size() - 1;
    // This ends because grow keeps the slots at most half full, so an empty slot is always
    // reached.
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const Slot &slot = m_slots[s];
        if (slot.entry == 0 || (slot.hash == hash && same(slot.entry - 1, fields)))
            return s;
    }
}

quint32 RowCache::find(const Fields &fields) const
{
    if (m_slots.empty())
        return kNone;
    const Slot &slot = m_slots[slotOf(hashOf(fields), fields)];
    return slot.entry == 0 ? kNone : wordAt(m_entries.constData() + slot.entry - 1);
}

void RowCache::grow()
{
    // Sizes start at 1024 and double, staying a power of two for the mask.
    std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2, Slot{0, 0});
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.entry == 0)
            continue;
        size_t s = slot.hash & mask;
        while (m_slots[s].entry != 0)
            s = (s + 1) & mask;
        m_slots[s] = slot;
    }
}

void RowCache::insert(const Fields &fields, quint32 value)
{
    qsizetype bytes = kHeader;
    for (const QByteArrayView f : fields)
        bytes += f.size();
    // Entries are found by a 32-bit offset.
    if (m_count >= m_capacity || m_entries.size() + bytes >= qsizetype(0xFFFFFFFFu))
        return;
    // With 1024 slots, the 513th insert gives (512+1)*2 = 1026 > 1024 and grows to 2048.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const quint32 hash = hashOf(fields);
    const size_t slot = slotOf(hash, fields);
    // A duplicate keeps its first value.
    if (m_slots[slot].entry != 0)
        return;
    const quint32 entry = quint32(m_entries.size());
    std::array<quint32, 5> header{value};
    for (size_t i = 0; i < fields.size(); ++i)
        header[i + 1] = quint32(fields[i].size());
    m_entries.append(reinterpret_cast<const char *>(header.data()), kHeader);
    for (const QByteArrayView f : fields)
        m_entries.append(f);
    m_slots[slot] = Slot{hash, entry + 1};
    ++m_count;
}

} // namespace places
