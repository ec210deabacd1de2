/*
 * Builds the texts shown after a start-up repair. The constructor reads the repaired copy's label
 * table once, in its stored language, into a map from key to text. word() falls back for each key
 * to the shipped English, so a missing table, a missing row or a blank text still gives a message.
 * lossLines turns each table's report into one line, chosen by how exactly its losses are known.
 * finished and neededTablesLost surround those lines with a heading, the backup path or the needed
 * tables, joined by carriage returns.
 */
#include "platform/RepairMessages.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "repair/Salvage.h"
#include "engine/Schema.h"
#include "engine/TableRecordset.h"
#include "resources/ShippedLabels.h"

#include <utility>

namespace {

// The keys of the repair's messages.
const QStringList &repairKeys()
{
    // Twelve keys; builtIn refuses any key not listed here, even one that the shipped labels have.
    static const QStringList keys{QStringLiteral("ER40"), QStringLiteral("ER41"), QStringLiteral("ER42"),
                                  QStringLiteral("ER43"), QStringLiteral("ER44"), QStringLiteral("ER45"),
                                  QStringLiteral("ER46"), QStringLiteral("ER47"), QStringLiteral("ER48"),
                                  QStringLiteral("ER49"), QStringLiteral("ER72"), QStringLiteral("ER73")};
    return keys;
}

} // namespace

RepairMessages::RepairMessages(engine::Database *db)
{
    // With no database the map stays empty and every word is built in.
    if (!db)
        return;
    try {
        // The copy's label table in its stored language ("E" when the row is missing or empty).
        engine::TableRecordset labels(*db, QStringLiteral("FormLabel"));
        labels.setIndex(QStringLiteral("ID"));
        // The row "Lang" holds the stored language in its English column; any value other than
        // empty or "E" selects the Other column for every key.
        const std::optional<QVariant> language = labels.lookup(QStringLiteral("Lang"), QStringLiteral("English"));
        const bool english = !language || language->toString().isEmpty() || language->toString() == QLatin1String("E");
        for (const QString &key : repairKeys()) {
            const std::optional<QVariant> text =
                labels.lookup(key, english ? QStringLiteral("English") : QStringLiteral("Other"));
            // Blank texts are skipped, so the built-in English shows instead of an empty line.
            if (text && !text->toString().trimmed().isEmpty())
                m_words.insert(key, text->toString());
        }
    } catch (const engine::Error &) {
        // A failure part-way clears the texts already read, so every message then comes from the
        // built-in English.
        m_words.clear(); // the label table is what the damage took
    }
}

QString RepairMessages::word(const QString &key) const
{
    // A key that is absent from the table and outside the twelve gives an empty string.
    return m_words.value(key, builtIn(key));
}

QStringList RepairMessages::lossLines(const engine::CompactReport &report) const
{
    QStringList lines;
    for (const engine::TableReport &t : report.perTable) {
        // The cases are tried in order: an exact count with losses (ER42); an exact count with
        // none, which gives no line; nothing saved and unreadable (ER45); a count only up to a row
        // id (ER73); a range (ER72); an inexact count with lost rows (ER43); otherwise ER44. For
        // example lost 3, lostAtMost 7 and countedUpTo 0 give ER72 with 3 and 7.
        if (t.lostExact && t.lost > 0)
            lines << word(QStringLiteral("ER42")).arg(t.table).arg(t.lost);
        else if (t.lostExact)
            continue;
        else if (t.saved == 0 && !t.readable)
            lines << word(QStringLiteral("ER45")).arg(t.table);
        else if (t.countedUpTo > 0)
            lines << word(QStringLiteral("ER73")).arg(t.table).arg(t.lost).arg(t.lostAtMost).arg(t.countedUpTo);
        else if (t.lostAtMost > t.lost)
            lines << word(QStringLiteral("ER72")).arg(t.table).arg(t.lost).arg(t.lostAtMost);
        else if (t.lost > 0)
            lines << word(QStringLiteral("ER43")).arg(t.table).arg(t.lost);
        else
            lines << word(QStringLiteral("ER44")).arg(t.table);
    }
    return lines;
}

QString RepairMessages::finished(const engine::RepairReport &report) const
{
    QStringList lines{word(QStringLiteral("ER40"))};
    const QStringList losses = lossLines(report.compact);
    // With no loss line the single ER41 line takes its place, so the text always has a middle
    // part.
    lines << (losses.isEmpty() ? QStringList{word(QStringLiteral("ER41"))} : losses);
    lines << word(QStringLiteral("ER46")).arg(report.backupPath);
    // Carriage returns, which QtPlatform::msgBox turns into line feeds for display.
    return lines.join(QLatin1Char('\r'));
}

QString RepairMessages::neededTablesLost(const engine::CompactReport &report, const QString &path) const
{
    QStringList lines = lossLines(report);
    // Calls the static overload and adds one ER47 line for each needed table lost.
    for (const QString &table : neededTablesLost(report))
        lines << word(QStringLiteral("ER47")).arg(table);
    lines << word(QStringLiteral("ER48")).arg(path);
    return lines.join(QLatin1Char('\r'));
}

QString RepairMessages::builtIn(const QString &key)
{
    // The shipped English: the program's own copy of the label source.
    if (!repairKeys().contains(key))
        return {};
    // A listed key without a shipped row gives an empty text.
    const ShippedLabels::Row *row = ShippedLabels::find(key);
    return row ? row->english : QString();
}

QStringList RepairMessages::builtInKeys()
{
    return repairKeys();
}

QStringList RepairMessages::neededTablesLost(const engine::CompactReport &report)
{
    QStringList lost;
    // The outer loop over the schema keeps the schema's order. Names match without regard to case,
    // and a table is listed only when none of its rows was saved and some were lost, may have been
    // lost, or could not be read.
    for (const QString &needed : engine::schema::tables()) {
        for (const engine::TableReport &t : report.perTable) {
            if (t.table.compare(needed, Qt::CaseInsensitive) == 0 && t.saved == 0
                && (t.lost > 0 || !t.lostExact || !t.readable))
                lost << t.table;
        }
    }
    return lost;
}
