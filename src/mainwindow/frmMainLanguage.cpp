// The frame's language and font commands: both write a setting row of the
// label table and make the open child follow.
#include "mainwindow/frmMain.h"

#include "platform/ProgramState.h"
#include "platform/Platform.h"
#include "platform/StorageNotice.h"
#include "engine/Error.h"
#include "mainwindow/RecordChild.h"

#include "platform/FailureGuard.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QFontDatabase>

void frmMain::showFailure(const engine::Error &error)
{
    ::showFailure(error);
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
    // The check marks show the language in use whatever happens below.
    const auto showLanguage = [this] {
        const bool english = gcLanguage == QLatin1String("E");
        menuAction("mnuFileLanguageEnglish")->setChecked(english);
        menuAction("mnuFileLanguageOther")->setChecked(!english);
    };
    if (!m_session.isOpen()) {
        showLanguage();
        return;
    }
    // The child shows another table afterwards: its open record is left
    // first, as its own moves leave it.
    RecordChild *child = activeRecordChild();
    bool left = true;
    if (!runGuarded([&] { left = !child || child->leaveRecord(); }) || !left) {
        showLanguage();
        return;
    }
    try {
        m_session.switchTo(code);
    } catch (const engine::Error &error) {
        // Nothing has changed on screen yet: the window keeps its language.
        showFailure(error);
        showLanguage();
        return;
    }
    showLanguage();
    MenuLabel();
    retranslateWindowMenus();
    if (child)
        runGuarded([child] { child->LoadData(); });
}

void frmMain::retranslateWindowMenus()
{
    // The window menu of a child is worded once, when it is made: its items
    // follow the language here, in the order the menu has them.
    static const char *const kItems[] = {"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "Stay on &Top",
                                         "&Close"};
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList()) {
        QMenu *menu = sub->systemMenu();
        if (!menu)
            continue;
        int next = 0;
        for (QAction *item : menu->actions()) {
            if (item->isSeparator() || next >= int(std::size(kItems)))
                continue;
            item->setText(QCoreApplication::translate("QMdiSubWindow", kItems[next++]));
        }
    }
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
