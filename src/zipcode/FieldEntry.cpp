/*
 * Turns the events of the form's entry fields into handlers called by field index, and looks up a
 * typed postal code. The constructor installs this object as an event filter on each field widget
 * and on the Note's viewport. eventFilter maps the watched object to an index with indexOf and
 * reduces a key press to a code with keyCode. It then passes that code to txtFields_KeyPress,
 * whose 0 swallows the key before the field sees it. Enter in the code field runs CheckZipCode,
 * which moves the cursor and reads and sets the edit, add and changed flags and the bookmark held
 * by RecordCommands.
 */
#include "zipcode/FieldEntry.h"

#include "platform/Platform.h"
#include "engine/Criteria.h"
#include "engine/Error.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordForm.h"
#include "zipcode/RecordStore.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace {

// Runs one step of the look-up; a failing step is skipped.
template <typename Step>
void attempt(Step step)
{
    // Only engine::Error is swallowed; any other exception still leaves the look-up.
    try {
        step();
    } catch (const engine::Error &) {
    }
}

} // namespace

FieldEntry::FieldEntry(RecordForm &form, RecordCommands &commands, QObject *parent)
    : QObject(parent), m_form(form), m_commands(commands)
{
    connect(&m_form, &RecordForm::fieldChanged, this, &FieldEntry::txtFields_Change);
    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        m_form.txtFieldWidget(i)->installEventFilter(this);
    // The Note takes its clicks on its viewport.
    m_form.noteField()->viewport()->installEventFilter(this);
}

void FieldEntry::txtFields_Change(int index)
{
    // Field 0 outside Adding drops its own changed mark, so a code typed while browsing or
    // correcting is never stored; every other change marks the record as changed.
    if (index == 0 && !m_commands.mbAddNewFlag)
        m_form.txtFields(0)->setDataChanged(false);
    else
        m_commands.mbChangedFlag = true;
}

void FieldEntry::txtFields_GotFocus(int index, Qt::FocusReason reason)
{
    // Only a focus that did not come from a mouse click arms the first-key replacement and selects
    // the text; index 4 is the Note.
    mbClearOnKeyFlag = reason != Qt::MouseFocusReason;
    if (!mbClearOnKeyFlag)
        return;
    if (index == 4)
        m_form.noteField()->selectAll();
    else
        m_form.lineField(index)->selectAll();
}

void FieldEntry::txtFields_LostFocus(int)
{
    mbClearOnKeyFlag = false;
}

int FieldEntry::txtFields_KeyPress(int index, int keyAscii)
{
    QWidget *field = m_form.txtFieldWidget(index);
    const bool correcting = m_commands.mbEditFlag && !m_commands.mbAddNewFlag;
    // While a record is corrected, its code is locked: the key is swallowed, and Enter still moves
    // on.
    if (index == 0 && correcting) {
        if (keyAscii == kEnter)
            moveFocusOn(field);
        else
            platform().Beep();
        return 0;
    }
    if (index == 0) {
        // The filter runs before the field gets the key, so the look-up reads the text as it was
        // before this key.
        CheckZipCode(keyAscii);
        return keyAscii;
    }
    // While browsing, fields 1 to 4 swallow every key; Enter still moves on.
    if (!m_commands.mbEditFlag && !m_commands.mbAddNewFlag) {
        if (keyAscii == kEnter)
            moveFocusOn(field);
        return 0;
    }
    // The text selected when the focus arrived is replaced by the field
    // itself, as the user sees it; a key only ends that first-key state.
    if (keyAscii != kEnter)
        mbClearOnKeyFlag = false;
    if (keyAscii == kEnter) {
        moveFocusOn(field);
        return 0;
    }
    return keyAscii;
}

