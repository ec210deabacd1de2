#include "labels/LanguageSession.h"

#include "engine/Database.h"
#include "labels/LabelTable.h"
#include "platform/ProgramState.h"
#include "resources/Resources.h"

#include <QCoreApplication>
#include <QTranslator>

LanguageSession::LanguageSession() = default;

LanguageSession::~LanguageSession()
{
    if (m_qtThai)
        QCoreApplication::removeTranslator(m_qtThai.get());
}

void LanguageSession::open(engine::Database &db)
{
    m_db = &db;
    LabelTable::addMissingRows(db);
    m_labels = std::make_unique<LabelTable>(db);
    font = m_labels->font(font);
    gcLanguage = m_labels->language();
    followLanguage();
}

void LanguageSession::close()
{
    m_labels.reset();
    m_db = nullptr;
}

QString LanguageSession::word(const QString &id)
{
    // Only after the unload, when the table is closed, is there none.
    if (!m_labels)
        return QStringLiteral(" ");
    return m_labels->word(id, gcLanguage);
}

void LanguageSession::switchTo(const QString &code)
{
    if (!m_labels)
        return;
    // A database this copy may not write keeps its stored language; the
    // switch holds for this run (the notice at start said changes are not saved).
    if (!m_db->readOnly())
        m_labels->storeLanguage(code);
    else
        languageForThisRun().clear();
    gcLanguage = code;
    followLanguage();
}

QString LanguageSession::storedFontFace()
{
    return m_labels ? m_labels->fontFace() : QString();
}

void LanguageSession::useFont(const QString &face, double size)
{
    if (m_labels && !m_db->readOnly())
        m_labels->storeFont(face, size);
    font.setFamily(face);
    font.setPointSizeF(size);
}

void LanguageSession::followLanguage()
{
    const bool english = gcLanguage == QLatin1String("E");
    helpFile = programFolder() + (english ? QStringLiteral("/HELP/VelmoraE.html") : QStringLiteral("/HELP/Velmora.html"));

    // Qt's own buttons and dialogs speak the interface's language: Thai
    // from the program's translation, English as Qt has it.
    if (english && m_qtThai) {
        QCoreApplication::removeTranslator(m_qtThai.get());
        m_qtThai.reset();
    } else if (!english && !m_qtThai) {
        auto thai = std::make_unique<QTranslator>();
        if (thai->load(qtThaiTranslation())) {
            QCoreApplication::installTranslator(thai.get());
            m_qtThai = std::move(thai);
        }
    }
}
