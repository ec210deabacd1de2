/*
 * Builds a form for choosing a label layout, the name column, an envelope's sender address and a
 * destination, then hands the choice back through choice(). Picking a preset in the sheet box runs
 * setPreset, which loads that preset's sizes into the boxes and enables either the size boxes
 * (sheets) or the sender fields (envelopes). Every later change reruns showSummary, which reads
 * the boxes back through layoutShown. The constructor restores the last layout and sender from the
 * settings, and accept stores them again, refusing a layout that does not fit.
 */
#include "listwindow/LabelDialog.h"

#include "platform/Platform.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QRegularExpression>

namespace {

// Settings keys: the layout in the semicolon form written by layoutText, and the sender's address
// as plain text.
const QString kLayoutSetting = QStringLiteral("LabelLayout");
const QString kSenderSetting = QStringLiteral("LabelSender");

// A layout kept in the settings: "preset;columns;rows;width;height;top;left;gap across;gap down".
QString layoutText(int preset, const LabelLayout &l)
{
    // The constructor reads these nine fields back in this order: field 0 as a position in
    // LabelLayout::presets(), fields 1 to 8 into the column, row and six size boxes.
    return QStringLiteral("%1;%2;%3;%4;%5;%6;%7;%8;%9")
        .arg(preset)
        .arg(l.columns)
        .arg(l.rows)
        .arg(l.width)
        .arg(l.height)
        .arg(l.top)
        .arg(l.left)
        .arg(l.gapAcross)
        .arg(l.gapDown);
}

} // namespace

LabelDialog::LabelDialog(WordLookup word, const QStringList &columns, int name, int labels, int leftOut,
                         QWidget *parent)
    : QDialog(parent), m_word(std::move(word)), m_labels(labels), m_leftOut(leftOut)
{
    setObjectName(QStringLiteral("labelDialog"));
    setWindowTitle(this->word("CL067"));
    auto *form = new QFormLayout;
    // Adds a captioned field. The field's accessible name is the caption with any bracketed
    // mnemonic such as " (&N)" and every remaining '&' removed, so the shortcut marker is not read
    // out.
    auto row = [this, form](const char *key, QWidget *field, const char *name) {
        auto *caption = new QLabel(this->word(key), this);
        caption->setBuddy(field);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(caption->text().remove(QRegularExpression(QStringLiteral("\\s*\\(&.\\)"))).remove(u'&'));
        form->addRow(caption, field);
    };
    m_sheet = new QComboBox(this);
    // Listed in the order LabelLayout::presets() gives, so an item's index is the preset's
    // position there.
    static const char *const kPresetWords[] = {"CL069", "CL070", "CL071", "CL072", "CL073"};
    for (const char *key : kPresetWords)
        m_sheet->addItem(this->word(key));
    row("CL068", m_sheet, "labelSheet");
    // Size boxes in millimetres from 0 to `most`, stepping by half a millimetre, with two decimals
    // so values such as 42.3 can be held.
    auto number = [this](double most) {
        auto *box = new QDoubleSpinBox(this);
        box->setRange(0, most);
        box->setDecimals(2);
        box->setSingleStep(0.5);
        return box;
    };
    m_columns = new QSpinBox(this);
    m_columns->setRange(1, 20);
    m_rows = new QSpinBox(this);
    m_rows->setRange(1, 40);
    m_width = number(300), m_height = number(300), m_top = number(100), m_left = number(100);
    m_gapAcross = number(50), m_gapDown = number(50);
    row("CL074", m_columns, "labelColumns");
    row("CL075", m_rows, "labelRows");
    row("CL076", m_width, "labelWidth");
    row("CL077", m_height, "labelHeight");
    row("CL078", m_top, "labelTop");
    row("CL079", m_left, "labelLeft");
    row("CL080", m_gapAcross, "labelGapAcross");
    row("CL081", m_gapDown, "labelGapDown");

    m_name = new QComboBox(this);
    // The first item carries -1, meaning no name; each later item carries its column's index,
    // which choice() returns as nameColumn.
    m_name->addItem(this->word("CL083"), -1);
    for (int c = 0; c < columns.size(); ++c)
        m_name->addItem(columns.at(c), c);
    // Shifted by one past that first item, so a guessed `name` of -1 selects it and column 0
    // selects the second item.
    m_name->setCurrentIndex(name + 1);
    row("CL082", m_name, "labelName");

    m_printSender = new QCheckBox(this->word("CL084"), this);
    m_printSender->setObjectName(QStringLiteral("labelPrintSender"));
    m_sender = new QPlainTextEdit(this);
    m_sender->setObjectName(QStringLiteral("labelSender"));
    m_sender->setTabChangesFocus(true);
    m_sender->setAccessibleName(m_printSender->text().remove(QRegularExpression(QStringLiteral("\\s*\\(&.\\)"))).remove(u'&'));
    m_sender->setPlainText(GetSetting(kSenderSetting));
    // Room for four lines of text plus a few pixels for the frame.
    m_sender->setFixedHeight(m_sender->fontMetrics().lineSpacing() * 4 + 12);
    form->addRow(m_printSender, m_sender);

    m_destination = new QComboBox(this);
    // The first destination has no item data, so choice() gives an empty printer for it; each
    // printer item carries its own name as data.
    m_destination->addItem(this->word("CL086"));
    for (const QString &printer : QPrinterInfo::availablePrinterNames())
        m_destination->addItem(printer, printer);
    row("CL085", m_destination, "labelDestination");

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("labelSummary"));
    m_summary->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(this->word("CL095"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("labelPrint"));
    connect(buttons, &QDialogButtonBox::accepted, this, &LabelDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_summary);
    layout->addWidget(buttons);

    // The layout kept from last time, else the first.
    const QStringList kept = GetSetting(kLayoutSetting).split(u';');
    // With no stored setting the split gives one empty field, whose toInt is 0, the first preset,
    // and the nine-field check below fails, so only the preset is applied. An index past the list
    // also falls back to the first preset.
    const int preset = kept.value(0).toInt();
    setPreset(LabelLayout::presets().value(preset, LabelLayout::Preset::A4By3x7));
    // Stored sizes replace the preset's only when all nine fields are there and the stored preset
    // is a sheet; an envelope's sizes always come from its preset. Signals are not connected yet,
    // so these writes do not update the summary before the call at the end.
    if (kept.size() == 9 && LabelLayout::preset(LabelLayout::presets().value(preset)).kind == LabelLayout::Kind::Sheet) {
        m_columns->setValue(kept.at(1).toInt());
        m_rows->setValue(kept.at(2).toInt());
        QDoubleSpinBox *const boxes[] = {m_width, m_height, m_top, m_left, m_gapAcross, m_gapDown};
        for (int i = 0; i < 6; ++i)
            boxes[i]->setValue(kept.at(3 + i).toDouble());
    }
    // activated is emitted only on the user's choice, not on setCurrentIndex, so setPreset
    // selecting the item does not call itself again.
    connect(m_sheet, &QComboBox::activated, this, [this](int index) { setPreset(LabelLayout::presets().value(index)); });
    for (QSpinBox *box : {m_columns, m_rows})
        connect(box, &QSpinBox::valueChanged, this, &LabelDialog::showSummary);
    for (QDoubleSpinBox *box : {m_width, m_height, m_top, m_left, m_gapAcross, m_gapDown})
        connect(box, &QDoubleSpinBox::valueChanged, this, &LabelDialog::showSummary);
    showSummary();
}

