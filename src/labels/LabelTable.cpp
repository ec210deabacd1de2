/*
 * Serves interface texts and the two setting rows of FormLabel through one recordset kept on its
 * ID index. Texts are read one field at a time and cached per language and key, so when the
 * storage fails the last text read, then the shipped label, then a blank still answers. Setting
 * rows are found by Seek and read field by field. storeSetting writes them, adding a missing row
 * before Edit, assignment and Update.
 */
#include "labels/LabelTable.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Schema.h"
#include "engine/Statement.h"
#include "engine/TableRecordset.h"
#include "platform/ProgramState.h"
#include "resources/ShippedLabels.h"

namespace {
const QString kTable = QStringLiteral("FormLabel");
const QString kIndex = QStringLiteral("ID");
const QString kEnglish = QStringLiteral("English");
const QString kOther = QStringLiteral("Other");
const QString kFontSize = QStringLiteral("FontSize");
} // namespace

// Every Seek and lookup below searches by ID, so the recordset is put on that index once, here.
LabelTable::LabelTable(engine::Database &db) : m_db(db), m_table(std::make_unique<engine::TableRecordset>(db, kTable))
{
    m_table->setIndex(kIndex);
}

LabelTable::~LabelTable() = default;

QString LabelTable::word(const QString &id, const QString &language)
{
    // After a failed lookup the storage rests for 2000 ms. At 500 ms the cache or the shipped text
    // answers, and from 2000 ms on the storage is tried again. An invalid timer (no failure yet,
    // or a success since) always tries it.
    constexpr qint64 kRestAfterFailureMs = 2000;
    const bool english = language == QLatin1String("E");
    // Id "X" is cached as "E:X" in English and as "O:X" otherwise, so the two fields of one key
    // never overwrite each other.
    const QString readKey = (english ? QStringLiteral("E:") : QStringLiteral("O:")) + id;
    if (!m_failed.isValid() || m_failed.elapsed() >= kRestAfterFailureMs) {
        try {
            // Called for every caption of every window: one field, read alone.
            const std::optional<QVariant> text = m_table->lookup(id, english ? kEnglish : kOther);
            m_failed.invalidate();
            // A key without a row yields a blank and caches it, and a later failure then returns
            // that blank instead of the shipped text.
            const QString word = text ? text->toString() : QStringLiteral(" ");
            m_read.insert(readKey, word);
            return word;
        } catch (const engine::Error &) {
            // Each caption of a window would wait for the storage again.
            m_failed.start();
        }
    }
    if (const auto read = m_read.constFind(readKey); read != m_read.constEnd())
        return read.value();
    if (const ShippedLabels::Row *shipped = ShippedLabels::find(id))
        return english ? shipped->english : shipped->other;
    return QStringLiteral(" ");
}

void LabelTable::setLanguageForThisRun(const QString &code)
{
    languageForThisRun() = code;
}

QString LabelTable::language()
{
    if (!languageForThisRun().isEmpty())
        return languageForThisRun();
    m_table->Seek(QStringLiteral("="), QStringLiteral("Lang"));
    if (m_table->NoMatch())
        return QStringLiteral("E");
    const QVariant code = m_table->field(kEnglish);
    if (code.isNull() || code.toString().isEmpty())
        return QStringLiteral("E");
    return code.toString();
}

QFont LabelTable::font(const QFont &base)
{
    QFont result = base;
    // The recordset's position is shared by every method here, so each reader seeks its own row
    // before reading fields.
    m_table->Seek(QStringLiteral("="), QStringLiteral("Font"));
    if (m_table->NoMatch())
        return result;
    const QVariant face = m_table->field(kEnglish);
    if (!face.isNull() && !face.toString().isEmpty())
        result.setFamily(face.toString());
    bool ok = false;
    // A value that does not convert, or is zero or negative, keeps the base size; 10.5 sets 10.5
    // points.
    const double size = m_table->field(kFontSize).toDouble(&ok);
    if (ok && size > 0)
        result.setPointSizeF(size);
    return result;
}

QString LabelTable::fontFace()
{
    m_table->Seek(QStringLiteral("="), QStringLiteral("Font"));
    if (m_table->NoMatch())
        return {};
    return m_table->field(kEnglish).toString();
}

void LabelTable::storeLanguage(const QString &code)
{
    storeSetting(QStringLiteral("Lang"), {{kEnglish, code}});
    // The user's own choice now: a later opening reads it from the row.
    languageForThisRun().clear();
}

void LabelTable::storeFont(const QString &face, double size)
{
    // The row has always held a single-precision size.
    storeSetting(QStringLiteral("Font"), {{kEnglish, face}, {kFontSize, double(static_cast<float>(size))}});
}

void LabelTable::storeSetting(const QString &id, const QList<std::pair<QString, QVariant>> &fields)
{
    m_table->Seek(QStringLiteral("="), id);
    // The new row gets only its ID through a separate statement, so the recordset is sought again
    // to stand on it before Edit.
    if (m_table->NoMatch()) {
        // A database without the row would forget the choice at the next start.
        engine::Statement insert = m_db.prepare(QStringLiteral("INSERT INTO FormLabel (ID) VALUES (?1)"));
        insert.bind(1, id);
        insert.run();
        m_table->Seek(QStringLiteral("="), id);
    }
    m_table->Edit();
    // On any failure the edit is cancelled before the error is rethrown, so the recordset is not
    // left editing.
    try {
        for (const auto &[name, value] : fields)
            m_table->setField(name, value);
        m_table->Update();
    } catch (...) {
        m_table->CancelUpdate();
        throw;
    }
}

void LabelTable::addMissingRows(engine::Database &db)
{
    try {
        // A file whose check is still to come is not written before it.
        if (db.readOnly() || db.checkPending() || db.userVersion() >= engine::schema::kVersion)
            return;
        // The rows and the raised user version go in one transaction, committed last.
        engine::WriteTransaction tx(db);
        // NOT EXISTS skips any shipped ID the file already has, so its own texts stay; ?1 serves
        // both as the new ID and in the check.
        engine::Statement insert = db.prepare(QStringLiteral(
            "INSERT INTO FormLabel (ID, English, Other, FontSize) SELECT ?1, ?2, ?3, ?4 "
            "WHERE NOT EXISTS (SELECT 1 FROM FormLabel WHERE ID = ?1)"));
        for (const ShippedLabels::Row &row : ShippedLabels::rows()) {
            insert.reset();
            insert.bind(1, row.id).bind(2, row.english).bind(3, row.other).bind(4, row.fontSize);
            insert.run();
        }
        db.setUserVersion(engine::schema::kVersion);
        tx.commit();
    } catch (const engine::Error &) {
        // Tried again at the next start; the texts it lacks show as blanks meanwhile.
    }
}

engine::TableRecordset &LabelTable::table()
{
    return *m_table;
}
