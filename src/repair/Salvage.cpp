#include "repair/Salvage.h"

#include "filestorage/BTreeReader.h"
#include "engine/CursorSql.h"
#include "engine/Database.h"
#include "repair/LostRoots.h"
#include "repair/SalvageInserter.h"
#include "repair/SalvageSchema.h"
#include "repair/SalvageAccess.h"
#include "engine/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <sqlite3.h>

namespace engine {

using namespace salvage;

namespace {

// One table of the damaged file on its way into the new one.
struct TableCopy {
    SchemaEntry entry;
    std::unique_ptr<Inserter> inserter;
    BTreeReader::TableWalk walk;
    std::vector<qint64> saved; // sorted
    qint64 rejected = 0;       // read but refused by the new file
    // For a table with unreadable parts: row ids its indexes hold that are
    // neither saved nor readable, with the index entries that name them.
    QHash<qint64, QList<QPair<int, Record>>> missing;
    QList<QList<int>> indexColumns; // per index walked: the table column of each key field (-1: the row id)
    bool completeIndex = false;
    // The lowest and highest row ids the damaged file shows for the table:
    // of rows read, rows named by its indexes, the keys around unreadable parts.
    qint64 lowestShown = std::numeric_limits<qint64>::max();
    qint64 highestShown = std::numeric_limits<qint64>::min();
    void shows(qint64 rowid)
    {
        lowestShown = qMin(lowestShown, rowid);
        highestShown = qMax(highestShown, rowid);
    }