QString LabelDialog::word(const char *key) const
{
    const QString id = QString::fromLatin1(key);
    // Without a lookup the key itself is shown.
    return m_word ? m_word(id) : id;
}

void LabelDialog::setPreset(LabelLayout::Preset preset)
{
    const LabelLayout l = LabelLayout::preset(preset);
    m_sheet->setCurrentIndex(int(LabelLayout::presets().indexOf(preset)));
    const bool sheet = l.kind == LabelLayout::Kind::Sheet;
    // Signals are blocked so loading eight boxes does not run showSummary once per box on a
    // half-loaded layout; it runs once at the end instead.
    const QSignalBlocker blockColumns(m_columns), blockRows(m_rows);
    m_columns->setValue(l.columns);
    m_rows->setValue(l.rows);
    QDoubleSpinBox *const boxes[] = {m_width, m_height, m_top, m_left, m_gapAcross, m_gapDown};
    const double values[] = {l.width, l.height, l.top, l.left, l.gapAcross, l.gapDown};
    for (int i = 0; i < 6; ++i) {
        const QSignalBlocker block(boxes[i]);
        boxes[i]->setValue(values[i]);
        boxes[i]->setEnabled(sheet);
    }
    // Sheets have settable sizes; envelopes have fixed sizes but a sender's address, so each kind
    // enables only its own fields.
    m_columns->setEnabled(sheet);
    m_rows->setEnabled(sheet);
    m_printSender->setEnabled(!sheet);
    m_sender->setEnabled(!sheet);
    showSummary();
}

LabelLayout LabelDialog::layoutShown() const
{
    // The preset in the sheet box supplies kind, page and padding. For a sheet the boxes override
    // the sizes, while an envelope keeps its preset's sizes. An index out of range gives the first
    // preset.
    LabelLayout l = LabelLayout::preset(LabelLayout::presets().value(m_sheet->currentIndex()));
    if (l.kind == LabelLayout::Kind::Sheet) {
        l.columns = m_columns->value();
        l.rows = m_rows->value();
        l.width = m_width->value();
        l.height = m_height->value();
        l.top = m_top->value();
        l.left = m_left->value();
        l.gapAcross = m_gapAcross->value();
        l.gapDown = m_gapDown->value();
    }
    return l;
}

void LabelDialog::showSummary()
{
    const LabelLayout l = layoutShown();
    // Checked first because fits() also requires at least one column and one row, so perPage()
    // below is never 0.
    if (!l.fits()) {
        m_summary->setText(word("CL090"));
        return;
    }
    // Rounds up: 50 labels at 21 a page give (50 + 20) / 21 = 3 pages; an envelope holds one a
    // page.
    const int pages = (m_labels + l.perPage() - 1) / l.perPage();
    m_summary->setText(word("CL087").arg(m_labels).arg(pages).arg(m_leftOut));
}

LabelDialog::Choice LabelDialog::choice() const
{
    Choice c;
    c.layout = layoutShown();
    c.nameColumn = m_name->currentData().toInt();
    // The box is enabled only for envelopes, so a tick left over from an envelope preset is
    // ignored on a sheet.
    c.printSender = m_printSender->isEnabled() && m_printSender->isChecked();
    c.sender = m_sender->toPlainText();
    // Empty for the first destination item, which has no data.
    c.printer = m_destination->currentData().toString();
    return c;
}

void LabelDialog::accept()
{
    const LabelLayout l = layoutShown();
    // The dialog stays open on a layout that does not fit, and nothing is saved.
    if (!l.fits()) {
        platform().msgBox(word("CL090"), MsgStyle::Exclamation);
        return;
    }
    // The sender's text is saved even when a sheet is chosen, so it is still there for a later
    // envelope.
    SaveSetting(kLayoutSetting, layoutText(m_sheet->currentIndex(), l));
    SaveSetting(kSenderSetting, m_sender->toPlainText());
    QDialog::accept();
}
