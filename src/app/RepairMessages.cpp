#include "app/RepairMessages.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Salvage.h"
#include "engine/Schema.h"
#include "labels/LabelTable.h"

#include <utility>

namespace {

// The English column of data/labels.tsv for these keys (a test keeps the two alike).
const QList<std::pair<QString, QString>> &builtInTexts()
{
    static const QList<std::pair<QString, QString>> texts{
        {QStringLiteral("ER40"), QStringLiteral("The repair is finished.")},
        {QStringLiteral("ER41"), QStringLiteral("Every row was saved.")},
        {QStringLiteral("ER42"), QStringLiteral("Table %1: %2 rows could not be saved.")},
        {QStringLiteral("ER43"),
         QStringLiteral("Table %1: at least %2 rows could not be saved; the damaged file no longer shows how many.")},
        {QStringLiteral("ER44"), QStringLiteral("Table %1: some rows may not have been saved; the damaged file no longer "
                                                "shows whether any are missing.")},
        {QStringLiteral("ER45"), QStringLiteral("Table %1 could not be read at all; none of its rows could be saved.")},
        {QStringLiteral("ER46"), QStringLiteral("The damaged original is kept as %1")},
        {QStringLiteral("ER47"), QStringLiteral("No row of table %1 could be saved, and Velmora cannot work without it.")},
        {QStringLiteral("ER48"),
         QStringLiteral("Velmora will now close. The damaged file is left as it was, for expert help: %1")},
        {QStringLiteral("ER49"), QStringLiteral("Not a valid password, or the file is damaged.")},
    };
    return texts;
}

} // namespace

RepairMessages::RepairMessages(engine::Database *db)
{
    if (!db)
        return;
    try {
        LabelTable labels(*db);
        const QString language = labels.language();
        for (const auto &[key, english] : builtInTexts()) {
            const QString text = labels.word(key, language);
            if (!text.trimmed().isEmpty())
                m_words.insert(key, text);
        }
    } catch (const engine::Error &) {
        m_words.clear(); // the label table is what the damage took
    }
}

QString RepairMessages::word(const QString &key) const
{
    return m_words.value(key, builtIn(key));
}

QStringList RepairMessages::lossLines(const engine::CompactReport &report) const
{
    QStringList lines;
    for (const engine::TableReport &t : report.perTable) {
        if (t.lostExact && t.lost > 0)
            lines << word(QStringLiteral("ER42")).arg(t.table).arg(t.lost);
        else if (t.lostExact)
            continue;
        else if (t.saved == 0 && !t.readable)
            lines << word(QStringLiteral("ER45")).arg(t.table);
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
    lines << (losses.isEmpty() ? QStringList{word(QStringLiteral("ER41"))} : losses);
    lines << word(QStringLiteral("ER46")).arg(report.backupPath);
    return lines.join(QLatin1Char('\r'));
}

QString RepairMessages::neededTablesLost(const engine::CompactReport &report, const QString &path) const
{
    QStringList lines = lossLines(report);
    for (const QString &table : neededTablesLost(report))
        lines << word(QStringLiteral("ER47")).arg(table);
    lines << word(QStringLiteral("ER48")).arg(path);
    return lines.join(QLatin1Char('\r'));
}

QString RepairMessages::builtIn(const QString &key)
{
    for (const auto &[k, english] : builtInTexts())
        if (k == key)
            return english;
    return {};
}

QStringList RepairMessages::builtInKeys()
{
    QStringList keys;
    for (const auto &[key, english] : builtInTexts())
        keys << key;
    return keys;
}

QStringList RepairMessages::neededTablesLost(const engine::CompactReport &report)
{
    QStringList lost;
    for (const QString &needed : engine::schema::tables()) {
        for (const engine::TableReport &t : report.perTable) {
            if (t.table.compare(needed, Qt::CaseInsensitive) == 0 && t.saved == 0
                && (t.lost > 0 || !t.lostExact || !t.readable))
                lost << t.table;
        }
    }
    return lost;
}
