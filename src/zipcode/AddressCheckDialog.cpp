/*
 * Builds the address-check dialog and keeps the result it shows in step with the text in the box.
 * check reads the box, asks the PlaceIndex, and fills the results model, the verdict label and the
 * fit list from the AddressCheck it gets back. showFit then writes the current fit's address into
 * the read-only box and enables or disables the copy buttons. copy hands a fit's address, with
 * names in the chosen table's language, to the clipboard callback. m_checked and m_result are the
 * shared state: check sets them, and textChanged clears them as soon as the text differs. As a
 * result, showFit and copy only ever read a result that belongs to the text that was checked.
 */
#include "zipcode/AddressCheckDialog.h"

#include "places/AddressCheckText.h"
#include "places/PlaceIndex.h"
#include "zipcode/PlaceResultsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

using places::AddressCheck;
using places::Table;

// m_index is kept as a reference, so the index must outlive the dialog.
AddressCheckDialog::AddressCheckDialog(const places::PlaceIndex &index, WordLookup lookup, Clipboard clipboard,
                                       QWidget *parent)
    : QDialog(parent), m_index(index), m_word(std::move(lookup)), m_clipboard(std::move(clipboard))
{
    setObjectName(QStringLiteral("addressCheck"));
    // Each key goes through the lookup; with no lookup, the key itself is shown.
    setWindowTitle(word("FP020"));
    // A caption with its field: the caption is also the field's accessible name.
    auto captioned = [this](const char *key, QWidget *field, const char *name) {
        auto *caption = new QLabel(word(key), this);
        caption->setBuddy(field);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(word(key));
        return caption;
    };
    m_address = new QPlainTextEdit(this);
    // Tab moves focus instead of typing a tab character.
    m_address->setTabChangesFocus(true);
    QLabel *prompt = captioned("FP021", m_address, "addressText");
    m_check = new QPushButton(word("FP022"), this);
    m_check->setObjectName(QStringLiteral("addressCheckButton"));
    // Without auto-default, Enter in the dialog does not press Check; Ctrl+Return does.
    m_check->setAutoDefault(false);

    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("addressVerdict"));
    m_verdict->setAccessibleName(word("FP026"));
    m_verdict->setWordWrap(true);
    // Lets the user select the verdict with the mouse and copy it.
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new PlaceResultsModel(this);
    m_model->setTexts(m_word);
    m_fits = new QTreeView(this);
    // This comes before the connection to m_fits->selectionModel() below, which connects whichever
    // selection model the view has at that point.
    m_model->showIn(m_fits);
    QLabel *fitsCaption = captioned("FP025", m_fits, "addressFits");

    m_corrected = new QPlainTextEdit(this);
    m_corrected->setReadOnly(true);
    m_corrected->setTabChangesFocus(true);
    QLabel *correctedCaption = captioned("FP059", m_corrected, "addressCorrected");
    // The three tables are indexed by int(Table): Thai first, English second.
    static const char *const kCopy[] = {"FP053", "FP054"};
    static const char *const kCopyTip[] = {"FP060", "FP061"};
    static const char *const kCopyName[] = {"addressCopyThai", "addressCopyEnglish"};
    for (const Table t : {Table::Thai, Table::English}) {
        // A reference, so the assignment fills the slot in m_copy.
        QPushButton *&button = m_copy[size_t(t)];
        button = new QPushButton(word(kCopy[int(t)]), this);
        button->setObjectName(QString::fromLatin1(kCopyName[int(t)]));
        button->setToolTip(word(kCopyTip[int(t)]));
        button->setAccessibleDescription(button->toolTip());
        button->setAutoDefault(false);
        // t is captured by value, so each button copies in its own language.
        connect(button, &QPushButton::clicked, this, [this, t] { copy(t); });
    }
    auto *close = new QPushButton(word("FP023"), this);
    close->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_check);
    buttons->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_copy[size_t(Table::Thai)]);
    bottom->addWidget(m_copy[size_t(Table::English)]);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_address, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_verdict);
    layout->addWidget(fitsCaption);
    layout->addWidget(m_fits, 2);
    layout->addWidget(correctedCaption);
    layout->addWidget(m_corrected, 1);
    layout->addLayout(bottom);
    resize(680, 600);

    connect(m_check, &QPushButton::clicked, this, &AddressCheckDialog::check);
    auto *checkKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(checkKey, &QShortcut::activated, this, &AddressCheckDialog::check);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A new current row refreshes the corrected address and the copy buttons.
    connect(m_fits->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &AddressCheckDialog::showFit);
    connect(m_address, &QPlainTextEdit::textChanged, this, &AddressCheckDialog::textChanged);
    // Nothing is chosen yet, so the box starts empty and the copy buttons start disabled.
    showFit();
}