void FieldEntry::CheckZipCode(int keyAscii)
{
    RecordCommands &c = m_commands;
    engine::BoundField *zip = m_form.txtFields(0);
    const QString code = RecordStore::trimBlanks(zip->text());
    // With a blank code, Enter neither looks up nor moves on.
    if (code.isEmpty())
        return;

    if (keyAscii != kEnter) {
        // While browsing the code field is a box for the code to jump to.
        if (!c.mbEditFlag && !c.mbAddNewFlag) {
            zip->setDataChanged(false);
            c.mbChangedFlag = false;
        }
        return;
    }

    QWidget *zipWidget = m_form.txtFieldWidget(0);
    engine::Recordset *rs = c.cursor();
    // With no cursor or no rows there is nothing to look up, and Enter only moves on.
    if (!rs || rs->RecordCount() == 0) {
        moveFocusOn(zipWidget);
        return;
    }

    c.RestoreDataFields();
    const QString kept = zip->text();
    const engine::Criteria criteria = engine::Criteria().eq(QStringLiteral("Zipcode"), code);
    zip->setDataChanged(false);
    // The position is kept so that a failed look-up while browsing can return to it.
    attempt([&] { c.mvBookmark = rs->Bookmark(); });
    attempt([&] { rs->FindFirst(criteria); });
    c.mbChangedFlag = false;

    // A new record is opened again with the typed text put back through assignText, which counts
    // as a change.
    auto reopenWithCode = [&] {
        attempt([&] { rs->AddNew(); });
        m_form.assignText(0, kept);
        moveFocusOn(zipWidget);
    };
    auto browseFound = [&] {
        c.mbEditFlag = false;
        c.mbAddNewFlag = false;
        c.mbChangedFlag = false;
        c.refreshAtPosition();
    };

    if (rs->NoMatch()) {
        // When the cursor holds a single row, a miss moves back to that row.
        if (rs->RecordCount() == 1)
            attempt([&] { rs->MoveFirst(); });
        if (c.mbAddNewFlag) {
            reopenWithCode();
        } else {
            attempt([&] { rs->setBookmark(c.mvBookmark); });
            platform().msgBox(RecordCommands::word("ER01"), MsgStyle::OkOnly);
            c.mbChangedFlag = false;
            c.refreshAtPosition();
        }
    } else if (c.mbAddNewFlag) {
        // Adding a code that already exists asks the user. No leaves Adding and shows the found
        // record; Yes keeps adding with the same code.
        if (platform().msgBox(RecordCommands::word("ER051"), MsgStyle::YesNo + MsgStyle::Question) == MsgAnswer::No)
            browseFound();
        else
            reopenWithCode();
    } else {
        browseFound();
    }
}

int FieldEntry::keyCode(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEnter;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Delete:
        return 127;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return 0;
    default:
        break;
    }
    if (event->matches(QKeySequence::Paste))
        return 22;
    if (event->matches(QKeySequence::Cut))
        return 24;
    for (const auto key : {QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                           QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (event->matches(key))
            return 127;
    }
    const QString text = event->text();
    // A key with Control or Meta, or one whose text is not printable, yields 0 and passes through
    // unfiltered, e.g. Ctrl+A. Shift+a yields 'A', 65.
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) || !text.at(0).isPrint())
        return 0;
    return text.at(0).unicode();
}

void FieldEntry::moveFocusOn(QWidget *from)
{
    // Walks the focus chain once around and stops at `from`. If no widget there qualifies, the
    // focus stays where it is.
    for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isEnabled() && next->isVisible()
            && !next->focusProxy() && next->window() == from->window()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

int FieldEntry::indexOf(QObject *field) const
{
    for (int i = 0; i < RecordForm::kFieldCount; ++i) {
        if (m_form.txtFieldWidget(i) == field)
            return i;
    }
    // Returns 4 for the Note's viewport and -1 for any object that is not watched.
    return field == m_form.noteField()->viewport() ? 4 : -1;
}

bool FieldEntry::eventFilter(QObject *watched, QEvent *event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A message box or a menu taking the focus for a moment is no move between fields.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (event->type() == QEvent::FocusIn)
            txtFields_GotFocus(index, reason);
        else
            txtFields_LostFocus(index);
        break;
    }
    case QEvent::MouseButtonPress:
        // A click places the caret: nothing is replaced by the next key.
        mbClearOnKeyFlag = false;
        break;
    case QEvent::KeyPress: {
        const int code = keyCode(static_cast<QKeyEvent *>(event));
        // Returning true swallows the key, so the field never receives it.
        if (code != 0 && txtFields_KeyPress(index, code) == 0)
            return true;
        break;
    }
    case QEvent::InputMethod: {
        const QString committed = static_cast<QInputMethodEvent *>(event)->commitString();
        // Only the first committed character is checked; the rest of a commit is not filtered.
        if (!committed.isEmpty() && txtFields_KeyPress(index, committed.at(0).unicode()) == 0)
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
