#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace engine {
class Database;
struct CompactReport;
struct RepairReport;
} // namespace engine

/// The messages of a repair at start-up, from the label table (keys ER40 to
/// ER49, ER72, ER73) of the repaired copy in its stored language. The English of the
/// program's own label source is built in for when that table, or the row of
/// a key, is what the damage took (or a file made before the key existed).
class RepairMessages {
public:
    /// Reads the texts from the label table of `db` now; null: built-in English only.
    explicit RepairMessages(engine::Database *db);

    QString word(const QString &key) const;

    /// "The repair is finished.", then every table that lost rows (how many,
    /// at least how many and at most how many by the row ids around the lost
    /// parts, up to the highest row id shown when the last part is lost, or
    /// that it could not be read) or that every row was
    /// saved, then where the damaged original is kept. Lines end with "\r".
    QString finished(const engine::RepairReport &report) const;

    /// What each table lost, then every table the program needs that the
    /// repair could not save, and that the damaged file at `path` is left as it
    /// was while the program ends. Lines end with "\r".
    QString neededTablesLost(const engine::CompactReport &report, const QString &path) const;

    /// The built-in English text of `key`; empty for a key that has none.
    static QString builtIn(const QString &key);
    /// Every key that has a built-in text.
    static QStringList builtInKeys();

    /// The tables of the program's format that have no row in the copy while
    /// the damaged file had, or may have had, some.
    static QStringList neededTablesLost(const engine::CompactReport &report);

private:
    /// One line for each table that lost rows, or may have, or could not be read.
    QStringList lossLines(const engine::CompactReport &report) const;

    QHash<QString, QString> m_words;
};
