// The record toolbar, the routing of the record commands to the active child,
// and their enabled states.
#include "mainwindow/frmMain.h"

#include "platform/ProgramState.h"
#include "mainwindow/CommandStates.h"
#include "platform/FailureGuard.h"
#include "mainwindow/RecordChild.h"
#include "resources/Resources.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <iterator>

namespace {

// A toolbar entry: image goes to toolbarIcon, caption becomes the action text, and key both names
// the action in m_buttons and is what a click routes by.
struct Button {
    const char *key;   ///< nullptr for a separator
    int image;
    const char *caption;
    const char *tooltip;
};

// Toolbar order, separators included. Close has no entry in kCommands, so only SetToolbarButtons
// changes its enabled state, never TbrRefresh.
constexpr Button kButtons[] = {
    {nullptr, 0, nullptr, nullptr},
    {"First", 11, "First", "First Ctrl+W"},
    {"Previous", 12, "Previous", "Previous Ctrl+E"},
    {"Next", 13, "Next", "Next Ctrl+R"},
    {"Last", 14, "Last", "Last Ctrl+T"},
    {nullptr, 0, nullptr, nullptr},
    {"New", 15, "New", "New Ctrl+N"},
    {"Restore", 16, "Restore", "Restore Ctrl+U"},
    {"Save", 17, "Save", "Save Ctrl+S"},
    {nullptr, 0, nullptr, nullptr},
    {"Correct", 18, "Edit", "Edit Ctrl+A"},
    {"Delete", 19, "Delete", "Delete"},
    {nullptr, 0, nullptr, nullptr},
    {"Close", 20, "Close", "Close Ctrl+F4"},
    {"SaveRecurring", 21, "Save Recurring", "Save Recurring"},
    {"UseRecurring", 22, "Use Recurring", "Use Recurring"},
};

// The order in which SetToolbarButtons sets them.
constexpr const char *kAllButtons[] = {"First", "Previous", "Next", "Last", "Save", "Restore",
                                       "New", "Correct", "Delete", "Close", "SaveRecurring", "UseRecurring"};

// The record commands TbrRefresh sets: the toolbar button, the menu item
// and the state that enables both (Correct and Delete change their menu item
// first).
constexpr struct {
    // item is null for a command with no menu item; only the button is then changed.
    const char *button, *item;
    // Member of CommandStates that enables this command, read by TbrRefresh as s.*state.
    bool CommandStates::*state;
    bool itemFirst;
} kCommands[] = {{"First", "mnuRecordFirst", &CommandStates::first, false},
                 {"Previous", "mnuRecordPrevious", &CommandStates::previous, false},
                 {"Next", "mnuRecordNext", &CommandStates::next, false},
                 {"Last", "mnuRecordLast", &CommandStates::last, false},
                 {"New", "mnuRecordNew", &CommandStates::addNew, false},
                 {"Save", "mnuRecordSave", &CommandStates::save, false},
                 {"Restore", "mnuRecordRestore", &CommandStates::restore, false},
                 {"Correct", "mnuRecordCorrect", &CommandStates::correct, true},
                 {"Delete", "mnuRecordDelete", &CommandStates::del, true},
                 {"SaveRecurring", nullptr, &CommandStates::saveRecurring, false},
                 {"UseRecurring", nullptr, &CommandStates::useRecurring, false}};

} // namespace

