#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>
#include <memory>

namespace engine {
class Database;
class TableRecordset;
} // namespace engine

/// The label table FormLabel, open on its index "ID" for the life of the
/// main window: every text of the interface by key, and the two setting rows
/// "Lang" and "Font".
class LabelTable {
public:
    /// Opens FormLabel on `db` (which must outlive this object).
    /// Throws engine::Error 3078 when there is no such table, 3265 without index "ID".
    explicit LabelTable(engine::Database &db);
    ~LabelTable();
    LabelTable(const LabelTable &) = delete;
    LabelTable &operator=(const LabelTable &) = delete;

    /// The text of `id`: field English when `language` is exactly "E", else Other,
    /// as stored. One index seek per call; " " when the key has no row. Never
    /// fails: when the storage cannot be read (a server gone, a disk error)
    /// the text read last for the key is given, or the text the program ships
    /// with, so a message about that very failure can still be worded; for a
    /// moment after such a failure the storage is not asked again.
    QString word(const QString &id, const QString &language);

    /// The language code of row "Lang"; "E" when the row is missing or empty.
    /// While a language is set for this run, that one, and the row is not read.
    QString language();

    /// The language of this run (the command line's choice), for every label
    /// table opened from now on; an empty code goes back to row "Lang". It ends
    /// when the user switches the language (storeLanguage).
    static void setLanguageForThisRun(const QString &code);

    /// `base` with the face and size of row "Font"; a missing row, or a missing
    /// face or size in it, leaves that part of `base` as it is.
    QFont font(const QFont &base);

    /// The face name stored in row "Font", as stored; empty when the row or its face is missing.
    QString fontFace();

    /// Stores `code` in field English of row "Lang": Seek, Edit, assign, Update.
    /// A missing row is added. Ends the language set for this run. Engine errors go to the caller (3260 while another
    /// copy holds the row, 3218 busy, 3026 disk full, ...).
    void storeLanguage(const QString &code);

    /// Stores `face` in field English and `size` (single precision) in FontSize
    /// of row "Font", in the same way as storeLanguage.
    void storeFont(const QString &face, double size);

    /// A writable database made by an older release (user_version below the
    /// format's) gets the label rows this release ships and it lacks, with
    /// their shipped texts; its own rows keep their texts. Done once: the
    /// version is raised in the same transaction. A failure (busy, disk full)
    /// leaves the file as it was, for the next start to try again.
    static void addMissingRows(engine::Database &db);

    /// The open table, for the commands that write the setting rows.
    engine::TableRecordset &table();

private:
    void storeSetting(const QString &id, const QList<std::pair<QString, QVariant>> &fields);

    engine::Database &m_db;
    std::unique_ptr<engine::TableRecordset> m_table;
    QHash<QString, QString> m_read; // the text read last per language and key
    QElapsedTimer m_failed;         // since the storage last failed a lookup
};
