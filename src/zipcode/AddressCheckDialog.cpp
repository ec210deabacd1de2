#include "zipcode/AddressCheckDialog.h"

#include "places/PlaceIndex.h"
#include "zipcode/PlaceResultsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

using places::AddressCheck;
using places::Level;

namespace {

// The caption of a part, as the lists head their columns.
QString partName(Level level, const AddressCheckDialog::WordLookup &word)
{
    static const char *const kKeys[places::kLevelCount] = {"FP041", "FP042", "FP043", "FP040"};
    return word(QString::fromLatin1(kKeys[int(level)]));
}

} // namespace

AddressCheckDialog::AddressCheckDialog(const places::PlaceIndex &index, WordLookup lookup, Clipboard clipboard,
                                       QWidget *parent)
    : QDialog(parent), m_index(index), m_word(std::move(lookup)), m_clipboard(std::move(clipboard))
{
    setObjectName(QStringLiteral("addressCheck"));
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
    m_address->setTabChangesFocus(true);
    QLabel *prompt = captioned("FP021", m_address, "addressText");
    m_check = new QPushButton(word("FP022"), this);
    m_check->setAutoDefault(false);

    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("addressVerdict"));
    m_verdict->setAccessibleName(word("FP026"));
    m_verdict->setWordWrap(true);
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new PlaceResultsModel(this);
    m_model->setTexts(m_word);
    m_fits = new QTreeView(this);
    m_model->showIn(m_fits);
    QLabel *fitsCaption = captioned("FP025", m_fits, "addressFits");

    m_line = new QLineEdit(this);
    m_line->setReadOnly(true);
    QLabel *lineCaption = captioned("FP027", m_line, "addressCorrected");
    m_copy = new QPushButton(word("FP024"), this);
    m_copy->setAutoDefault(false);
    auto *close = new QPushButton(word("FP023"), this);
    close->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_check);
    buttons->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_copy);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_address, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_verdict);
    layout->addWidget(fitsCaption);
    layout->addWidget(m_fits, 1);
    layout->addWidget(lineCaption);
    layout->addWidget(m_line);
    layout->addLayout(bottom);
    resize(640, 520);

    connect(m_check, &QPushButton::clicked, this, &AddressCheckDialog::check);
    auto *checkKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(checkKey, &QShortcut::activated, this, &AddressCheckDialog::check);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_fits->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &AddressCheckDialog::showFit);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (!m_line->text().isEmpty())
            m_clipboard(m_line->text());
    });
    showFit();
}

QString AddressCheckDialog::word(const char *key) const
{
    const QString id = QString::fromLatin1(key);
    return m_word ? m_word(id) : id;
}

void AddressCheckDialog::check()
{
    if (!m_index.isReady()) {
        m_result = {};
        m_model->setPlaces({});
        m_verdict->setText(word("FP029"));
        showFit();
        return;
    }
    m_result = m_index.check(m_address->toPlainText());
    QList<places::PlaceHit> hits;
    QList<std::array<bool, places::kLevelCount>> agrees;
    for (const AddressCheck::Fit &fit : m_result.fits) {
        hits.append(fit.place);
        agrees.append(fit.agrees);
    }
    m_model->setPlaces(hits);
    m_model->setWholeMarks(agrees);
    m_verdict->setText(verdictText(m_result, m_word));
    if (!hits.isEmpty())
        m_fits->setCurrentIndex(m_model->index(0, 0));
    showFit();
}

void AddressCheckDialog::showFit()
{
    const QModelIndex current = m_fits->currentIndex();
    const bool chosen = current.isValid() && current.row() < m_result.fits.size();
    m_line->setText(chosen ? m_result.fits.at(current.row()).line : QString());
    m_copy->setEnabled(chosen);
}

QString AddressCheckDialog::verdictText(const AddressCheck &check, const WordLookup &word)
{
    auto w = [&word](const char *key) { return word(QString::fromLatin1(key)); };
    switch (check.verdict) {
    case AddressCheck::Verdict::Empty:
        return w("FP036");
    case AddressCheck::Verdict::NoPlace:
        return w("FP035");
    case AddressCheck::Verdict::Agrees:
        return w("FP030");
    case AddressCheck::Verdict::Incomplete: {
        QStringList parts;
        for (const Level level : check.missing())
            parts << partName(level, word);
        return w("FP031").arg(parts.join(QStringLiteral(", ")));
    }
    case AddressCheck::Verdict::Mismatch:
        break;
    }
    QStringList lines{w("FP032")};
    const places::PlaceHit &best = check.fits.front().place;
    for (const Level level : check.wrong()) {
        const QString stated = check.stated[size_t(level)];
        if (check.unknown[size_t(level)])
            lines << w("FP034").arg(partName(level, word), stated);
        else
            lines << w("FP033").arg(partName(level, word), stated, best.text(level));
    }
    return lines.join(u'\n');
}
