#include "zipcode/RecordForm.h"

#include "zipcode/TwipsRect.h"

#include "mainwindow/RecordChild.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// Positions inside Frame1, in twips.
constexpr std::array<TwipsRect, RecordForm::kLabelCount> kLabelRects{{
    {1920, 360, 492, 192},
    {1920, 720, 492, 192},
    {1920, 1080, 492, 192},
    {1644, 1440, 768, 192},
    {2064, 1800, 348, 192},
    {1284, 3000, 1104, 192},
}};
constexpr std::array<TwipsRect, RecordForm::kFieldCount> kFieldRects{{
    {2520, 360, 1095, 315},
    {2520, 720, 2172, 315},
    {2520, 1080, 2172, 315},
    {2520, 1440, 2172, 315},
    {2520, 1800, 3492, 672},
}};
constexpr std::array<TwipsRect, 3> kOptionRects{{
    {828, 2628, 2112, 252},
    {3048, 2640, 2220, 252},
    {5328, 2664, 1932, 252},
}};
constexpr TwipsRect kText1Rect{2520, 3000, 2172, 288};
// The frame itself, in the tab page.
constexpr TwipsRect kFrameRect{480, 360, 7332, 3612};
// Between a caption and its field, and between controls side by side.
constexpr int kGapTwips = 108;
constexpr TwipsRect kCommand1Rect{5040, 3000, 972, 288};

// The widest names of the shipped places, in either language (a sub-district
// of Ubon Ratchathani). A post office is named after its town or sub-district:
// the city, state and post-office boxes show these whole.
constexpr const char16_t *kWidestNames[] = {u"Nikhom Sang Ton-eng Lam Dom Noi", u"นิคมสร้างตนเองลำโดมน้อย"};

const char *const kDataFields[RecordForm::kFieldCount] = {"ZipCode", "City", "State", "Postoffice", "Note"};

// At least as big as the text needs, growing downwards and to the right.
QRect grownToHint(const QWidget *w, QRect r)
{
    const QSize hint = w->sizeHint();
    r.setWidth(std::max(r.width(), hint.width()));
    r.setHeight(std::max(r.height(), hint.height()));
    return r;
}

} // namespace

int RecordForm::widestName(const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const char16_t *name : kWidestNames)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf16(name)));
    return widest;
}

int RecordForm::wholeName(const QLineEdit *field)
{
    const int widest = widestName(field->font());
    // The frame, Qt's margin inside it and room for the caret.
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const QMargins margins = field->textMargins() + field->contentsMargins();
    return widest + 2 * frame + margins.left() + margins.right() + 2 * 2 + 4;
}

RecordForm::RecordForm(QWidget *page) : QGroupBox(page)
{
    setObjectName(QStringLiteral("Frame1"));
    setTitle(QStringLiteral("Frame1"));

    for (int i = 0; i < kLabelCount; ++i) {
        auto *label = new QLabel(QStringLiteral("Label1"), this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_label1[i] = label;
    }
    m_label1[3]->setText(QStringLiteral("Post Office"));
    m_label1[4]->setText(QStringLiteral("Note"));
    m_label1[5]->setText(QStringLiteral("Text To Search"));

    for (int i = 0; i < 4; ++i) {
        auto *field = new BoundLineEdit(QString::fromLatin1(kDataFields[i]), kLimits[i], this);
        m_lines[i] = field;
        m_bound[i] = field;
        m_fieldWidgets[i] = field;
        connect(field, &BoundLineEdit::changed, this, [this, i] { emit fieldChanged(i); });
        connect(field, &BoundLineEdit::textCut, this, &RecordForm::textCut);
    }
    m_note = new BoundNoteEdit(QString::fromLatin1(kDataFields[4]), this);
    m_bound[4] = m_note;
    m_fieldWidgets[4] = m_note;
    connect(m_note, &BoundNoteEdit::changed, this, [this] { emit fieldChanged(4); });
    connect(m_note, &BoundNoteEdit::textCut, this, &RecordForm::textCut);
    for (int i = 0; i < kFieldCount; ++i) {
        m_fieldWidgets[i]->setObjectName(QStringLiteral("txtFields_%1").arg(i));
        m_label1[i]->setBuddy(m_fieldWidgets[i]);
    }

    const char *const optionCaptions[3] = {"Order by ZipCode", "Order by City", "Order by State"};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(QString::fromLatin1(optionCaptions[i]), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        connect(option, &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                emit optionSelected(i);
        });
        m_option1[i] = option;
    }
    m_option1[0]->setChecked(true);

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setValidator(new GrowthLimitValidator(GrowthLimitValidator::kNoLimit, m_text1));
    m_text1->setProperty(RecordChild::kTypingPlace, true);
    m_label1[5]->setBuddy(m_text1);
    m_command1 = new QPushButton(QStringLiteral("Search"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));

    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("lblPosition"));
    m_position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const QList<QWidget *> order = tabOrder();
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

    placeControls();
}

