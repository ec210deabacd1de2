#include "zipcode/RecordForm.h"

#include "app/Twips.h"
#include "mainwindow/RecordChild.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

struct TwipsRect {
    int left, top, width, height;
};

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
constexpr TwipsRect kCommand1Rect{5040, 3000, 972, 288};

const char *const kDataFields[RecordForm::kFieldCount] = {"ZipCode", "City", "State", "Postoffice", "Note"};

QRect toPixels(const QWidget *w, const TwipsRect &r)
{
    const double dx = w->logicalDpiX();
    const double dy = w->logicalDpiY();
    return QRect(twips::toPixels(r.left, dx), twips::toPixels(r.top, dy), twips::toPixels(r.width, dx),
                 twips::toPixels(r.height, dy));
}

// At least as big as the text needs, growing downwards and to the right.
QRect grownToHint(const QWidget *w, QRect r)
{
    const QSize hint = w->sizeHint();
    r.setWidth(std::max(r.width(), hint.width()));
    r.setHeight(std::max(r.height(), hint.height()));
    return r;
}

} // namespace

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
    }
    m_note = new BoundNoteEdit(QString::fromLatin1(kDataFields[4]), this);
    m_bound[4] = m_note;
    m_fieldWidgets[4] = m_note;
    connect(m_note, &BoundNoteEdit::changed, this, [this] { emit fieldChanged(4); });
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
    m_text1->setProperty(RecordChild::kTypingPlace, true);
    m_label1[5]->setBuddy(m_text1);
    m_command1 = new QPushButton(QStringLiteral("Search"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));

    // Fields first, then the button, the search box and the options from the last to the first.
    QList<QWidget *> order(m_fieldWidgets.begin(), m_fieldWidgets.end());
    order << m_command1 << m_text1 << m_option1[2] << m_option1[1] << m_option1[0];
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

    placeControls();
}

void RecordForm::placeControls()
{
    for (int i = 0; i < kFieldCount; ++i)
        m_fieldWidgets[i]->setGeometry(toPixels(this, kFieldRects[i]));
    m_text1->setGeometry(toPixels(this, kText1Rect));
    m_command1->setGeometry(grownToHint(m_command1, toPixels(this, kCommand1Rect)));
    for (int i = 0; i < 3; ++i)
        m_option1[i]->setGeometry(grownToHint(m_option1[i], toPixels(this, kOptionRects[i])));

    // Right-aligned labels keep their right edge beside the field and centre on it.
    for (int i = 0; i < kLabelCount; ++i) {
        QLabel *label = m_label1[i];
        const QRect design = toPixels(this, kLabelRects[i]);
        const QRect buddy = label->buddy() ? label->buddy()->geometry() : design;
        const QSize hint = label->sizeHint();
        const int width = std::max(design.width(), hint.width());
        const int height = std::max(design.height(), hint.height());
        const int right = design.x() + design.width();
        const int centre = i == 4 ? design.y() + design.height() / 2 : buddy.y() + buddy.height() / 2;
        label->setGeometry(std::max(0, right - width), centre - height / 2, width, height);
    }
}

void RecordForm::showEditingState(bool correcting, bool adding)
{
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
