#pragma once

#include "engine/DataControl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

#include <utility>

/// `text` fit for a one-line field: line breaks and tabs become blanks (a
/// line break pair one blank), other control characters (NUL, ESC, ...) and
/// the bidirectional embeddings, overrides and isolates are dropped. `pos`,
/// a place in `text`, is moved along when given.
QString cleanedLine(const QString &text, int *pos = nullptr);

/// The text of a one-line field as it may be: cleaned (cleanedLine) and, with
/// a limit, never grown past it. A text set by the program that is longer
/// stays whole, and shortening it is allowed; what is typed or pasted beyond
/// the limit is cut where it went in, and a paste that was cut is told
/// (takeCut), for the window to say so.
class GrowthLimitValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int kNoLimit = -1;

    GrowthLimitValidator(int limit, QObject *parent);
    State validate(QString &input, int &pos) const override;
    /// The text is now `length` long, whatever the program or an undo put
    /// there: growth is measured from this length.
    void reset(int length) { m_current = length; }
    int limit() const { return m_limit; }
    /// True once after an insertion of several characters was cut at the limit.
    bool takeCut() const { return std::exchange(m_cut, false); }

private:
    int m_limit;
    mutable int m_current = 0; // length of the text accepted last
    mutable bool m_cut = false;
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
    /// What was pasted did not fit: it was cut at the limit.
    void textCut(int limit);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_dataField;
    GrowthLimitValidator *m_validator;
    bool m_dataChanged = false;
    bool m_loading = false;
};

/// The multi-line Note field: a vertical scroll bar, Tab moves on, and at
/// most kLimit characters typed or pasted. A longer note stored before (by
/// another program, or an older release without the limit) is shown by its
/// beginning and cannot be changed here: laying out a text of a million
/// characters would hold the window for minutes. Its value stays whole.
class BoundNoteEdit : public QPlainTextEdit, public engine::BoundField {
    Q_OBJECT
public:
    /// The most a note holds: a note is a few lines about a place, and a text
    /// of this length is still laid out at once.
    static constexpr int kLimit = 4000;

    explicit BoundNoteEdit(const QString &dataField, QWidget *parent = nullptr);

    QString dataField() const override { return m_dataField; }
    QString text() const override { return m_partial ? m_whole : toPlainText(); }
    void setText(const QString &text) override;
    bool dataChanged() const override { return m_dataChanged; }
    void setDataChanged(bool changed) override { m_dataChanged = changed; }

    void assignText(const QString &text);
    /// True while a note longer than the limit is shown by its beginning.
    bool shownInPart() const { return m_partial; }
    /// What the field says (as its tooltip) while it shows a note in part.
    void setInPartNotice(const QString &notice);

signals:
    void changed();
    /// What was typed or pasted did not fit: it was cut at the limit.
    void textCut(int limit);

protected:
    /// A paste or a drop: only what fits goes in, so a huge text is never laid out.
    void insertFromMimeData(const QMimeData *source) override;

private:
    /// Keeps an insertion within the limit: what goes past it is taken out
    /// where it went in.
    void keepWithinLimit(int position, int added);

    QString m_dataField;
    QString m_whole;  // the value of a note shown in part
    QString m_notice;
    bool m_partial = false;
    bool m_dataChanged = false;
    bool m_loading = false;
    bool m_trimming = false;
};