    bool isSaved(qint64 rowid) const { return std::binary_search(saved.begin(), saved.end(), rowid); }
    // The gaps of a walk may overlap (one for each unreadable page or cell):
    // merged and sorted, the one that could hold a row id is found at once.
    std::vector<BTreeReader::Gap> merged;
    void mergeGaps()
    {
        std::vector<BTreeReader::Gap> gaps(walk.gaps.begin(), walk.gaps.end());
        std::sort(gaps.begin(), gaps.end(), [](const BTreeReader::Gap &a, const BTreeReader::Gap &b) { return a.after < b.after; });
        merged.clear();
        for (const BTreeReader::Gap &g : gaps) {
            if (!merged.empty() && g.after < merged.back().upTo)
                merged.back().upTo = qMax(merged.back().upTo, g.upTo);
            else
                merged.push_back(g);
        }
    }
    bool inGap(qint64 rowid) const
    {
        auto it = std::lower_bound(merged.begin(), merged.end(), rowid,
                                   [](const BTreeReader::Gap &g, qint64 id) { return g.after < id; });
        return it != merged.begin() && rowid <= std::prev(it)->upTo;
    }
    // `inOrder`: during the walk, which sorts the row ids once it is done.
    void store(qint64 rowid, const Record &record, bool inOrder)
    {
        if (!inserter->insert(rowid, record))
            ++rejected;
        else if (inOrder)
            saved.push_back(rowid);
        else
            saved.insert(std::upper_bound(saved.begin(), saved.end(), rowid), rowid);
    }
};

QList<int> indexColumns(Database &db, const QString &index)
{
    QList<int> columns;
    try {
        Statement info = db.prepare(QStringLiteral("PRAGMA index_info(%1)").arg(cursorsql::quoted(index)));
        while (info.step())
            columns << (info.isNull(1) ? -2 : int(info.int64(1)));
    } catch (const Error &e) {
        if (isFileError(e))
            throw;
    }
    return columns;
}

// Reads what the indexes of a table with unreadable parts still say about
// the rows in those parts.
void readIndexes(BTreeReader &reader, Database &db, TableCopy &t, const QList<SchemaEntry> &indexes)
{
    for (const SchemaEntry &index : indexes) {
        if (index.table.compare(t.entry.name, Qt::CaseInsensitive) != 0 || index.root == 0)
            continue;
        const int number = int(t.indexColumns.size());
        t.indexColumns << indexColumns(db, index.name);
        const bool complete = reader.walkIndex(index.root, [&](const Record &key) {
            const Field &last = key.last();
            if (last.kind != Field::Integer)
                return;
            t.shows(last.integer);
            if (t.isSaved(last.integer) || !t.inGap(last.integer))
                return;
            t.missing[last.integer].append({number, key});
        });
        t.completeIndex = t.completeIndex || complete;
    }
}

// True when every index entry that names `rowid` agrees with `record`, on
// one column of the table at least.
bool vouchedFor(const TableCopy &t, qint64 rowid, const Record &record)
{
    const auto it = t.missing.constFind(rowid);
    if (it == t.missing.constEnd())
        return false;
    bool compared = false;
    for (const auto &[number, key] : *it) {
        const QList<int> &columns = t.indexColumns.at(number);
        for (int i = 0; i + 1 < key.size() && i < columns.size(); ++i) {
            const int column = columns.at(i);
            if (column < 0)
                continue; // the row id itself, or an expression
            if (!(key[i] == (column < record.size() ? record[column] : Field{})))
                return false;
            compared = true;
        }
    }
    return compared;
}

// Rows on table pages that no walk reached (their inner page is damaged) go
// to the table whose indexes name them, row id and key. The free pages hold
// deleted rows: without a readable free list nothing is taken.
void adoptOrphans(BTreeReader &reader, std::vector<TableCopy> &copies)
{
    const std::optional<QList<quint32>> freeList = reader.freePages();
    if (!freeList)
        return;
    const QSet<quint32> free(freeList->begin(), freeList->end());
    int fields = 0;
    for (const TableCopy &t : copies)
        fields = qMax(fields, t.inserter->columns());
    for (quint32 pgno : reader.unreachedTableLeaves()) {
        if (free.contains(pgno))
            continue;
        reader.readLeaf(pgno, fields, [&](qint64 rowid, const Record &record) {
            TableCopy *owner = nullptr;
            for (TableCopy &t : copies) {
                if (!t.isSaved(rowid) && vouchedFor(t, rowid, record)) {
                    if (owner)
                        return; // two tables claim it: neither gets it
                    owner = &t;
                }
            }
            if (owner) {
                owner->store(rowid, record, false);
                owner->missing.remove(rowid);
            }
        });
    }
}

// True when a sorted list holds a row id in (after, upTo].
bool holdsRowidIn(const std::vector<qint64> &sorted, const BTreeReader::Gap &g)
{
    const auto it = std::upper_bound(sorted.begin(), sorted.end(), g.after);
    return it != sorted.end() && *it <= g.upTo;
}

// The number of row ids in (after, upTo] of a sorted list.
qint64 countIn(const std::vector<qint64> &sorted, qint64 after, qint64 upTo)
{
    return qint64(std::upper_bound(sorted.begin(), sorted.end(), upTo) - std::upper_bound(sorted.begin(), sorted.end(), after));
}

TableReport reportOf(const TableCopy &t)
{
    TableReport r;
    r.table = t.entry.name;
    r.saved = qint64(t.saved.size());
    r.readable = t.walk.rootRead || r.saved > 0;
    QSet<qint64> lostSet;
    qint64 unreadable = 0; // rows on readable pages whose contents are not
    for (qint64 rowid : t.walk.unreadableRows)
        if (!t.isSaved(rowid) && !lostSet.contains(rowid)) {
            lostSet.insert(rowid);
            ++unreadable;
        }
    for (auto it = t.missing.constBegin(); it != t.missing.constEnd(); ++it)
        lostSet.insert(it.key());
    r.lost = lostSet.size() + t.rejected;
    r.lostExact = t.walk.gaps.isEmpty() || t.completeIndex;
    if (!r.lostExact && t.walk.rootRead) {
        // Each unreadable part of a table held a row at least; a part that no
        // row id accounts for adds one.
        std::vector<qint64> lost(lostSet.begin(), lostSet.end());
        std::sort(lost.begin(), lost.end());
        for (const BTreeReader::Gap &g : t.walk.gaps)
            if (!holdsRowidIn(lost, g) && !holdsRowidIn(t.saved, g))
                ++r.lost;
        // And each row has a row id of its own: an unreadable part between
        // two row ids held at most as many rows as there are row ids between
        // them that no saved row has. Row ids start at 1 (where the storage
        // starts counting) unless the file shows lower ones; the last part,
        // open at its end, is counted up to the highest row id the file shows.
        qint64 most = unreadable + t.rejected;
        for (const BTreeReader::Gap &g : t.merged) {
            const qint64 from = g.after == BTreeReader::kNoRowid ? qMin<qint64>(0, t.lowestShown - 1) : g.after;
            qint64 to = g.upTo;
            if (to == std::numeric_limits<qint64>::max()) {
                to = qMax(from, t.highestShown);
                r.countedUpTo = qMax<qint64>(to, 1);
            }
            most += (to - from) - countIn(t.saved, from, to);
        }
        r.lostAtMost = qMax(most, r.lost);
    }
    return r;
}

} // namespace

CompactReport compactDatabase(const QString &source, const QString &destination, const QString &password)
{
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        throw Error(ErrInternal, QStringLiteral("Database '%1' already exists.").arg(destination));
    if (!QFileInfo::exists(source))
        throw Error(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(source));
    if (QFileInfo::exists(source + QStringLiteral("-journal"))) {
        // The storage plays a journal left by a crash back on its first read.
        try {
            Salvage::openUnchecked(source, password)->userVersion();
        } catch (const Error &) {
        }
    }

    BTreeReader reader(source, password.toUtf8());
    if (!reader.passwordFits())
        throw Error(ErrNotValidPassword, QStringLiteral("Not a valid password, or the file is damaged."));
    SourceSchema schema = readSchema(reader);
    if (schema.damaged) {
        // The format's own tables, when the damage took their entries.
        for (const schema::Object &o : schema::objects()) {
            const bool present = std::any_of(schema.entries.begin(), schema.entries.end(), [&](const SchemaEntry &e) {
                return e.name.compare(o.name, Qt::CaseInsensitive) == 0;
            });
            if (!present)
                schema.entries << SchemaEntry{std::numeric_limits<qint64>::max(), o.type, o.name, o.table, o.sql, 0};
        }
        // Their trees are still in the file, whole, when only the schema's
        // pages are damaged: found by the shape of their rows.
        QStringList missing;
        QHash<QString, quint32> known;
        for (const SchemaEntry &e : std::as_const(schema.entries)) {
            if (e.root != 0)
                known.insert(e.name, e.root);
            else if (e.type == QLatin1String("table"))
                missing << e.name;
        }
        const QHash<QString, quint32> found = findLostRoots(reader, missing, known);
        for (SchemaEntry &e : schema.entries)
            if (e.root == 0 && e.type == QLatin1String("table"))
                e.root = found.value(e.name);
    }
    const bool anyTable = std::any_of(schema.entries.begin(), schema.entries.end(), [](const SchemaEntry &e) {
        return e.type == QLatin1String("table") && e.root != 0;
    });
    if (schema.damaged && !anyTable)
        throw Error(ErrDatabaseDamaged, QStringLiteral("Cannot open database '%1'. It may not be a database that your "
                                                       "application recognizes, or the file may be corrupt.")
                                            .arg(source));

    CompactReport report;
    report.schemaRebuilt = schema.rebuilt;
    std::unique_ptr<Database> dst = Salvage::createDestination(destination, password);
    try {
        WriteTransaction tx(*dst);
        auto entriesOf = [&](auto &&pick) {
            QList<SchemaEntry> list;
            for (const SchemaEntry &e : std::as_const(schema.entries))
                if (pick(e))
                    list << e;
            return list;
        };
        const QList<SchemaEntry> indexes = entriesOf([](const SchemaEntry &e) { return e.type == QLatin1String("index"); });
        std::vector<TableCopy> copies;
        for (const SchemaEntry &e : entriesOf([](const SchemaEntry &e) { return e.type == QLatin1String("table"); })) {
            if (!create(*dst, e)) {
                if (e.root != 0)
                    report.perTable << TableReport{e.name, 0, 0, false, false};
                continue;
            }
            report.tables << e.name;
            TableCopy copy;
            copy.entry = e;
            copy.inserter = std::make_unique<Inserter>(*dst, e.name);
            copies.push_back(std::move(copy));
        }
        // A unique index refuses a second row with the same key as it comes.
        for (const SchemaEntry &e : indexes)
            if (isUniqueIndex(e))
                create(*dst, e);
        for (TableCopy &t : copies) {
            if (isVirtual(t.entry))
                continue;
            if (t.entry.root == 0) {
                t.walk.gaps.append(BTreeReader::Gap{});
                t.mergeGaps();
                continue;
            }
            t.walk = reader.walkTable(t.entry.root, t.inserter->columns(),
                                      [&t](qint64 rowid, const Record &record) { t.store(rowid, record, true); });
            std::sort(t.saved.begin(), t.saved.end());
            t.mergeGaps();
            if (!t.saved.empty()) {
                t.shows(t.saved.front());
                t.shows(t.saved.back());
            }
            for (const qint64 rowid : std::as_const(t.walk.unreadableRows))
                t.shows(rowid);
            for (const BTreeReader::Gap &g : std::as_const(t.walk.gaps)) {
                if (g.after != BTreeReader::kNoRowid)
                    t.shows(g.after);
                if (g.upTo != std::numeric_limits<qint64>::max())
                    t.shows(g.upTo);
            }
            // A row out of place is kept where no row in place has its row id.
            for (const auto &[rowid, record] : std::as_const(t.walk.misplaced)) {
                t.shows(rowid);
                if (!t.isSaved(rowid))
                    t.store(rowid, record, false);
            }
        }
        // The other indexes after the rows: built in one pass. Those of the
        // format that the damage took are made as the format has them.
        for (const SchemaEntry &e : indexes)
            if (!isUniqueIndex(e))
                create(*dst, e);
        for (const schema::Object &o : schema::objects())
            if (o.type == QLatin1String("index") && !hasObject(*dst, o.name) && dst->hasTable(o.table))
                create(*dst, SchemaEntry{0, o.type, o.name, o.table, o.sql, 0});
        bool anyGap = false;
        for (TableCopy &t : copies) {
            if (!t.walk.gaps.isEmpty()) {
                readIndexes(reader, *dst, t, indexes);
                anyGap = true;
            }
        }
        if (anyGap)
            adoptOrphans(reader, copies);
        for (const SchemaEntry &e : entriesOf([](const SchemaEntry &e) {
                 return e.type != QLatin1String("table") && e.type != QLatin1String("index");
             }))
            create(*dst, e);
        for (const TableCopy &t : std::as_const(copies)) {
            if (isVirtual(t.entry))
                continue; // its rows are stored elsewhere, if anywhere
            const TableReport r = reportOf(t);
            report.perTable << r;
            report.rowsCopied += r.saved;
            report.rowsLost += r.lost;
        }
        dst->setUserVersion(schema.userVersion);
        tx.commit();
        dst->close();
    } catch (...) {
        dst->close();
        QFile::remove(destination);
        QFile::remove(destination + QStringLiteral("-journal"));
        throw;
    }
    return report;
}

} // namespace engine
