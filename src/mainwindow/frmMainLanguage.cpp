// The frame's language and font commands: both write a setting row of the
// label table and make the open child follow.
#include "mainwindow/frmMain.h"

#include "app/Globals.h"
#include "app/Platform.h"
#include "app/StorageNotice.h"
#include "engine/Error.h"
#include "labels/LabelTable.h"
#include "mainwindow/RecordChild.h"
#include "resources/Resources.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QTranslator>

void frmMain::showFailure(const engine::Error &error)
{
    platform().MsgBox(failureText(error, [this](const QString &key) { return GetWord(key); }));
}

void frmMain::translateQtDialogs()
{
    // Qt's own buttons and dialogs speak the interface's language: Thai
    // from the program's translation, English as Qt has it.
    static QTranslator thai;
    const bool wanted = gcLanguage != QLatin1String("E");
    if (wanted == !thai.isEmpty())
        return;
    if (wanted) {
        if (thai.load(qtThaiTranslation()))
            QCoreApplication::installTranslator(&thai);
    } else {
        QCoreApplication::removeTranslator(&thai);
        (void)thai.load(QString()); // a failed load leaves it empty
    }
}

void frmMain::mnuFileLanguageEnglish_Click()
{
    switchLanguage(QStringLiteral("E"));
}

void frmMain::mnuFileLanguageOther_Click()
{
    switchLanguage(QStringLiteral("O"));
}

// Runs every step also when `code` is already the language: the row is
// rewritten, the menus captioned again and the child reloaded.
void frmMain::switchLanguage(const QString &code)
{
    if (!m_labels)
        return;
    const QString previous = gcLanguage;
    gcLanguage = code;
    // A database this copy may not write keeps its stored language; the
    // switch holds for this run (the notice at start said changes are not saved).
    if (!goDatabase || !goDatabase->readOnly()) {
        try {
            m_labels->storeLanguage(code);
        } catch (const engine::Error &error) {
            // Nothing has changed on screen yet: keep the language the window shows.
            gcLanguage = previous;
            showFailure(error);
            return;
        }
    }

    translateQtDialogs();
    const bool english = code == QLatin1String("E");
    menuAction("mnuFileLanguageEnglish")->setChecked(english);
    menuAction("mnuFileLanguageOther")->setChecked(!english);
    mcHelpFile = ProgramFolder().trimmed()
                 + (english ? QStringLiteral("/HELP/VelmoraE.html") : QStringLiteral("/HELP/Velmora.html"));
    MenuLabel();
    if (RecordChild *child = activeRecordChild())
        child->LoadData();
}

void frmMain::mnuDefaultFonts_Click()
{
    if (!m_labels)
        return;
    // The dialog opens on the stored face and on the size it reported last.
    QFont font = mvFont;
    const QString storedFace = m_labels->fontFace().trimmed();
    font.setFamily(storedFace.isEmpty() ? mvFont.family() : storedFace);
    font.setPointSizeF(m_fontDialogSize);
    // Only the face and the size are chosen: the dialog shows the face's
    // upright, regular style, not whichever style it lists first.
    for (const QString &style : QFontDatabase::styles(font.family())) {
        const QFont styled = QFontDatabase::font(font.family(), style, 10);
        if (styled.weight() == QFont::Normal && styled.style() == QFont::StyleNormal) {
            font.setStyleName(style);
            break;
        }
    }
    if (!platform().ChooseFont(font, this))
        return;

    const QString face = font.family();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : m_fontDialogSize;
    m_fontDialogSize = size;
    const QFont previous = mvFont;
    mvFont.setFamily(face);
    mvFont.setPointSizeF(size);
    if (!goDatabase || !goDatabase->readOnly()) {
        try {
            m_labels->storeFont(face, size);
        } catch (const engine::Error &error) {
            // Nothing has changed on screen yet: keep the font the window shows.
            mvFont = previous;
            showFailure(error);
            return;
        }
    }
    MenuLabel();
    if (RecordChild *child = activeRecordChild())
        child->LoadLabel();
    growToChildren();
}