QList<QWidget *> RecordForm::tabOrder() const
{
    // Fields first, then the search box and its button, then the options from
    // the last to the first.
    QList<QWidget *> order(m_fieldWidgets.begin(), m_fieldWidgets.end());
    order << m_text1 << m_command1 << m_option1[2] << m_option1[1] << m_option1[0];
    return order;
}

QSize RecordForm::neededSize() const
{
    return m_needed;
}

void RecordForm::placeControls()
{
    // Once without the extra room, to learn what the controls need, and once
    // with it.
    const QSize needed = layOut(QSize(0, 0));
    if (m_extra.width() > 0 || m_extra.height() > 0)
        layOut(m_extra);
    if (needed != m_needed) {
        m_needed = needed;
        emit neededSizeChanged();
    }
}

QSize RecordForm::layOut(const QSize &extra)
{
    // The design places every control; what a larger font or a longer caption
    // needs beyond it pushes the rows below down and the fields to the right,
    // and room the frame has beyond its needs goes to the Note.
    const QRect frame = toPixels(this, kFrameRect);
    const int gap = twips::toPixels(kGapTwips, logicalDpiX());

    // Labels are right-aligned against their fields: the widest caption
    // decides how far the field column moves right.
    int shiftRight = 0;
    for (int i = 0; i < kLabelCount; ++i) {
        const QRect design = toPixels(this, kLabelRects[i]);
        shiftRight = std::max(shiftRight, m_label1[i]->sizeHint().width() + gap - (design.x() + design.width()));
    }
    shiftRight = std::max(0, shiftRight);

    int shiftDown = 0; // what the rows above needed beyond the design
    auto rowRect = [&](const TwipsRect &r, int needHeight) {
        QRect rect = toPixels(this, r).translated(shiftRight, shiftDown);
        rect.setHeight(std::max(rect.height(), needHeight));
        return rect;
    };
    auto placeLabel = [&](int i, const QRect &buddy, bool top) {
        QLabel *label = m_label1[i];
        const QSize hint = label->sizeHint();
        const QRect design = toPixels(this, kLabelRects[i]);
        const int right = design.x() + design.width() + shiftRight;
        const int height = std::max(design.height(), hint.height());
        // Beside a one-line field, centred on it; beside the Note, on its first line.
        const int row = top ? m_fieldWidgets[3]->height() : buddy.height();
        const int y = buddy.y() + std::max(0, (row - height) / 2);
        label->setGeometry(right - std::max(design.width(), hint.width()), y, std::max(design.width(), hint.width()),
                           height);
    };

    // Fields widen with a font larger than the shipped one (10 points); the
    // code field always holds a whole postal code.
    const double scale = std::max(1.0, m_fieldWidgets[0]->font().pointSizeF() / kShippedPointSize);
    const QFontMetrics codeMetrics(m_fieldWidgets[0]->font());
    const int wholeCode = codeMetrics.horizontalAdvance(QStringLiteral("000000")) + 4 * m_lines[0]->contentsMargins().left() + 12;
    for (int i = 0; i < 4; ++i) {
        QRect rect = rowRect(kFieldRects[i], m_fieldWidgets[i]->sizeHint().height());
        rect.setWidth(std::max(int(rect.width() * scale), i == 0 ? wholeCode : wholeName(m_lines[i])));
        m_fieldWidgets[i]->setGeometry(rect);
        placeLabel(i, rect, false);
        shiftDown += rect.height() - toPixels(this, kFieldRects[i]).height();
    }

    // The Note shows at least three lines, and takes the room the frame has
    // beyond its needs (`extra`, given by the window).
    const QFontMetrics noteMetrics(m_note->font());
    const int threeLines = 3 * noteMetrics.lineSpacing() + 2 * m_note->frameWidth()
                           + 2 * int(m_note->document()->documentMargin()) + 2;
    QRect note = rowRect(kFieldRects[4], threeLines);
    note.setWidth(int(note.width() * scale) + extra.width());
    note.setHeight(note.height() + extra.height());
    m_note->setGeometry(note);
    placeLabel(4, note, true);
    shiftDown += note.height() - toPixels(this, kFieldRects[4]).height();

    // The options side by side, never over one another.
    int optionsBottom = 0;
    int right = 0;
    for (int i = 0; i < 3; ++i) {
        QRect rect = grownToHint(m_option1[i], toPixels(this, kOptionRects[i]).translated(shiftRight, shiftDown));
        rect.moveLeft(std::max(rect.x(), right));
        m_option1[i]->setGeometry(rect);
        right = rect.x() + rect.width() + gap;
        optionsBottom = std::max(optionsBottom, rect.y() + rect.height());
    }
    const QRect designOptions = toPixels(this, kOptionRects[0]);
    shiftDown = std::max(shiftDown, optionsBottom - (designOptions.y() + designOptions.height()));

    QRect text1 = rowRect(kText1Rect, m_text1->sizeHint().height());
    m_text1->setGeometry(text1);
    placeLabel(5, text1, false);
    QRect command1 = grownToHint(m_command1, toPixels(this, kCommand1Rect).translated(shiftRight, shiftDown));
    command1.moveLeft(std::max(command1.x(), text1.x() + text1.width() + gap));
    command1.setHeight(std::max(command1.height(), text1.height()));
    m_command1->setGeometry(command1);

    // Where the record stands, at the top right beside the code.
    const QRect code = m_fieldWidgets[0]->geometry();
    const int positionLeft = code.x() + code.width() + gap;
    const int positionWidth = std::max(m_position->sizeHint().width(), note.x() + note.width() - positionLeft);
    m_position->setGeometry(positionLeft, code.y(), positionWidth, code.height());

    // What the frame needs: the design frame, grown by what the controls took.
    int needRight = frame.width();
    int needBottom = frame.height();
    for (const QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() || w->isHidden())
            continue;
        needRight = std::max(needRight, w->x() + w->width() + gap);
        needBottom = std::max(needBottom, w->y() + w->height() + gap);
    }
    return QSize(needRight, needBottom);
}

void RecordForm::setExtraRoom(const QSize &extra)
{
    if (extra == m_extra)
        return;
    m_extra = extra;
    placeControls();
}

void RecordForm::showEditingState(bool correcting, bool adding)
{
    // Called on every refresh of the commands: only a change costs anything.
    const int state = (correcting ? 1 : 0) | (adding ? 2 : 0);
    if (state == m_editingState)
        return;
    m_editingState = state;
    m_lines[0]->setReadOnly(correcting && !adding);
    for (QWidget *field : m_fieldWidgets)
        field->setProperty(RecordChild::kTypingPlace, correcting || adding);
}

void RecordForm::assignText(int index, const QString &text)
{
    if (index == 4)
        m_note->assignText(text);
    else
        m_lines.at(index)->assignText(text);
}

void RecordForm::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        placeControls();
}
