#include "zipcode/BoundText.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <climits>

GrowthLimitValidator::GrowthLimitValidator(int limit, QObject *parent)
    : QValidator(parent), m_limit(limit)
{
}

QValidator::State GrowthLimitValidator::validate(QString &input, int &) const
{
    const int length = int(input.size());
    if (length > m_limit && length > m_current)
        return Invalid;
    m_current = length;
    return Acceptable;
}

BoundLineEdit::BoundLineEdit(const QString &dataField, int limit, QWidget *parent)
    : QLineEdit(parent), m_dataField(dataField), m_validator(new GrowthLimitValidator(limit, this))
{
    // No setMaxLength: it would cut a longer stored value when it is shown.
    setValidator(m_validator);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_dataChanged = true;
        emit changed();
    });
}

void BoundLineEdit::setText(const QString &text)
{
    m_loading = true;
    m_validator->reset(int(text.size()));
    QLineEdit::setText(text);
    // A value wider than the field is shown from its start, not scrolled to its end.
    if (cursorPosition() != 0)
        setCursorPosition(0);
    m_loading = false;
}

void BoundLineEdit::assignText(const QString &text)
{
    m_validator->reset(int(text.size()));
    QLineEdit::setText(text);
}

void BoundLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Undo and redo may bring back a longer text that was there before: that is
    // no typing, so the validator must not count it as growth.
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        m_validator->reset(INT_MAX);
        QLineEdit::keyPressEvent(event);
        m_validator->reset(int(QLineEdit::text().size()));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

BoundNoteEdit::BoundNoteEdit(const QString &dataField, QWidget *parent)
    : QPlainTextEdit(parent), m_dataField(dataField)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_dataChanged = true;
        emit changed();
    });
}

void BoundNoteEdit::setText(const QString &text)
{
    // Laying a text out again costs tens of microseconds (a line edit skips an
    // unchanged text by itself): a record shown again, as Restore and the
    // look-up do, leaves an untouched note as it is. One the user typed in
    // (it has an undo history) is loaded afresh.
    if (!document()->isUndoAvailable() && !document()->isRedoAvailable() && toPlainText() == text)
        return;
    m_loading = true;
    setPlainText(text);
    m_loading = false;
}

void BoundNoteEdit::assignText(const QString &text)
{
    setPlainText(text);
}
