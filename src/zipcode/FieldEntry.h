#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;
class RecordCommands;
class RecordForm;

/// The keyboard side of the five entry fields: the change, focus and key
/// events of txtFields, by field index, and the look-up of a typed postal code.
class FieldEntry : public QObject {
    Q_OBJECT
public:
    static constexpr int kEnter = 13;

    FieldEntry(RecordForm &form, RecordCommands &commands, QObject *parent = nullptr);

    /// The text of field `index` changed (by typing or by the program; a record
    /// loaded into the fields raises no change). Outside Adding the code field
    /// keeps no changed mark, so a typed code is never stored; any other change
    /// sets mbChangedFlag.
    void txtFields_Change(int index);
    /// The focus arrived in field `index`. Arriving by the keyboard (Tab,
    /// Enter moving on, the program) selects the whole text, so the user sees
    /// that the first key replaces it; arriving by a mouse click leaves the
    /// caret where the user clicked and replaces nothing.
    void txtFields_GotFocus(int index, Qt::FocusReason reason = Qt::TabFocusReason);
    void txtFields_LostFocus(int index);
    /// A key that types into field `index` is about to reach it; returns the
    /// key code to pass on (0 discards it). 13 is Enter. While browsing, fields
    /// 1 to 4 take nothing; while a record is open the first key replaces the
    /// text selected when the focus arrived by the keyboard; Enter moves on to
    /// the next field. The code of a record being corrected cannot be typed
    /// over: a key there beeps, Enter moves on.
    int txtFields_KeyPress(int index, int keyAscii);

    /// The code key of a key event: 13 for Enter, the character for a key that
    /// types one, 8 for Backspace and other codes for keys that delete, paste or
    /// undo; 0 for keys that do not change the text (moves, Tab, copy, ...).
    static int keyCode(const QKeyEvent *event);
    /// Gives the focus to the control after `from` in tab order.
    static void moveFocusOn(QWidget *from);

    bool mbClearOnKeyFlag = false; ///< the focus just entered a field and nothing was typed yet

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Enter in the code field looks the code up: browsing jumps to the first
    /// record with it ("ER01" when there is none), adding asks "ER051" when it
    /// exists. Every failure inside is skipped and the next step runs.
    void CheckZipCode(int keyAscii);
    int indexOf(QObject *field) const;

    RecordForm &m_form;
    RecordCommands &m_commands;
};
