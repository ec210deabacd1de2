/*
 * A search panel of places: a box, a result list, a status line and buttons to check an address
 * and to copy the chosen place's address in either language. Each change of the box runs search(),
 * which asks the PlaceIndex for at most kShown places in the shown table, hands them to the model,
 * makes the first one current and refreshes the status and buttons. The index loads on its own:
 * its ready signal runs the search again, and a failure is kept and shown in the status until a
 * load succeeds. The first load starts after the first paint once a source is set, and arrange()
 * rebuilds the layout whenever the narrow or wide form changes.
 */
#include "zipcode/PlaceFinder.h"

#include "engine/Error.h"
#include "platform/StorageNotice.h"
#include "places/AddressLine.h"
#include "places/PlaceData.h"
#include "zipcode/AddressCheckDialog.h"
#include "zipcode/PlaceResultsModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using places::PlaceHit;

namespace {
// Left on the screen for the window manager's frame around a dialog.
constexpr int kDecorationRoom = 48;
} // namespace

PlaceFinder::PlaceFinder(QWidget *parent) : QWidget(parent)
{
    m_caption = new QLabel(this);
    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("placeFindBox"));
    m_box->setClearButtonEnabled(true);
    m_caption->setBuddy(m_box);
    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("placeCopyAddress"));
    m_copy->setAutoDefault(false);
    m_copyOther = new QPushButton(this);
    m_copyOther->setObjectName(QStringLiteral("placeCopyOtherLanguage"));
    m_copyOther->setAutoDefault(false);
    m_check = new QPushButton(this);
    m_check->setObjectName(QStringLiteral("placeCheckAddress"));
    m_check->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("placeStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new PlaceResultsModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("placeList"));
    // The model puts its header, delegate and view settings in place first; setModel gives the
    // view a new selection model, so the connection to it further down must come after this.
    m_model->showIn(m_list);

    arrange();
    // Tab goes as the eye does: the box, Check, the copies, the list.
    setTabOrder(m_box, m_check);
    setTabOrder(m_check, m_copy);
    setTabOrder(m_copy, m_copyOther);
    setTabOrder(m_copyOther, m_list);

    // The system clipboard by default; setClipboard replaces it, for instance in tests.
    m_clipboard = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };

    connect(m_box, &QLineEdit::textChanged, this, &PlaceFinder::search);
    connect(m_copy, &QPushButton::clicked, this, &PlaceFinder::copyAddress);
    connect(m_copyOther, &QPushButton::clicked, this, &PlaceFinder::copyAddressInOtherLanguage);
    connect(m_check, &QPushButton::clicked, this, &PlaceFinder::checkAddress);
    connect(m_list, &QTreeView::doubleClicked, this, &PlaceFinder::choose);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &PlaceFinder::updateCommands);
    // Text typed while the places load gets its results as soon as they are ready.
    connect(&m_index, &places::PlaceIndex::ready, this, &PlaceFinder::search);
    // The error is kept only for the status line, which shows it as long as the index is not
    // ready.
    connect(&m_index, &places::PlaceIndex::loadFailed, this, [this](int number, const QString &description) {
        // A storage failure (a damaged file, a server out of reach) is said
        // with its notice in the interface's language, as the window says it.
        m_loadError = failureText(engine::Error(number, description), [this](const QString &key) {
                          return m_word ? m_word(key) : QString();
                      }).replace(QLatin1Char('\r'), QLatin1Char(' '));
        showStatus();
    });
    // Both the box and the list pass their key presses through eventFilter().
    m_box->installEventFilter(this);
    m_list->installEventFilter(this);
    // Until setWordLookup is called, word() gives the keys themselves as captions.
    retranslate();
    updateCommands();
}

PlaceFinder::~PlaceFinder() = default;

void PlaceFinder::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    arrange();
}

