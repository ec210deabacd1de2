#pragma once

#include "filestorage/PageCipher.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace engine {

/// One field of a stored record.
struct Field {
    enum Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; ///< Text (UTF-8, as stored) or Blob

    bool operator==(const Field &other) const = default;
};
using Record = QList<Field>;

/// Reads the b-trees of an encrypted database file page by page, without the
/// storage, so that damage costs only what it touches. A page that does not
/// authenticate, lies past the end of a file cut short, or does not make sense
/// as the page it should be is skipped and reported; everything else is read.
/// Every page a walk reads is marked reached, so the pages no walk reached can
/// be listed afterwards. Each tree is read as the storage reads it, on its
/// own: a page met twice in one walk ends that branch (a loop), a page that
/// another tree reached as well is read again.
class BTreeReader {
public:
    static constexpr qint64 kNoRowid = std::numeric_limits<qint64>::min();

    /// Opens `path` for reading with the keys of `password`. Throws Error 3024
    /// when there is no file, 3043 when it cannot be read.
    BTreeReader(const QString &path, const QByteArray &password);
    /// The same with keys already derived for the salt of this file.
    BTreeReader(const QString &path, const PageCipher &cipher);

    quint32 pageCount() const { return m_pages; }
    /// True when some page authenticates under the password: page 1, or one
    /// of up to 64 pages spread over the file.
    bool passwordFits();
    /// The plain first page when it authenticates and holds a header that fits
    /// the format (page size and reserved bytes).
    const std::optional<QByteArray> &firstPage() const { return m_first; }
    /// True when the first page authenticates, whatever its header says.
    bool firstPageAuthentic() const { return m_firstAuthentic; }
    /// True when the first page reads and the schema's tree reads whole: every
    /// page, and every row in its place with the five fields of a schema row.
    bool schemaReadsWhole();

    /// Row ids in (after, upTo] that lie under a page that could not be read.
    struct Gap {
        qint64 after = kNoRowid;
        qint64 upTo = std::numeric_limits<qint64>::max();
    };
    struct TableWalk {
        bool rootRead = false;          ///< the root page was read as a table page
        QList<Gap> gaps;                ///< parts of the tree that could not be read
        QList<qint64> unreadableRows;   ///< rows whose cell was found but whose contents could not be read
        /// Rows that read but stand out of row id order, where a look-up by
        /// row id would not find them (a second row with the row id may stand in place).
        QList<QPair<qint64, Record>> misplaced;
    };
    /// Walks the table b-tree at `root` in row id order and calls `row` for every row whose
    /// cell, record and overflow pages all read and that stands where its row id belongs.
    /// Records are read as the storage reads them for a table of `fields` columns: the
    /// fields past those are never looked at.
    TableWalk walkTable(quint32 root, int fields, const std::function<void(qint64 rowid, const Record &record)> &row);
    /// Walks the index b-tree at `root` and calls `entry` for every entry read (its last field
    /// is the row id). Returns true when every page and entry of the tree was read.
    bool walkIndex(quint32 root, const std::function<void(const Record &entry)> &entry);
    /// The rows of table leaf page `pgno`, when it reads as one (marks nothing
    /// reached), with `fields` fields at the most.
    void readLeaf(quint32 pgno, int fields, const std::function<void(qint64 rowid, const Record &record)> &row);

    /// Table leaf pages that authenticate and that no walk reached so far.
    QList<quint32> unreachedTableLeaves();

    /// The tops of table trees that nothing else leads to: table pages that
    /// authenticate and that no readable inner page names as a child, page 1
    /// and the pages of the free list (when it reads) left out. These are the
    /// roots of tables, among them those whose entry in the schema is gone,
    /// and the parts of trees under a damaged inner page. Marks nothing reached.
    QList<quint32> loneTableTrees();
    /// A look at the table tree at `root` that marks nothing reached: how many
    /// leaves its readable inner pages lead to, and the rows of the first
    /// leaf that reads (`fields` fields at the most).
    struct TreeSample {
        qint64 leaves = 0;
        QList<Record> rows;
    };
    TreeSample sampleTable(quint32 root, int fields);
    /// The pages of the free list, when the first page and every page of the list read.
    std::optional<QList<quint32>> freePages();

private:
    void open(const QString &path);
    void readFirstPage();
    bool readPage(quint32 pgno, QByteArray *plain);
    bool readRecord(const QByteArray &page, int at, qint64 size, bool index, bool mark, int fields, Record *record);
    bool parseTableLeafCell(const QByteArray &page, int at, bool mark, int fields, qint64 *rowid, Record *record);
    void visitTable(quint32 pgno, qint64 after, qint64 upTo, int depth, int fields, TableWalk &walk,
                    const std::function<void(qint64, const Record &)> &row);
    bool visitIndex(quint32 pgno, int depth, const std::function<void(const Record &)> &entry);

    // The walks read many pages more than once (the schema's, the indexes',
    // every page in the search for rows no walk reached): each is decrypted
    // once, for files up to 64 MiB.
    static constexpr quint32 kCachedPages = 65536;
    struct CachedPage {
        enum State : quint8 { Unread, Read, Failed };
        State state = Unread;
        QByteArray plain;
    };
    std::vector<CachedPage> m_cache;

    QFile m_file;
    quint32 m_pages = 0;
    std::optional<PageCipher> m_cipher;
    std::optional<QByteArray> m_first;
    bool m_firstAuthentic = false;
    std::vector<bool> m_reached; // by any walk
    std::vector<bool> m_inWalk;  // by the walk under way
};

/// Decodes the first `fields` fields of a stored record (all by default);
/// false when they do not make sense.
bool decodeRecord(const QByteArray &payload, Record *record, int fields = std::numeric_limits<int>::max());

} // namespace engine
