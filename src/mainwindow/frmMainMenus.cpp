// The frame's menus and everything it reads from the label table.
#include "mainwindow/frmMain.h"

#include "platform/ProgramState.h"
#include "engine/Error.h"
#include "mainwindow/BannerPicture.h"
#include "mainwindow/BannerRotation.h"
#include "mainwindow/RecordChild.h"
#include "platform/FailureGuard.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

struct MenuItem {
    const char *name;
    const char *caption; ///< nullptr for a separator
    const char *shortcut;
    bool hidden;
};

// Captions shown until MenuLabel replaces the keyed ones.
// File > Language is built apart, with its two check items.
constexpr MenuItem kFileItems[] = {
    {"mnuFileZipCode", "&Open postal codes", "Ctrl+O", false},
    {"mnuFileCheckList", "&Check a list of addresses...", "Ctrl+L", false},
    {"mnuDefaultFonts", "&Fonts", nullptr, false},
    {"mnuFileBar00", nullptr, nullptr, false},
    {"mnuFileExit", "E&xit", nullptr, false},
};

constexpr MenuItem kRecordItems[] = {
    {"mnuRecordFirst", "First", "Ctrl+W", false},
    {"mnuRecordPrevious", "Previous", "Ctrl+E", false},
    {"mnuRecordNext", "Next", "Ctrl+R", false},
    {"mnuRecordLast", "Last", "Ctrl+T", false},
    {"mnuRecord0", nullptr, nullptr, false},
    {"mnuRecordNew", "New", "Ctrl+N", false},
    {"mnuRecordRestore", "Restore", "Ctrl+U", false},
    {"mnuRecordSave", "Save", "Ctrl+S", false},
    {"mnuRecord1", nullptr, nullptr, false},
    {"mnuRecordCorrect", "Edit", "Ctrl+A", false},
    {"mnuRecordDelete", "Delete", nullptr, false},
    {"mnuRecord3", nullptr, nullptr, false},
    {"mnuRecordRefresh", "Refresh", "F5", false},
    {"mnuRecord2", nullptr, nullptr, true},
    {"mnuRecordClose", "Close", "Ctrl+F4", true},
};

constexpr MenuItem kHelpItems[] = {
    {"mnuHelpContents", "&Contents", "F1", false},
    {"mnuHelpSearchForHelpOn", "&Search For Help On...", nullptr, true},
    {"mnuHelpBar0", nullptr, nullptr, false},
    {"mnuHelpAbout", "&About ", nullptr, false},
};

// Record-menu items whose shortcuts win over the text fields' own key bindings.
constexpr const char *kRecordShortcutItems[] = {
    "mnuRecordFirst", "mnuRecordPrevious", "mnuRecordNext",    "mnuRecordLast",
    "mnuRecordNew",   "mnuRecordRestore",  "mnuRecordSave",    "mnuRecordCorrect",
};

// The keyed captions, in the order MenuLabel sets them.
constexpr std::pair<const char *, const char *> kCaptionKeys[] = {
    {"mnuFile", "MF000"},          {"mnuFileZipCode", "MF100"},   {"mnuFileCheckList", "MF200"},
    {"mnuFileExit", "MF999"},
    {"mnuRecord", "MR000"},
    {"mnuRecordFirst", "MR100"},   {"mnuRecordPrevious", "MR200"}, {"mnuRecordNext", "MR300"},
    {"mnuRecordLast", "MR400"},    {"mnuRecordNew", "MR500"},     {"mnuRecordRestore", "MR600"},
    {"mnuRecordSave", "MR700"},    {"mnuRecordCorrect", "MR800"}, {"mnuRecordDelete", "MR900"},
    {"mnuRecordRefresh", "MR950"},
    {"mnuHelp", "MH000"},          {"mnuHelpContents", "MH100"},  {"mnuHelpAbout", "MH300"},
};

} // namespace