void PlaceFinder::arrange()
{
    // A widget takes only one layout, so the old one goes first; the controls stay, being children
    // of this widget and not of the layout.
    delete layout();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Narrow, the caption stands above the box.
    auto *top = new QBoxLayout(m_narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    top->addWidget(m_caption);
    top->addWidget(m_box, 1);
    layout->addLayout(top);
    // The status line wraps in a narrow column; wide, it has its text as a tooltip.
    m_status->setWordWrap(m_narrow);
    if (m_narrow) {
        // A column beside the window's tabs: one button a row, then the status.
        for (QPushButton *button : {m_check, m_copy, m_copyOther})
            layout->addWidget(button);
        layout->addWidget(m_status);
    } else {
        top->addWidget(m_check);
        // The copies beside the status line, so the box keeps its width in either language.
        auto *second = new QHBoxLayout;
        second->addWidget(m_status, 1);
        second->addWidget(m_copy);
        second->addWidget(m_copyOther);
        layout->addLayout(second);
    }
    layout->addWidget(m_list, 1);
}

QSize PlaceFinder::minimumSizeFor(bool narrow) const
{
    // As arrange() puts the controls, each at its hint (the box as wide as
    // seventeen x's; a wrapped status line on one line of text).
    const int gap = std::max(0, style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this));
    const int status = m_status->fontMetrics().height();
    const int boxRow = std::max(m_caption->sizeHint().height(), m_box->sizeHint().height());
    const int boxRowWidth = m_caption->sizeHint().width() + gap + m_box->sizeHint().width();
    const QSize list(m_list->minimumSizeHint().width(), m_list->minimumHeight());
    if (narrow) {
        int width = std::max(m_caption->sizeHint().width(), m_box->sizeHint().width());
        int height = m_caption->sizeHint().height() + gap + m_box->sizeHint().height();
        for (const QPushButton *button : {m_check, m_copy, m_copyOther}) {
            width = std::max(width, button->sizeHint().width());
            height += gap + button->sizeHint().height();
        }
        // The narrow column stacks caption, box, three buttons, status and list with a gap between
        // each: caption 16, box 24, buttons 30, gap 6, status 14 and list 100 give
        // 16+6+24+3×(6+30)+6+14+6+100 = 280.
        return {std::max(width, list.width()), height + gap + status + gap + list.height()};
    }
    // The current message's width, so the wide minimum follows whatever the status line says.
    const int statusWidth = m_status->fontMetrics().horizontalAdvance(m_status->text());
    const int width = std::max({boxRowWidth + gap + m_check->sizeHint().width(),
                                statusWidth + gap + m_copy->sizeHint().width() + gap + m_copyOther->sizeHint().width(),
                                list.width()});
    const int second = std::max({status, m_copy->sizeHint().height(), m_copyOther->sizeHint().height()});
    // The taller of the box row and Check, then the status row, then the list, with a gap between
    // each.
    return {width, std::max(boxRow, m_check->sizeHint().height()) + gap + second + gap + list.height()};
}

QString PlaceFinder::word(const char *key) const
{
    const QString id = QString::fromLatin1(key);
    return m_word ? m_word(id) : id;
}

places::Table PlaceFinder::shownIn() const
{
    return places::tableOfLanguage(m_language);
}

void PlaceFinder::setWordLookup(WordLookup lookup)
{
    m_word = std::move(lookup);
    retranslate();
}

void PlaceFinder::setLanguage(const QString &language)
{
    m_language = language;
    retranslate();
    // The shown table follows the language, so the results are looked up again in it.
    search();
}

void PlaceFinder::setSource(places::PlaceIndex::Opener open)
{
    m_open = std::move(open);
    // A source set after the finder is already shown: showEvent found no opener then, so the load
    // starts here.
    if (isVisible() && !m_loadStarted)
        reload();
}

void PlaceFinder::setClipboard(Clipboard clipboard)
{
    m_clipboard = std::move(clipboard);
}

void PlaceFinder::installShortcuts(QWidget *window)
{
    QWidget *host = window ? window : this;
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), host);
    // Active only while the focus is in the host or one of its children.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_box->setFocus(Qt::ShortcutFocusReason);
        // Selecting the old text lets new typing replace it.
        m_box->selectAll();
    });
    auto *copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), host);
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, &PlaceFinder::copyAddress);
}

void PlaceFinder::reload()
{
    // With no opener nothing loads, and m_loadStarted stays false so a later setSource or show can
    // start it.
    if (!m_open)
        return;
    m_loadStarted = true;
    m_loadError.clear();
    m_index.load(m_open);
    showStatus();
}

void PlaceFinder::refreshResults()
{
    search();
}

void PlaceFinder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The places are read once the window has painted: the start shows the
    // window first, and the thread's work (a connection of its own, its
    // key) does not delay it.
    if (!m_loadStarted && m_open) {
        m_loadAfterPaint = true;
        update();
    }
}

void PlaceFinder::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_loadAfterPaint) {
        m_loadAfterPaint = false;
        // Deferred to the event loop so the paint finishes first; the check is repeated since
        // setSource may have started the load meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (!m_loadStarted)
                reload();
        });
    }
}

void PlaceFinder::retranslate()
{
    const QString caption = word("FP001");
    m_caption->setText(caption);
    m_box->setAccessibleName(caption);
    m_box->setToolTip(word("FP006"));
    m_box->setPlaceholderText(caption);
    m_copy->setText(word("FP007"));
    m_copy->setToolTip(word("FP008"));
    // The other-language button copies in the table not shown, so its texts depend on which one is
    // shown.
    const bool english = shownIn() == places::Table::English;
    m_copyOther->setText(word(english ? "FP053" : "FP054"));
    m_copyOther->setToolTip(word(english ? "FP062" : "FP063"));
    m_copyOther->setAccessibleDescription(m_copyOther->toolTip());
    m_check->setText(word("FP009"));
    m_check->setToolTip(word("FP016"));
    m_list->setAccessibleName(word("FP002"));
    m_model->setTexts([this](const QString &key) { return m_word ? m_word(key) : key; });
    showStatus();
}

