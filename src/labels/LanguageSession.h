#pragma once

#include <QFont>
#include <QString>
#include <memory>

class LabelTable;
class QTranslator;

namespace engine {
class Database;
class Error;
} // namespace engine

/// The language of the interface for the life of the main window: the label
/// table every text is read from, the language code (gcLanguage), the shared
/// font, the help file of the language, and Qt's own dialogs in that language.
/// Built once, when the main window loads; closed when it unloads.
class LanguageSession {
public:
    LanguageSession();
    ~LanguageSession();
    LanguageSession(const LanguageSession &) = delete;
    LanguageSession &operator=(const LanguageSession &) = delete;

    /// Opens the label table of `db` (adding the rows a file of an older
    /// release lacks), then reads the font and the language (setting
    /// gcLanguage) and follows them. Engine errors (3078, 3265) go to the caller.
    void open(engine::Database &db);
    /// Closes the label table; word() then answers " ".
    void close();
    bool isOpen() const { return m_labels != nullptr; }

    /// The text of `id` in the current language, as stored; " " when the key
    /// has no row or the table is closed.
    QString word(const QString &id);

    /// Makes `code` the language ("E" English, any other the other language):
    /// stored in row "Lang" unless the database is read-only (then for this
    /// run), gcLanguage, the help file and Qt's dialogs follow. A failed store
    /// changes nothing and raises the engine's error.
    void switchTo(const QString &code);

    /// The face stored in row "Font", as stored.
    QString storedFontFace();
    /// Makes `face` and `size` the shared font: stored in row "Font" unless the
    /// database is read-only. A failed store changes nothing and raises the
    /// engine's error.
    void useFont(const QString &face, double size);

    /// The shared font (the main window's mvFont) and the help file of the
    /// language (its mcHelpFile).
    QFont font;
    QString helpFile;

    /// The label table, for the commands that read the setting rows; null while closed.
    LabelTable *table() const { return m_labels.get(); }

private:
    void followLanguage();

    engine::Database *m_db = nullptr;
    std::unique_ptr<LabelTable> m_labels;
    std::unique_ptr<QTranslator> m_qtThai;
};