// Creates the toolbar actions and fills m_recordCommandActions with one pair per kCommands entry
// in the same order. TbrRefresh relies on that order, indexing both tables with the same i.
void frmMain::buildToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Record"), this);
    m_toolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(24, 22));
    for (const Button &b : kButtons) {
        if (!b.key) {
            m_toolBar->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction *action = m_toolBar->addAction(toolbarIcon(b.image), QString::fromLatin1(b.caption));
        action->setObjectName(QStringLiteral("tbr") + key);
        action->setProperty("key", key);
        action->setToolTip(QString::fromLatin1(b.tooltip));
        // key is captured by value, so each action keeps its own copy after the loop moves on.
        connect(action, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
        m_buttons.insert(key, action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // The menus are built already: each command's pair, found once by name.
    for (const auto &c : kCommands)
        m_recordCommandActions.append(
            RecordCommandActions{button(QString::fromLatin1(c.button)), c.item ? menuAction(c.item) : nullptr});
}

// For a key that buildToolBar never added, value() gives a null pointer. SetToolbarButtons and
// TbrRefresh use the result unchecked, so every key in kAllButtons and kCommands must also be in
// kButtons.
QAction *frmMain::button(const QString &key) const
{
    return m_buttons.value(key);
}

RecordChild *frmMain::activeRecordChild() const
{
    // The current sub-window is the active one whenever the program is, and
    // stays known while another program has the focus.
    const QMdiSubWindow *sub = m_mdiArea->currentSubWindow();
    // dynamic_cast yields null when the current sub-window holds some other widget, so record
    // commands ignore non-record windows.
    return sub ? dynamic_cast<RecordChild *>(sub->widget()) : nullptr;
}

// giToolbarCount counts registered record children. Only the 0→1 step shows the Record menu and
// enables every button. Example: two children move it 0→1 (shown), then 1→2 (nothing).
void frmMain::AddToolBar()
{
    if (giToolbarCount == 0) {
        m_recordMenu->menuAction()->setVisible(true);
        SetToolbarButtons(true);
    }
    giToolbarCount = static_cast<qint16>(giToolbarCount + 1);
}

void frmMain::RemoveToolBar()
{
    // Each call must pair with an earlier AddToolBar. Only the 1→0 step disables the buttons and
    // hides the menu; below zero the test stays false.
    giToolbarCount = static_cast<qint16>(giToolbarCount - 1);
    if (giToolbarCount == 0) {
        SetToolbarButtons(false);
        m_recordMenu->menuAction()->setVisible(false);
    }
}

// Sets all twelve buttons alike; menu items are left to TbrRefresh.
void frmMain::SetToolbarButtons(bool enabled)
{
    for (const char *key : kAllButtons)
        button(QString::fromLatin1(key))->setEnabled(enabled);
}

// The shared path of the record menu and button commands. Nothing runs while the toolbar is hidden
// or when there is no active RecordChild whose mbToolbar() is true. Otherwise the given member is
// called on that child.
void frmMain::runRecordCommand(void (RecordChild::*command)())
{
    if (m_toolBar->isHidden())
        return;
    RecordChild *child = activeRecordChild();
    // A command that fails says so and leaves the child as it was.
    if (child && child->mbToolbar())
        runGuarded([child, command] { (child->*command)(); });
}

void frmMain::mnuRecordFirst_Click() { runRecordCommand(&RecordChild::tbrFirst); }
void frmMain::mnuRecordPrevious_Click() { runRecordCommand(&RecordChild::tbrPrevious); }
void frmMain::mnuRecordNext_Click() { runRecordCommand(&RecordChild::tbrNext); }
void frmMain::mnuRecordLast_Click() { runRecordCommand(&RecordChild::tbrLast); }
void frmMain::mnuRecordNew_Click() { runRecordCommand(&RecordChild::tbrAddnew); }
void frmMain::mnuRecordRestore_Click() { runRecordCommand(&RecordChild::tbrRestore); }
void frmMain::mnuRecordSave_Click() { runRecordCommand(&RecordChild::tbrSave); }
void frmMain::mnuRecordCorrect_Click() { runRecordCommand(&RecordChild::tbrCorrect); }
void frmMain::mnuRecordDelete_Click() { runRecordCommand(&RecordChild::tbrDelete); }
void frmMain::mnuRecordRefresh_Click() { runRecordCommand(&RecordChild::refreshData); }

// Unlike runRecordCommand, this skips the hidden-toolbar test, so Close still reaches the child
// while the toolbar is hidden.
void frmMain::mnuRecordClose_Click()
{
    RecordChild *child = activeRecordChild();
    if (child && child->mbToolbar())
        runGuarded([child] { child->tbrClose(); });
}

// Sends a button click to the same handler as its menu item, so both take one path. The table is
// searched in order, and a key without an entry does nothing.
void frmMain::tbToolBar_ButtonClick(const QString &key)
{
    const std::pair<const char *, void (frmMain::*)()> routes[] = {
        {"First", &frmMain::mnuRecordFirst_Click},     {"Previous", &frmMain::mnuRecordPrevious_Click},
        {"Next", &frmMain::mnuRecordNext_Click},       {"Last", &frmMain::mnuRecordLast_Click},
        {"New", &frmMain::mnuRecordNew_Click},         {"Restore", &frmMain::mnuRecordRestore_Click},
        {"Save", &frmMain::mnuRecordSave_Click},       {"Correct", &frmMain::mnuRecordCorrect_Click},
        {"Delete", &frmMain::mnuRecordDelete_Click},   {"Close", &frmMain::mnuRecordClose_Click},
    };
    for (const auto &[name, command] : routes) {
        if (key == QLatin1String(name)) {
            (this->*command)();
            return;
        }
    }
}

// Builds a CommandInput from the arguments and the active child's flags, lets commandStates decide
// which commands are enabled, and applies each result to that command's button and menu item.
void frmMain::TbrRefresh(const QString &tcCondition, bool bof, bool eof, bool recur)
{
    // Only an active child asks; one that is still being built before it is
    // shown has no flags to read yet, and its activation refreshes again.
    const RecordChild *child = activeRecordChild();
    if (!child)
        return;

    CommandInput in;
    in.mode = tcCondition;
    in.bof = bof;
    in.eof = eof;
    in.recur = recur;
    in.allowAddNew = child->mbAllowAddNewFlag();
    in.allowDelete = child->mbAllowDeleteFlag();
    in.edit = child->mbEditFlag();
    in.addNew = child->mbAddNewFlag();
    in.allowEdit = child->mbAllowEditFlag();
    const CommandStates s = commandStates(in);

    for (size_t i = 0; i < std::size(kCommands); ++i) {
        const bool enabled = s.*kCommands[i].state;
        const auto &[b, m] = m_recordCommandActions.at(qsizetype(i));
        // Correct and Delete change their menu item before the button, the others after. m is null
        // for the two recurring commands.
        if (kCommands[i].itemFirst && m)
            m->setEnabled(enabled);
        b->setEnabled(enabled);
        if (!kCommands[i].itemFirst && m)
            m->setEnabled(enabled);
    }
}
