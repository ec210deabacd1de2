#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

namespace engine::cursor {

// Row ids in fixed-size chunks: growing never copies the keyset, so a cursor
// of n rows costs 8n bytes and not the 16n a doubling vector can reach.
class KeyChunks {
public:
    size_t size() const { return m_size; }
    qint64 &operator[](size_t i) { return m_chunks[i >> kChunkBits][i & kChunkMask]; }
    qint64 operator[](size_t i) const { return m_chunks[i >> kChunkBits][i & kChunkMask]; }
    void push_back(qint64 id)
    {
        if ((m_size & kChunkMask) == 0)
            m_chunks.emplace_back(new qint64[kChunkSize]);
        m_chunks.back()[m_size & kChunkMask] = id;
        ++m_size;
    }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }
    // Drops the entries from n on (n <= size()).
    void truncate(size_t n)
    {
        m_size = n;
        m_chunks.resize((n + kChunkMask) >> kChunkBits);
    }

private:
    static constexpr size_t kChunkBits = 16;
    static constexpr size_t kChunkSize = size_t(1) << kChunkBits;
    static constexpr size_t kChunkMask = kChunkSize - 1;

    std::vector<std::unique_ptr<qint64[]>> m_chunks;
    size_t m_size = 0;
};

} // namespace engine::cursor
