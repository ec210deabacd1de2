#include "zipcode/BoundText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QKeySequence>
#include <algorithm>
#include <climits>

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028
           || c == 0x2029;
}

// Characters a one-line field never keeps: controls (C0, DEL, C1) and the
// bidirectional embeddings, overrides and isolates, which turn the text
// around for whoever reads it after.
bool isDropped(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString cleanedLine(const QString &text, int *pos)
{
    const auto clean = [](QChar ch) { return !isDropped(ch.unicode()) && !isLineBreak(ch.unicode()); };
    if (std::all_of(text.begin(), text.end(), clean))
        return text;
    QString out;
    out.reserve(text.size());
    int newPos = pos ? *pos : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool beforePos = pos && i < *pos;
        const bool pairStart = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if (isLineBreak(c) && !pairStart) {
            out += u' ';
        } else if (pairStart || isDropped(c)) {
            if (beforePos)
                --newPos;
        } else {
            out += text.at(i);
        }
    }
    if (pos)
        *pos = newPos;
    return out;
}

GrowthLimitValidator::GrowthLimitValidator(int limit, QObject *parent)
    : QValidator(parent), m_limit(limit)
{
}

QValidator::State GrowthLimitValidator::validate(QString &input, int &pos) const
{
    input = cleanedLine(input, &pos);
    const int length = int(input.size());
    if (m_limit != kNoLimit) {
        const int allowed = std::max(m_limit, m_current);
        if (length > allowed) {
            // One key more than fits is refused as it always was; a paste
            // keeps what fits and loses its end, where it went in.
            if (length - m_current <= 1)
                return Invalid;
            int excess = length - allowed;
            int from = std::max(0, pos - excess);
            // A character outside the basic plane is cut whole.
            if (from > 0 && input.at(from - 1).isHighSurrogate()) {
                --from;
                ++excess;
            }
            input.remove(from, excess);
            pos = from;
            m_cut = true;
        }
    }
    m_current = int(input.size());
    return Acceptable;
}

BoundLineEdit::BoundLineEdit(const QString &dataField, int limit, QWidget *parent)
    : QLineEdit(parent), m_dataField(dataField), m_validator(new GrowthLimitValidator(limit, this))
{
    // No setMaxLength: it would cut a longer stored value when it is shown.
    setValidator(m_validator);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_validator->takeCut())
            emit textCut(m_validator->limit());
        if (m_loading)
            return;
        m_dataChanged = true;
        emit changed();
    });
}

void BoundLineEdit::setText(const QString &text)
{
    // A record shown again, or the next one with the same value here (its
    // state, its city), leaves a field the user did not touch as it is:
    // loading it again would only redraw it.
    if (!isUndoAvailable() && !isRedoAvailable() && cursorPosition() == 0 && !hasSelectedText()
        && QLineEdit::text() == text)
        return;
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
    // Every binding of undo and redo holds a modifier; a plain key is never
    // looked up among them (each look-up asks the platform's key table).
    constexpr Qt::KeyboardModifiers kCommandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event->modifiers() & kCommandKeys) && (event == QKeySequence::Undo || event == QKeySequence::Redo)) {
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
    // Whatever goes in (typing, a paste, a drop, an input method, an undo) is
    // kept within the limit before it is laid out.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (!m_loading && !m_trimming && added > 0)
            keepWithinLimit(position, added);
    });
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
    // (The length first: a note of another length is another note, and
    // reading the document out as one string costs about as much as a line edit.)
    if (!m_partial && !document()->isUndoAvailable() && !document()->isRedoAvailable()
        && document()->characterCount() - 1 == text.size() && toPlainText() == text)
        return;
    const bool partial = text.size() > kLimit;
    m_partial = partial;
    m_whole = partial ? text : QString();
    if (isReadOnly() != partial)
        setReadOnly(partial);
    if (const QString tip = partial ? m_notice : QString(); toolTip() != tip)
        setToolTip(tip);
    m_loading = true;
    if (partial) {
        const int keep = text.at(kLimit - 1).isHighSurrogate() ? kLimit - 1 : kLimit;
        setPlainText(text.left(keep) + QChar(0x2026));
    } else {
        setPlainText(text);
    }
    m_loading = false;
}

void BoundNoteEdit::setInPartNotice(const QString &notice)
{
    m_notice = notice;
    if (m_partial)
        setToolTip(notice);
}

void BoundNoteEdit::assignText(const QString &text)
{
    m_partial = false;
    m_whole.clear();
    setReadOnly(false);
    setToolTip(QString());
    setPlainText(text);
}

void BoundNoteEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    const int length = document()->characterCount() - 1;
    const int selected = int(textCursor().selectionEnd() - textCursor().selectionStart());
    const int room = std::max(0, kLimit - (length - selected));
    if (text.size() <= room) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData fitting;
    // A character outside the basic plane is cut whole.
    const int keep = room > 0 && text.at(room - 1).isHighSurrogate() ? room - 1 : room;
    fitting.setText(text.left(keep));
    QPlainTextEdit::insertFromMimeData(&fitting);
    emit textCut(kLimit);
}

void BoundNoteEdit::keepWithinLimit(int position, int added)
{
    const int length = document()->characterCount() - 1; // without the closing paragraph mark
    if (m_partial || length <= kLimit)
        return;
    const int excess = length - kLimit;
    const int end = position + added;
    QTextCursor cut(document());
    cut.joinPreviousEditBlock();
    cut.setPosition(std::max(position, end - excess));
    cut.setPosition(end, QTextCursor::KeepAnchor);
    m_trimming = true;
    cut.removeSelectedText();
    cut.endEditBlock();
    m_trimming = false;
    if (added > 1)
        emit textCut(kLimit);
}
