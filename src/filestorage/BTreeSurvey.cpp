/*
 * Surveys a damaged file for the repair, and marks no page reached. Pages come through readPage,
 * so its cache makes the repeated passes cheap. unreachedTableLeaves reads the reached marks, so
 * it only means something after the walks have run. loneTableTrees calls freePages first, and
 * sampleTable reads its first leaf through readLeaf.
 */
#include "filestorage/BTreeReader.h"

#include "filestorage/BTreePage.h"

// The survey of a damaged file for the repair: the table pages no walk
// reached, the trees no schema row names, a tree's sample, the free pages.
namespace engine {

using namespace btree;

void BTreeReader::readLeaf(quint32 pgno, int fields, const std::function<void(qint64, const Record &)> &row)
{
    QByteArray page;
    if (!readPage(pgno, &page))
        return;
    const std::optional<Header> h = header(page, pgno);
    if (!h || h->type != TableLeaf)
        return;
    // One record is reused for every cell. parseTableLeafCell gets mark=false, so reading a leaf
    // here leaves the reached marks as they are.
    Record record;
    for (int i = 0; i < h->cells; ++i) {
        const int at = cellAt(page, *h, i);
        qint64 rowid = 0;
        if (at != 0 && parseTableLeafCell(page, at, false, fields, &rowid, &record))
            row(rowid, record);
    }
}

QList<quint32> BTreeReader::unreachedTableLeaves()
{
    QList<quint32> leaves;
    QByteArray page;
    // Page 1 is never listed. A page that does not read or whose header does not parse is passed
    // over silently.
    for (quint32 pgno = 2; pgno <= m_pages; ++pgno) {
        if (m_reached[pgno] || !readPage(pgno, &page))
            continue;
        const std::optional<Header> h = header(page, pgno);
        if (h && h->type == TableLeaf)
            leaves << pgno;
    }
    return leaves;
}

QList<quint32> BTreeReader::loneTableTrees()
{
    // When the free list does not read, no page is left out, and stale pages on it may show up as
    // tops.
    const std::optional<QList<quint32>> freeList = freePages();
    std::vector<bool> free(size_t(m_pages) + 1, false);
    if (freeList)
        for (const quint32 pgno : *freeList)
            if (pgno <= m_pages)
                free[pgno] = true;
    std::vector<bool> named(size_t(m_pages) + 1, false);
    std::vector<bool> isTable(size_t(m_pages) + 1, false);
    QByteArray page;
    for (quint32 pgno = 1; pgno <= m_pages; ++pgno) {
        if (free[pgno] || !readPage(pgno, &page))
            continue;
        const std::optional<Header> h = header(page, pgno);
        if (!h)
            continue;
        // Page 1 is still scanned for the children it names, but it is never a top itself.
        isTable[pgno] = pgno > 1 && (h->type == TableLeaf || h->type == TableInterior);
        if (!h->interior())
            continue;
        // A page on the free list names no child: it is no part of a tree.
        for (int i = 0; i < h->cells; ++i)
            if (const int at = cellAt(page, *h, i); at != 0 && at + 4 <= kUsable)
                if (const quint32 child = be32(page, at); child <= m_pages)
                    named[child] = true;
        // A child number past the page count is dropped instead of indexing past the end of
        // `named`.
        if (h->right <= m_pages)
            named[h->right] = true;
    }
    QList<quint32> tops;
    for (quint32 pgno = 2; pgno <= m_pages; ++pgno)
        if (isTable[pgno] && !named[pgno])
            tops << pgno;
    return tops;
}

BTreeReader::TreeSample BTreeReader::sampleTable(quint32 root, int fields)
{
    TreeSample sample;
    std::vector<bool> seen(size_t(m_pages) + 1, false);
    // A queue of (page, depth). The `seen` marks and kMaxDepth end loops and runaway depth.
    QList<QPair<quint32, int>> pending{{root, 0}};
    QByteArray page;
    while (!pending.isEmpty()) {
        const auto [pgno, depth] = pending.takeFirst();
        if (pgno < 2 || pgno > m_pages || seen[pgno] || depth > kMaxDepth || !readPage(pgno, &page))
            continue;
        seen[pgno] = true;
        const std::optional<Header> h = header(page, pgno);
        if (!h || (h->type != TableLeaf && h->type != TableInterior))
            continue;
        if (h->type == TableLeaf) {
            ++sample.leaves;
            // Rows come from the first leaf that yields any. A leaf whose cells all fail does not
            // stop the search.
            if (sample.rows.isEmpty())
                readLeaf(pgno, fields, [&sample](qint64, const Record &record) { sample.rows << record; });
            continue;
        }
        // The leaves under the lowest inner pages are counted, not read.
        bool aboveLeaves = false;
        QList<quint32> children;
        for (int i = 0; i < h->cells; ++i)
            if (const int at = cellAt(page, *h, i); at != 0 && at + 4 <= kUsable)
                children << be32(page, at);
        children << h->right;
        QByteArray child;
        if (!children.isEmpty() && readPage(children.first(), &child)) {
            const std::optional<Header> first = header(child, children.first());
            aboveLeaves = first && first->type == TableLeaf;
        }
        if (aboveLeaves) {
            // The siblings are assumed to be leaves without being read. For an inner page with 3
            // cells, the right child makes 4 children: 3 are counted here and the first is counted
            // when it is visited. Prepending it reaches rows sooner.
            sample.leaves += children.size() - 1;
            pending.prepend({children.first(), depth + 1});
        } else {
            for (const quint32 c : std::as_const(children))
                pending << QPair<quint32, int>{c, depth + 1};
        }
    }
    return sample;
}

std::optional<QList<quint32>> BTreeReader::freePages()
{
    if (!m_first)
        return std::nullopt;
    QList<quint32> pages;
    // Header offset 36 holds the total number of free pages and offset 32 holds the first trunk.
    const quint32 total = be32(*m_first, 36);
    std::vector<bool> seen(size_t(m_pages) + 1, false);
    QByteArray trunk;
    for (quint32 next = be32(*m_first, 32); next != 0;) {
        // A trunk met twice is a loop, and an unreadable one breaks the chain; either gives no
        // list.
        if (next > m_pages || seen[next] || !readPage(next, &trunk))
            return std::nullopt;
        seen[next] = true;
        pages << next;
        const quint32 count = be32(trunk, 4);
        // A trunk holds 8 bytes of next pointer and count before its entries. With 4096 usable
        // bytes the count may be at most 1022.
        if (count > quint32(kUsable / 4 - 2))
            return std::nullopt;
        for (quint32 i = 0; i < count; ++i)
            pages << be32(trunk, int(8 + 4 * i));
        next = be32(trunk, 0);
    }
    // The total counts trunks and leaves together, so any difference means the chain is broken.
    if (quint32(pages.size()) != total)
        return std::nullopt;
    return pages;
}

} // namespace engine
