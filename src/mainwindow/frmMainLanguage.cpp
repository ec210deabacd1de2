// The frame's language and font commands: both write a setting row of the
// label table and make the open child follow.
#include "mainwindow/frmMain.h"

#include "platform/ProgramState.h"
#include "platform/Platform.h"
#include "platform/StorageNotice.h"
#include "engine/Error.h"
#include "mainwindow/RecordChild.h"

#include <QAction>
#include <QFontDatabase>

void frmMain::showFailure(const engine::Error &error)
{
    platform().msgBox(failureText(error, [this](const QString &key) { return GetWord(key); }));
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
    if (!m_session.isOpen())
        return;
    try {
        m_session.switchTo(code);
    } catch (const engine::Error &error) {
        // Nothing has changed on screen yet: the window keeps its language.
        showFailure(error);
        return;
    }
    const bool english = code == QLatin1String("E");
    menuAction("mnuFileLanguageEnglish")->setChecked(english);
    menuAction("mnuFileLanguageOther")->setChecked(!english);
    MenuLabel();
    if (RecordChild *child = activeRecordChild())
        child->LoadData();
}

void frmMain::mnuDefaultFonts_Click()
{
    if (!m_session.isOpen())
        return;
    // The dialog opens on the stored face and on the size it reported last.
    QFont font = mvFont;
    const QString storedFace = m_session.storedFontFace().trimmed();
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
    if (!platform().chooseFont(font, this))
        return;

    const QString face = font.family();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : m_fontDialogSize;
    m_fontDialogSize = size;
    try {
        m_session.useFont(face, size);
    } catch (const engine::Error &error) {
        // Nothing has changed on screen yet: the window keeps its font.
        showFailure(error);
        return;
    }
    MenuLabel();
    if (RecordChild *child = activeRecordChild())
        child->LoadLabel();
    growToChildren();
}