QString AddressCheckDialog::word(const char *key) const
{
    const QString id = QString::fromLatin1(key);
    // With no lookup, the key itself is shown.
    return m_word ? m_word(id) : id;
}

void AddressCheckDialog::check()
{
    // Stored before the index is asked, so textChanged compares against this exact text.
    m_checked = m_address->toPlainText();
    // An unready index leaves an empty result, no fits and a verdict saying so.
    if (!m_index.isReady()) {
        m_result = {};
        m_model->setPlaces({});
        m_verdict->setText(word("FP029"));
        showFit();
        return;
    }
    m_result = m_index.check(m_checked);
    QList<places::PlaceHit> hits;
    // Parallel to hits: the same row in both lists belongs to the same fit.
    QList<std::array<bool, places::kLevelCount>> agrees;
    for (const AddressCheck::Fit &fit : m_result.fits) {
        hits.append(fit.place);
        agrees.append(fit.agrees);
    }
    m_model->setPlaces(hits);
    m_model->setWholeMarks(agrees);
    m_verdict->setText(verdictText(m_result, m_word));
    // Where several places fit as well, the user chooses: none is chosen for them.
    if (!hits.isEmpty() && m_result.verdict != AddressCheck::Verdict::Choose)
        m_fits->setCurrentIndex(m_model->index(0, 0));
    // Picks up the row chosen above; when nothing was chosen, it clears the box.
    showFit();
}

void AddressCheckDialog::textChanged()
{
    // Nothing is done when the text is back to the checked one, or when there is nothing shown to
    // put away.
    if (m_address->toPlainText() == m_checked || (m_result.fits.isEmpty() && m_verdict->text().isEmpty()))
        return;
    // The result is of another text: put away, so nothing old is copied.
    m_checked.clear();
    m_result = {};
    // Emptying the model leaves no valid current row, so showFit clears the corrected address.
    m_model->setPlaces({});
    m_verdict->setText(word("FP064"));
    showFit();
}

void AddressCheckDialog::showFit()
{
    const QModelIndex current = m_fits->currentIndex();
    // The row is also checked against the fits, so a current row left in the view never indexes
    // past the result.
    const bool chosen = current.isValid() && current.row() < m_result.fits.size();
    // Shown in the result's own language; the buttons pick the language only when copying.
    m_corrected->setPlainText(chosen ? m_result.fits.at(current.row()).addressIn(m_result.language) : QString());
    for (QPushButton *button : m_copy)
        button->setEnabled(chosen);
}

void AddressCheckDialog::copy(Table language)
{
    const QModelIndex current = m_fits->currentIndex();
    // Nothing is copied while no fit is chosen.
    if (!current.isValid() || current.row() >= m_result.fits.size())
        return;
    m_clipboard(m_result.fits.at(current.row()).addressIn(language));
}

QString AddressCheckDialog::verdictText(const AddressCheck &check, const WordLookup &word)
{
    // The wording comes from AddressCheckText, with the same lookup the dialog uses.
    return places::AddressCheckText::verdictText(check, word);
}
