#include "zipcode/FieldEntry.h"

#include "zipcode/RecordCommands.h"
#include "zipcode/RecordForm.h"

#include <QKeyEvent>

FieldEntry::FieldEntry(RecordForm &form, RecordCommands &commands, QObject *parent)
    : QObject(parent), m_form(form), m_commands(commands)
{
    connect(&m_form, &RecordForm::fieldChanged, this, &FieldEntry::txtFields_Change);
    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        m_form.txtFieldWidget(i)->installEventFilter(this);
}

void FieldEntry::txtFields_Change(int index)
{
    if (index == 0 && !m_commands.mbAddNewFlag)
        m_form.txtFields(0)->setDataChanged(false);
    else
        m_commands.mbChangedFlag = true;
}

void FieldEntry::txtFields_GotFocus(int)
{
    mbClearOnKeyFlag = true;
}

void FieldEntry::txtFields_LostFocus(int)
{
    mbClearOnKeyFlag = false;
}

int FieldEntry::txtFields_KeyPress(int, int keyAscii)
{
    return keyAscii;
}

int FieldEntry::indexOf(QObject *field) const
{
    for (int i = 0; i < RecordForm::kFieldCount; ++i) {
        if (m_form.txtFieldWidget(i) == field)
            return i;
    }
    return -1;
}

bool FieldEntry::eventFilter(QObject *watched, QEvent *event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        txtFields_GotFocus(index);
        break;
    case QEvent::FocusOut:
        txtFields_LostFocus(index);
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only keys that type a character (Enter and Backspace included) are key presses here.
        if (key->text().isEmpty())
            break;
        const int typed = key->text().at(0).unicode();
        if (txtFields_KeyPress(index, typed) == 0)
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