void frmMain::buildMenus()
{
    auto addMenu = [this](QWidget *owner, const char *name, const char *caption) {
        auto *menu = new QMenu(QString::fromUtf8(caption), owner);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        m_menuItems.insert(QString::fromLatin1(name), menu->menuAction());
        return menu;
    };
    auto addItems = [this](QMenu *menu, const auto &items) {
        for (const MenuItem &item : items) {
            QAction *action = item.caption ? menu->addAction(QString::fromUtf8(item.caption)) : menu->addSeparator();
            action->setObjectName(QString::fromLatin1(item.name));
            if (item.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            action->setVisible(!item.hidden);
            m_menuItems.insert(QString::fromLatin1(item.name), action);
        }
    };

    QMenu *file = addMenu(this, "mnuFile", "&File");
    QMenu *language = addMenu(file, "mnuFileLanguage", "&Language");
    for (const auto &[name, caption] : {std::pair{"mnuFileLanguageEnglish", "&English"},
                                        std::pair{"mnuFileLanguageOther", "&Thai"}}) {
        QAction *action = language->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        m_menuItems.insert(QString::fromLatin1(name), action);
    }
    file->addMenu(language);
    addItems(file, kFileItems);
    menuBar()->addMenu(file);

    m_recordMenu = addMenu(this, "mnuRecord", "&Record");
    addItems(m_recordMenu, kRecordItems);
    menuBar()->addMenu(m_recordMenu);
    m_recordMenu->menuAction()->setVisible(false);

    QMenu *help = addMenu(this, "mnuHelp", "&Help");
    addItems(help, kHelpItems);
    menuBar()->addMenu(help);

    connect(menuAction("mnuFileLanguageEnglish"), &QAction::triggered, this, &frmMain::mnuFileLanguageEnglish_Click);
    connect(menuAction("mnuFileLanguageOther"), &QAction::triggered, this, &frmMain::mnuFileLanguageOther_Click);
    connect(menuAction("mnuFileZipCode"), &QAction::triggered, this, &frmMain::mnuFileZipCode_Click);
    connect(menuAction("mnuFileCheckList"), &QAction::triggered, this, &frmMain::mnuFileCheckList_Click);
    connect(menuAction("mnuDefaultFonts"), &QAction::triggered, this, &frmMain::mnuDefaultFonts_Click);
    connect(menuAction("mnuFileExit"), &QAction::triggered, this, &frmMain::mnuFileExit_Click);
    connect(menuAction("mnuHelpContents"), &QAction::triggered, this, &frmMain::mnuHelpContents_Click);
    connect(menuAction("mnuHelpAbout"), &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
    const std::pair<const char *, void (frmMain::*)()> recordCommands[] = {
        {"mnuRecordFirst", &frmMain::mnuRecordFirst_Click},
        {"mnuRecordPrevious", &frmMain::mnuRecordPrevious_Click},
        {"mnuRecordNext", &frmMain::mnuRecordNext_Click},
        {"mnuRecordLast", &frmMain::mnuRecordLast_Click},
        {"mnuRecordNew", &frmMain::mnuRecordNew_Click},
        {"mnuRecordRestore", &frmMain::mnuRecordRestore_Click},
        {"mnuRecordSave", &frmMain::mnuRecordSave_Click},
        {"mnuRecordCorrect", &frmMain::mnuRecordCorrect_Click},
        {"mnuRecordDelete", &frmMain::mnuRecordDelete_Click},
        {"mnuRecordRefresh", &frmMain::mnuRecordRefresh_Click},
        {"mnuRecordClose", &frmMain::mnuRecordClose_Click},
    };
    for (const auto &[name, slot] : recordCommands)
        connect(menuAction(name), &QAction::triggered, this, slot);
}

namespace {

std::function<QWidget *(QWidget *)> &listWindowFactory()
{
    static std::function<QWidget *(QWidget *)> factory;
    return factory;
}

} // namespace

void frmMain::setListWindowFactory(std::function<QWidget *(QWidget *frame)> factory)
{
    listWindowFactory() = std::move(factory);
}

void frmMain::mnuFileCheckList_Click()
{
    if (!m_listWindow && listWindowFactory())
        runGuarded([this] { m_listWindow = listWindowFactory()(this); });
    if (!m_listWindow)
        return;
    m_listWindow->show();
    m_listWindow->raise();
    m_listWindow->activateWindow();
}

QAction *frmMain::menuAction(const char *name) const
{
    return m_menuItems.value(QString::fromLatin1(name));
}

void frmMain::OpenFormLabelFile()
{
    if (!goDatabase || !goDatabase->isOpen())
        throw engine::Error(engine::ErrInternal, QStringLiteral("The database is not open."));
    m_session.open(*goDatabase);
    // Failures anywhere are said in the interface's language from now on.
    setFailureWords([this](const QString &key) { return GetWord(key); });
    // The font dialog opens on the font in use, size and all.
    if (mvFont.pointSizeF() > 0)
        m_fontDialogSize = mvFont.pointSizeF();
    const bool english = gcLanguage == QLatin1String("E");
    menuAction("mnuFileLanguageEnglish")->setChecked(english);
    menuAction("mnuFileLanguageOther")->setChecked(!english);
}

QString frmMain::GetWord(const QString &id)
{
    return m_session.word(id);
}

void frmMain::MenuLabel()
{
    for (const auto &[name, key] : kCaptionKeys)
        menuAction(name)->setText(GetWord(QString::fromLatin1(key)));
    for (BannerPicture *picture : {m_banner->Picture1(), m_banner->Picture2()}) {
        const QString tip = GetWord(QStringLiteral("HZ008"));
        picture->setToolTip(tip);
        if (!tip.trimmed().isEmpty())
            picture->setAccessibleName(tip.trimmed());
    }
    emit labelsChanged();
}

// A focused text field claims Ctrl+A, Ctrl+E, Ctrl+U, ... for itself (select
// all, end of line, delete the line). Where the user is typing (a child marks
// those places) the field keeps Ctrl+A, select all, which is what a user
// typing there means by it; every other key of the Record menu is the menu's
// everywhere, as the toolbar tooltips promise: the field's claim is refused
// while the menu item can run.
bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isRecordShortcut(key) && static_cast<QWidget *>(watched)->window() == this
            && !(watched->property(RecordChild::kTypingPlace).toBool() && key->matches(QKeySequence::SelectAll))) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::isRecordShortcut(const QKeyEvent *key) const
{
    // Every key of the Record menu holds Ctrl: any other key is looked at no
    // further (this runs for every key the program receives).
    if (!(key->modifiers() & Qt::ControlModifier) || !m_recordMenu->menuAction()->isVisible())
        return false;
    if (m_recordShortcutItems.isEmpty()) {
        for (const char *name : kRecordShortcutItems)
            m_recordShortcutItems << menuAction(name);
    }
    const QKeySequence pressed(key->keyCombination());
    for (const QAction *item : std::as_const(m_recordShortcutItems)) {
        if (item->isEnabled() && item->isVisible() && item->shortcut() == pressed)
            return true;
    }
    return false;
}

// The child's window menu closes it with Ctrl+W on this desktop, which is
// Record > First here; it keeps its other keys (Ctrl+F4).
void frmMain::keepRecordShortcuts(QMdiSubWindow *sub) const
{
    QList<QKeySequence> recordKeys;
    for (const char *name : kRecordShortcutItems)
        recordKeys << menuAction(name)->shortcut();
    if (!sub->systemMenu())
        return;
    for (QAction *item : sub->systemMenu()->actions()) {
        QList<QKeySequence> keys = item->shortcuts();
        const auto taken = [&recordKeys](const QKeySequence &key) { return recordKeys.contains(key); };
        if (keys.removeIf(taken) > 0)
            item->setShortcuts(keys);
    }
}
