#pragma once

#include "engine/DataControl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

/// Refuses an edit that makes the text longer than `limit`, and only that: a
/// longer text set by the program stays whole, and shortening it is allowed.
class GrowthLimitValidator : public QValidator {
    Q_OBJECT
public:
    GrowthLimitValidator(int limit, QObject *parent);
    State validate(QString &input, int &pos) const override;
    /// The text is now `length` long, whatever the program or an undo put
    /// there: growth is measured from this length.
    void reset(int length) { m_current = length; }
    int limit() const { return m_limit; }

private:
    int m_limit;
    mutable int m_current = 0; // length of the text accepted last
};

/// A one-line entry field bound to a cursor field. Typing stops at the field's
/// limit; a longer stored value is shown whole and left as it is.
///
/// setText (the BoundField call) loads a value and raises no change; assignText
/// is a change by the program, like typing: both set the changed mark and emit
/// changed(). Use those two instead of QLineEdit::setText.
class BoundLineEdit : public QLineEdit, public engine::BoundField {
    Q_OBJECT
public:
    BoundLineEdit(const QString &dataField, int limit, QWidget *parent = nullptr);

    QString dataField() const override { return m_dataField; }
    QString text() const override { return QLineEdit::text(); }
    void setText(const QString &text) override;
    bool dataChanged() const override { return m_dataChanged; }
    void setDataChanged(bool changed) override { m_dataChanged = changed; }

    void assignText(const QString &text);
    int limit() const { return m_validator->limit(); }

signals:
    /// The text changed by typing or by the program (not by a load).
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_dataField;
    GrowthLimitValidator *m_validator;
    bool m_dataChanged = false;
    bool m_loading = false;
};

/// The multi-line Note field: no length limit, a vertical scroll bar, Tab moves on.
class BoundNoteEdit : public QPlainTextEdit, public engine::BoundField {
    Q_OBJECT
public:
    explicit BoundNoteEdit(const QString &dataField, QWidget *parent = nullptr);

    QString dataField() const override { return m_dataField; }
    QString text() const override { return toPlainText(); }
    void setText(const QString &text) override;
    bool dataChanged() const override { return m_dataChanged; }
    void setDataChanged(bool changed) override { m_dataChanged = changed; }

    void assignText(const QString &text);

signals:
    void changed();

private:
    QString m_dataField;
    bool m_dataChanged = false;
    bool m_loading = false;
};