void PlaceFinder::search()
{
    // results.total counts every match, which can be more than the kShown hits listed.
    const places::PlaceResults results = m_index.find(m_box->text(), shownIn(), kShown);
    m_total = results.total;
    m_model->setPlaces(results.hits);
    // A first current row lets Enter and the copy buttons act without moving the choice; with no
    // hits there is none and the copies are disabled.
    if (!results.hits.isEmpty())
        m_list->setCurrentIndex(m_model->index(0, 0));
    showStatus();
    updateCommands();
}

void PlaceFinder::showStatus()
{
    QString text;
    // The cases are tried in order: a load error before the index is ready, then still loading (no
    // text without a source), an empty box, no match, a first hit that is a guess, one match, up
    // to kShown matches, and more, where 120 matches give FP013 with 120 and 50.
    if (!m_loadError.isEmpty() && !m_index.isReady())
        text = word("FP014").arg(m_loadError);
    else if (!m_index.isReady())
        text = m_open ? word("FP003") : QString();
    else if (m_box->text().trimmed().isEmpty())
        text.clear();
    else if (m_total == 0)
        text = word("FP004").arg(m_box->text().trimmed());
    else if (m_model->rowCount() > 0 && m_model->hit(0).guess)
        text = word("FP058");
    else if (m_total == 1)
        text = word("FP015");
    else if (m_total <= kShown)
        text = word("FP005").arg(m_total);
    else
        text = word("FP013").arg(m_total).arg(kShown);
    m_status->setText(text);
    m_status->setToolTip(text); // whole, where the window is too narrow for it
}

const PlaceHit *PlaceFinder::chosenPlace() const
{
    const QModelIndex current = m_list->currentIndex();
    // The pointer refers to the model's list and holds until the next setPlaces.
    return current.isValid() ? &m_model->hit(current.row()) : nullptr;
}

void PlaceFinder::updateCommands()
{
    m_copy->setEnabled(chosenPlace() != nullptr);
    m_copyOther->setEnabled(chosenPlace() != nullptr);
}

void PlaceFinder::moveChoice(int step)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = m_list->currentIndex();
    // Clamped to the list: from row 3, PageDown in 8 rows gives row 7; with no current row any
    // step goes to row 0.
    const int row = current.isValid() ? qBound(0, current.row() + step, rows - 1) : 0;
    m_list->setCurrentIndex(m_model->index(row, 0));
}

void PlaceFinder::choose()
{
    const PlaceHit *hit = chosenPlace();
    // The table named is the hit's own, which can be the other language's.
    if (hit)
        emit placeChosen(places::tableName(hit->table), hit->zipCode, hit->district, hit->row);
}

bool PlaceFinder::copyAddress()
{
    return copyIn(shownIn());
}

bool PlaceFinder::copyAddressInOtherLanguage()
{
    return copyIn(places::otherTable(shownIn()));
}

bool PlaceFinder::copyIn(places::Table language)
{
    const PlaceHit *hit = chosenPlace();
    // Nothing is copied while the index has no data.
    if (!hit || !m_index.data())
        return false;
    // The place is described again in the asked table, so the other-language copy has that
    // language's names.
    const PlaceHit place = places::PlaceQuery::describe(*m_index.data(), hit->place, language);
    const QString line = places::AddressLine::format(place);
    m_clipboard(line);
    m_status->setText(word("FP010").arg(line));
    return true;
}

void PlaceFinder::checkAddress()
{
    AddressCheckDialog dialog(m_index, m_word, m_clipboard, this);
    // A window of its own: it takes the window's font explicitly.
    dialog.setFont(font());
    // As big as its font asks, within the screen (its lists scroll).
    const QSize room = screen()->availableGeometry().size() - QSize(kDecorationRoom, kDecorationRoom);
    // At least its current size and its hint, cut to the screen less the frame room, but never
    // under its minimum: a 900×700 hint on an 800×600 screen gives 752×552.
    dialog.resize(dialog.size().expandedTo(dialog.sizeHint()).boundedTo(room).expandedTo(dialog.minimumSizeHint()));
    dialog.exec();
}

bool PlaceFinder::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the box or the list are handled here.
    if (event->type() != QEvent::KeyPress || (watched != m_box && watched != m_list))
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl and Alt combinations pass on, so Ctrl+F and Ctrl+Shift+C still reach their shortcuts.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return QWidget::eventFilter(watched, event);
    // The box keeps the focus while Down and Up choose among the places.
    static const QHash<int, int> steps{{Qt::Key_Down, 1}, {Qt::Key_Up, -1}, {Qt::Key_PageDown, 10}, {Qt::Key_PageUp, -10}};
    // In the list itself the view's own navigation handles these keys.
    if (watched == m_box && steps.contains(key->key())) {
        moveChoice(steps.value(key->key()));
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose();
        return true;
    case Qt::Key_Escape:
        // Clearing the box runs the search again through textChanged; the focus goes back to the
        // box even from the list.
        m_box->clear();
        m_box->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
