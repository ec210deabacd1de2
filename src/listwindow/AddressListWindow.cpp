// The window of a list of addresses: its controls, their captions, keys
// and layout, and the current row shown below the table.
#include "listwindow/AddressListWindow.h"

#include "listwindow/ListTableModel.h"
#include "places/AddressCheckText.h"
#include "places/AddressLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using addresslist::CheckedList;
using addresslist::Encoding;
using addresslist::TextEncoding;
using places::AddressCheck;
using State = CheckedList::State;

namespace {

// A caption as a screen reader or a tooltip says it: without its mnemonic,
// "&Save" or a Thai caption's "(&S)".
QString plain(QString caption)
{
    // Drops a parenthesised mnemonic with the spaces before it, then every remaining '&', then
    // trims: "Open (&O)" and "&Open" both become "Open". The expression is built once, on the
    // first call.
    static const QRegularExpression mnemonic(QStringLiteral("\\s*\\(&.\\)"));
    return caption.remove(mnemonic).remove(u'&').trimmed();
}

} // namespace

AddressListWindow::AddressListWindow(Services services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_services(std::move(services))
{
    setObjectName(QStringLiteral("addressList"));
    // Closing the window deletes it, so the destructor below runs and cancels the list's work.
    setAttribute(Qt::WA_DeleteOnClose);
    // The model is made with the list and the word service before buildControls gives it to the
    // table.
    m_model = new ListTableModel(m_list, m_services.word, this);
    // Not started here; once started it calls poll() every 100 ms.
    m_poll = new QTimer(this);
    m_poll->setInterval(100);
    connect(m_poll, &QTimer::timeout, this, &AddressListWindow::poll);
    buildControls();
    layOut();
    installKeys();
    // retranslate runs after layOut and installKeys because it fills every caption, accessible
    // name and tooltip of the controls built above. updateCommands then sets what is enabled for
    // the empty list.
    retranslate();
    updateCommands();
    // 1100 by 720 is only a start: the first show bounds it to the screen.
    resize(1100, 720);
}

AddressListWindow::~AddressListWindow()
{
    // The timer and the list's job stop first, so no tick or list result arrives while the window
    // is taken apart.
    m_poll->stop();
    m_list.cancel();
    // The table's model reads the list, which goes before the widgets do.
    m_table->selectionModel()->disconnect(this);
    m_model->disconnect(this);
    m_table->setModel(nullptr);
    // The model is deleted here, with m_model cleared, rather than with the window's other
    // children, which go only after the members.
    delete m_model;
    m_model = nullptr;
}

QString AddressListWindow::word(const char *key) const
{
    const QString id = QString::fromLatin1(key);
    return m_services.word ? m_services.word(id) : id;
}

void AddressListWindow::buildControls()
{
    // Each button gets an object name and has autoDefault off, so it never becomes the default
    // button by taking focus.
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    // The object name goes to the field, not to its label. The label is made the field's buddy,
    // which retranslate later reads to name the field for a screen reader.
    auto caption = [this](QWidget *field, const char *name) {
        auto *label = new QLabel(this);
        label->setBuddy(field);
        field->setObjectName(QString::fromLatin1(name));
        return label;
    };
    m_open = button("listOpen");
    m_paste = button("listPaste");
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("listFile"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_file->setFocusPolicy(Qt::NoFocus);

    m_encoding = new QComboBox(this);
    // Each item holds the encoding's enum value as data and shows its name in capitals. This is
    // the only item text that retranslate does not replace.
    for (const Encoding encoding : TextEncoding::all())
        m_encoding->addItem(TextEncoding::name(encoding).toUpper(), int(encoding));
    m_encodingCaption = caption(m_encoding, "listEncoding");
    m_separator = new QComboBox(this);
    // The data is the separator character, in the order comma, semicolon, tab; retranslate
    // captions items 0 to 2 in that same order.
    for (const char16_t separator : {u',', u';', u'\t'})
        m_separator->addItem(QString(), int(separator));
    m_separatorCaption = caption(m_separator, "listSeparator");
    m_header = new QCheckBox(this);
    m_header->setObjectName(QStringLiteral("listHeader"));

    m_columns = new QListWidget(this);
    m_columnsCaption = caption(m_columns, "listColumns");
    m_language = new QComboBox(this);
    // The first item holds -1, outside the places::Table values; retranslate captions the three
    // items in this order.
    for (const int language : {-1, int(places::Table::Thai), int(places::Table::English)})
        m_language->addItem(QString(), language);
    m_languageCaption = caption(m_language, "listLanguage");
    m_check = button("listCheck");
    m_cancel = button("listCancel");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("listProgress"));
    m_progress->setTextVisible(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("listStatus"));
    m_status->setWordWrap(true);

    m_filter = new QComboBox(this);
    // One item per Filter value from 0 up to NotChecked, with the value as data; retranslate
    // captions items 0 to 7.
    for (int f = 0; f <= int(ListTableModel::Filter::NotChecked); ++f)
        m_filter->addItem(QString(), f);
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_filterCaption = caption(m_filter, "listFilter");
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("listCounts"));
    m_counts->setWordWrap(true);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("listTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Each row is one line of the table's font plus 8 pixels high.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setDefaultSectionSize(150);
    // Tab leaves the table instead of moving between its cells, so the order set in layOut holds.
    m_table->setTabKeyNavigation(false);

    m_rowVerdict = new QLabel(this);
    m_rowVerdict->setObjectName(QStringLiteral("rowVerdict"));
    m_rowVerdict->setWordWrap(true);
    m_rowVerdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_rowAddress = new QPlainTextEdit(this);
    // Tab moves focus out of the field instead of typing a tab character.
    m_rowAddress->setTabChangesFocus(true);
    m_rowAddressCaption = caption(m_rowAddress, "rowAddress");
    m_rowCheck = button("rowCheck");
    m_fits = new QListWidget(this);
    m_fitsCaption = caption(m_fits, "rowFits");
    m_useFit = button("rowUseFit");
    m_written = new QPlainTextEdit(this);
    m_written->setReadOnly(true);
    m_written->setTabChangesFocus(true);
    m_writtenCaption = caption(m_written, "rowWritten");

    m_save = button("listSave");
    m_copy = button("listCopy");
    m_print = button("listPrint");
    m_close = button("listClose");

    connect(m_open, &QPushButton::clicked, this, &AddressListWindow::openFile);
    connect(m_paste, &QPushButton::clicked, this, &AddressListWindow::pasteCells);
    connect(m_encoding, &QComboBox::activated, this, &AddressListWindow::formatChosen);
    connect(m_separator, &QComboBox::activated, this, &AddressListWindow::formatChosen);
    connect(m_header, &QCheckBox::clicked, this, &AddressListWindow::formatChosen);
    // Each tick or untick tells the model at once which columns form the address.
    connect(m_columns, &QListWidget::itemChanged, this, [this] { m_model->setAddressColumns(addressColumns()); });
    connect(m_check, &QPushButton::clicked, this, &AddressListWindow::check);
    connect(m_cancel, &QPushButton::clicked, this, &AddressListWindow::cancel);
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] {
        // The list row shown is taken before the model filters again, then looked up in the new
        // view. When the filter hides it, shownRow gives a negative number and the current index
        // stays as the model leaves it. Either way, showRow then refreshes the panel.
        const int row = m_shownRow;
        m_model->setFilter(ListTableModel::Filter(m_filter->currentData().toInt()));
        const int shown = m_model->shownRow(row);
        if (shown >= 0)
            m_table->setCurrentIndex(m_model->index(shown, 0));
        showRow();
    });
    // A new current row or a model reset refreshes the panel below the table.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &AddressListWindow::showRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, &AddressListWindow::showRow);
    connect(m_table, &QTableView::activated, this, [this] {
        // Enter or a double-click on a row moves focus to its list of places when that list is
        // shown and not empty, else to its address field.
        if (m_fits->isVisible() && m_fits->count() > 0)
            m_fits->setFocus(Qt::OtherFocusReason);
        else
            m_rowAddress->setFocus(Qt::OtherFocusReason);
    });
    connect(m_rowCheck, &QPushButton::clicked, this, &AddressListWindow::checkRowAgain);
    connect(m_fits, &QListWidget::itemActivated, this, &AddressListWindow::useChosenPlace);
    connect(m_useFit, &QPushButton::clicked, this, &AddressListWindow::useChosenPlace);
    // Choosing a fit can enable the use-fit button, so the commands are updated.
    connect(m_fits, &QListWidget::currentRowChanged, this, &AddressListWindow::updateCommands);
    connect(m_save, &QPushButton::clicked, this, &AddressListWindow::save);
    connect(m_copy, &QPushButton::clicked, this, &AddressListWindow::copyTable);
    connect(m_print, &QPushButton::clicked, this, &AddressListWindow::printLabels);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

void AddressListWindow::layOut()
{
    auto *top = new QHBoxLayout;
    top->addWidget(m_open);
    top->addWidget(m_paste);
    // The file label takes all the spare width of the top row.
    top->addWidget(m_file, 1);

    auto *settings = new QWidget(this);
    auto *form = new QFormLayout;
    form->addRow(m_encodingCaption, m_encoding);
    form->addRow(m_separatorCaption, m_separator);
    // The header checkbox spans the whole form row, without a caption.
    form->addRow(m_header);
    auto *settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addLayout(form);
    settingsLayout->addWidget(m_columnsCaption);
    settingsLayout->addWidget(m_columns, 1);
    settingsLayout->addWidget(m_languageCaption);
    settingsLayout->addWidget(m_language);
    auto *run = new QHBoxLayout;
    run->addWidget(m_check, 1);
    run->addWidget(m_cancel);
    settingsLayout->addLayout(run);
    m_columnsCaption->setWordWrap(true);

    auto *tablePart = new QWidget(this);
    auto *tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(m_filterCaption);
    filterRow->addWidget(m_filter);
    filterRow->addStretch(1);
    tableLayout->addLayout(filterRow);
    tableLayout->addWidget(m_counts);
    tableLayout->addWidget(m_table, 1);

    auto *detail = new QWidget(this);
    auto *grid = new QGridLayout(detail);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_rowVerdict, 0, 0, 1, 2);
    grid->addWidget(m_rowAddressCaption, 1, 0);
    grid->addWidget(m_fitsCaption, 1, 1);
    grid->addWidget(m_rowAddress, 2, 0);
    grid->addWidget(m_fits, 2, 1);
    grid->addWidget(m_rowCheck, 3, 0, Qt::AlignLeft);
    grid->addWidget(m_useFit, 3, 1, Qt::AlignLeft);
    grid->addWidget(m_writtenCaption, 4, 0, 1, 2);
    grid->addWidget(m_written, 5, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Heights count lines of the window's font. With a line spacing of 17 pixels, the address and
    // places boxes get at least 63 pixels, and the written address gets 46 to 80.
    const int lines = fontMetrics().lineSpacing();
    m_rowAddress->setMinimumHeight(lines * 3 + 12);
    m_fits->setMinimumHeight(lines * 3 + 12);
    m_written->setMinimumHeight(lines * 2 + 12);
    m_written->setMaximumHeight(lines * 4 + 12);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(tablePart);
    right->addWidget(detail);
    // Extra height goes three parts to the table and one part to the row's detail, and neither can
    // be dragged shut.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    right->setChildrenCollapsible(false);
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(settings);
    main->addWidget(right);
    main->setStretchFactor(1, 1);
    main->setChildrenCollapsible(false);
    // The starting widths 260 and 840 add up to the constructor's 1100.
    main->setSizes({260, 840});

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_progress);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_save);
    bottom->addWidget(m_copy);
    bottom->addWidget(m_print);
    bottom->addWidget(m_close);
    m_progress->setFixedWidth(180);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(main, 1);
    layout->addLayout(bottom);

    // The order Tab goes: as the window reads, top to bottom, left to right.
    QWidget *const order[] = {m_open,     m_paste, m_encoding, m_separator, m_header,  m_columns, m_language,
                              m_check,    m_cancel, m_filter,  m_table,     m_rowAddress, m_fits, m_rowCheck,
                              m_useFit,   m_written, m_save,   m_copy,      m_print,   m_close};
    // Each pair of neighbours in the array is chained, so Tab visits all 20 widgets in that order
    // and Shift+Tab goes in reverse.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void AddressListWindow::installKeys()
{
    // These are window-wide shortcuts, each calling its command. retranslate shows the same keys
    // in the buttons' tooltips, so a key changed here must change there too.
    const std::pair<QKeySequence, void (AddressListWindow::*)()> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), &AddressListWindow::openFile},
        {QKeySequence(Qt::CTRL | Qt::Key_V), &AddressListWindow::pasteCells},
        {QKeySequence(Qt::Key_F5), &AddressListWindow::check},
        {QKeySequence(Qt::Key_Escape), &AddressListWindow::cancel},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &AddressListWindow::save},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &AddressListWindow::copyTable},
        {QKeySequence(Qt::CTRL | Qt::Key_P), &AddressListWindow::printLabels},
    };
    // Each QShortcut is a child of the window and is deleted with it.
    for (const auto &[key, command] : keys)
        connect(new QShortcut(key, this), &QShortcut::activated, this, command);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] {
        // Without a help service, F1 does nothing.
        if (m_services.showHelp)
            m_services.showHelp(this);
    });
    // In the row's address, Ctrl+Enter checks it again (Enter starts a new line).
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, m_rowAddress);
        // The keys act only while the address field itself has focus, leaving Ctrl+Enter free in
        // the rest of the window.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &AddressListWindow::checkRowAgain);
    }
    // Lets eventFilter see Ctrl+C in the table before the view's own handling.
    m_table->installEventFilter(this);
}

bool AddressListWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+C in the table copies the rows selected.
    if (watched == m_table && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Selected view rows are mapped to list rows, since a filter may hide some; with no
        // selection, the shown row alone is copied. Sorting puts them in list order: view rows
        // picked as 5 then 2, mapping to list rows 40 and 9, copy 9 then 40.
        QList<int> rows;
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            rows.append(m_model->listRow(index.row()));
        if (rows.isEmpty() && m_shownRow >= 0)
            rows.append(m_shownRow);
        std::sort(rows.begin(), rows.end());
        copyRows(rows);
        // The key is taken even when no row is copied, so the view's own copy never runs.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddressListWindow::retranslate()
{
    // The font is set first so that the captions below are drawn and measured in it.
    if (m_services.font)
        setFont(m_services.font());
    setWindowTitle(word("CL001"));
    // A button says its key in its tooltip.
    auto set = [](QAbstractButton *button, const QString &text, const QKeySequence &key = {}) {
        // A caption's accessible name drops its mnemonic. With a key, the tooltip reads, for
        // example, "Save (Ctrl+S)" in the platform's notation; without one, the tooltip is
        // cleared.
        button->setText(text);
        button->setAccessibleName(plain(text));
        button->setToolTip(key.isEmpty() ? QString()
                                         : QStringLiteral("%1 (%2)").arg(plain(text), key.toString(QKeySequence::NativeText)));
    };
    set(m_open, word("CL002"), QKeySequence(Qt::CTRL | Qt::Key_O));
    set(m_paste, word("CL003"), QKeySequence(Qt::CTRL | Qt::Key_V));
    m_encodingCaption->setText(word("CL005"));
    m_separatorCaption->setText(word("CL006"));
    // Captions for the separators, in the order they were added: comma, semicolon, tab.
    const char *const separators[] = {"CL007", "CL008", "CL009"};
    for (int i = 0; i < 3; ++i)
        m_separator->setItemText(i, word(separators[i]));
    set(m_header, word("CL010"));
    m_columnsCaption->setText(word("CL011"));
    m_languageCaption->setText(word("CL013"));
    // Captions for the -1, Thai and English items, in the order they were added.
    const char *const languages[] = {"CL014", "CL015", "CL016"};
    for (int i = 0; i < 3; ++i)
        m_language->setItemText(i, word(languages[i]));
    set(m_check, word("CL017"), QKeySequence(Qt::Key_F5));
    set(m_cancel, word("CL018"), QKeySequence(Qt::Key_Escape));
    m_filterCaption->setText(word("CL019"));
    m_filter->setItemText(0, word("CL020"));
    m_filter->setItemText(1, word("CL021"));
    // Filter items 2 to 7 take the state words of this array in order, from item 2 Agrees through
    // item 7 NotChecked.
    const State states[] = {State::Agrees, State::Corrected, State::Choose, State::Unknown, State::Unreadable,
                            State::NotChecked};
    for (int i = 0; i < 6; ++i)
        m_filter->setItemText(2 + i, m_model->stateWord(states[i]));
    m_rowAddressCaption->setText(word("CL033"));
    set(m_rowCheck, word("CL034"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_fitsCaption->setText(word("CL035"));
    set(m_useFit, word("CL036"));
    m_writtenCaption->setText(word("FP059"));
    set(m_save, word("CL037"), QKeySequence(Qt::CTRL | Qt::Key_S));
    set(m_copy, word("CL038"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    set(m_print, word("CL039"), QKeySequence(Qt::CTRL | Qt::Key_P));
    set(m_close, word("CL040"), QKeySequence(Qt::CTRL | Qt::Key_W));
    // A caption names its field for a screen reader.
    for (QLabel *caption : {m_encodingCaption, m_separatorCaption, m_columnsCaption, m_languageCaption,
                            m_filterCaption, m_rowAddressCaption, m_fitsCaption, m_writtenCaption})
        caption->buddy()->setAccessibleName(plain(caption->text()).remove(u':'));
    // The table and the progress bar are both named with the text of the window title.
    m_table->setAccessibleName(word("CL001"));
    m_progress->setAccessibleName(word("CL001"));
    m_rowVerdict->setAccessibleName(word("FP026"));
    // The counts label is named by the filter caption without its mnemonic and colon.
    m_counts->setAccessibleName(plain(word("CL019")).remove(u':'));
    m_model->retranslate();
    // With no open list the label shows the CL004 text; an open list with an empty path shows
    // CL098, otherwise its path.
    if (!m_list.isOpen())
        m_file->setText(word("CL004"));
    else
        m_file->setText(m_list.path().isEmpty() ? word("CL098") : m_list.path());
    // Format, counts and the current row are redrawn because their texts also come from word().
    showFormat();
    showCounts();
    showRow();
}

void AddressListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show places the window; later shows keep it where the user put it.
    if (m_placed)
        return;
    // The first time: as large as it is useful, within the screen, in its middle.
    m_placed = true;
    // The parent's screen is used, so the window opens where the main window is.
    const QScreen *s = parentWidget() ? parentWidget()->screen() : screen();
    const QRect area = s->availableGeometry();
    // The size is bounded to 95% of the area's width and 88% of its height. On a 1920×1040 area
    // 1100×720 stays, while on 1024×728 it becomes 972×640.
    resize(size().boundedTo(QSize(area.width() * 95 / 100, area.height() * 88 / 100)));
    // Centres the window on that area.
    move(area.center() - rect().center());
}

void AddressListWindow::sizeColumns()
{
    const QFontMetrics metrics = m_table->fontMetrics();
    QHeaderView *header = m_table->horizontalHeader();
    // Every column gets two widths of 'M' as padding.
    const int pad = 2 * metrics.horizontalAdvance(u'M');
    int verdict = metrics.horizontalAdvance(word("CL030"));
    // The verdict column fits the widest of CL030 and each state word followed by " ✓".
    for (int state = 0; state < CheckedList::kStates; ++state)
        verdict = std::max(verdict, metrics.horizontalAdvance(m_model->stateWord(State(state)) + QStringLiteral(" ✓")));
    // Column 0 fits seven digits.
    header->resizeSection(0, metrics.horizontalAdvance(QStringLiteral("0000000")) + pad);
    header->resizeSection(1, verdict + pad);
    const QList<int> address = addressColumns();
    // List column c is view column 2 + c: 22 average characters wide for an address column, 12 for
    // any other.
    for (int c = 0; c < m_list.columnCount(); ++c)
        header->resizeSection(2 + c, address.contains(c) ? 22 * metrics.averageCharWidth() + pad : 12 * metrics.averageCharWidth() + pad);
    // The written address gets 26 characters, and the column after it gets six digits.
    header->resizeSection(m_model->writtenColumn(), 26 * metrics.averageCharWidth() + pad);
    header->resizeSection(m_model->writtenColumn() + 1, metrics.horizontalAdvance(QStringLiteral("000000")) + pad);
    // No column narrower than its header's words (an address column's header is bold).
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics headerMetrics(bold);
    // The second pass only widens: a section keeps its width unless its bold header needs more.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int needed = headerMetrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + pad;
        header->resizeSection(c, std::max(header->sectionSize(c), needed));
    }
}

// The current row, below the table: its verdict in words, its address to
// edit, the places that fit where the user chooses, and the address as it
// should be written.
void AddressListWindow::showRow()
{
    const QModelIndex current = m_table->currentIndex();
    // The view row is mapped back to the list row, since the filter may hide rows; -1 when nothing
    // is current.
    m_shownRow = current.isValid() ? m_model->listRow(current.row()) : -1;
    const int row = m_shownRow;
    m_fits->clear();
    // A row outside the list clears the panel and hides the place choices.
    if (row < 0 || row >= m_list.rowCount()) {
        m_rowVerdict->clear();
        m_rowAddress->clear();
        m_written->clear();
        m_fits->setVisible(false);
        m_fitsCaption->setVisible(false);
        m_useFit->setVisible(false);
        updateCommands();
        return;
    }
    const CheckedList::Row &r = m_list.row(row);
    const auto wordOf = [this](const QString &key) { return m_services.word ? m_services.word(key) : key; };
    QString verdict;
    // check stays empty for unreadable and not-checked rows, so such a row lists no fits.
    AddressCheck check;
    // An unreadable row gives its line and the reason it could not be read, a not-checked row only
    // its state word, and any other row the verdict of its check.
    if (r.state == State::Unreadable) {
        verdict = word("CL050").arg(r.line).arg(problemText(r.problem));
    } else if (r.state == State::NotChecked) {
        verdict = m_model->stateWord(r.state);
    } else {
        check = m_list.checkOf(row);
        verdict = places::AddressCheckText::verdictText(check, wordOf);
    }
    // The first line gives the row's line and its state through CL032's two placeholders; the
    // verdict follows on the next line.
    m_rowVerdict->setText(word("CL032").arg(r.line).arg(m_model->stateWord(r.state)) + u'\n' + verdict);
    m_rowAddress->setPlainText(m_list.address(row));
    m_written->setPlainText(m_list.written(row));
    const bool choose = r.state == State::Choose;
    m_fits->setVisible(choose);
    m_fitsCaption->setVisible(choose);
    m_useFit->setVisible(choose);
    if (choose) {
        // Each fit is shown in the table the row is shown in: its place when that place is in
        // shownIn's table, otherwise its other place.
        for (const AddressCheck::Fit &fit : std::as_const(check.fits)) {
            const places::Table shownIn = r.shownIn;
            m_fits->addItem(places::AddressLine::format(fit.place.table == shownIn ? fit.place : fit.otherPlace));
        }
        // The row's earlier choice is selected again only while it is within the fits listed; -1
        // or a larger index leaves none selected.
        if (r.chosen >= 0 && r.chosen < m_fits->count())
            m_fits->setCurrentRow(r.chosen);
    }
    updateCommands();
}

QString AddressListWindow::problemText(addresslist::CsvRecord::Problem problem) const
{
    using Problem = addresslist::CsvRecord::Problem;
    // Each problem maps to its own word; None gives an empty string.
    switch (problem) {
    case Problem::QuoteNotClosed:
        return word("CL051");
    case Problem::TextAfterQuote:
        return word("CL052");
    case Problem::NotText:
        return word("CL053");
    case Problem::TooLong:
        return word("CL054");
    case Problem::TooManyCells:
        return word("CL055");
    case Problem::None:
        break;
    }
    return {};
}

void AddressListWindow::showCounts()
{
    const auto &counts = m_list.counts();
    // The total sums the counts of every state.
    qint64 total = 0;
    for (const qint64 n : counts)
        total += n;
    // A closed list clears the label.
    if (!m_list.isOpen()) {
        m_counts->clear();
        return;
    }
    // Digits grouped by thousands, as both languages write them.
    const QLocale numbers(QLocale::English);
    auto n = [&](State state) { return numbers.toString(counts[size_t(state)]); };
    // CL028 takes the total first, then the six state counts in this order; 1234567 rows show as
    // "1,234,567".
    m_counts->setText(word("CL028")
                          .arg(numbers.toString(total))
                          .arg(n(State::Agrees), n(State::Corrected), n(State::Choose), n(State::Unknown),
                               n(State::Unreadable), n(State::NotChecked)));
}

void AddressListWindow::updateCommands()
{
    // While the rows are read, the user may already tick columns or choose
    // another layout (which reads them anew); a check or a save holds the list.
    const CheckedList::Job job = m_list.job();
    // Trace: while rows are read, open, paste, the format controls and cancel stay enabled, but
    // check, save, copy and print wait, since whole needs no job at all. During a check or a save,
    // busy is true and only cancel of these stays enabled.
    const bool reading = job == CheckedList::Job::Reading;
    const bool busy = job != CheckedList::Job::None && !reading;
    const bool open = m_list.isOpen();
    const bool rows = m_list.rowCount() > 0;
    // Printing also needs check data; check, save and copy need only rows and no job.
    const bool checked = m_list.data() != nullptr;
    for (QWidget *w : {static_cast<QWidget *>(m_open), static_cast<QWidget *>(m_paste)})
        w->setEnabled(!busy);
    for (QWidget *w : {static_cast<QWidget *>(m_encoding), static_cast<QWidget *>(m_separator),
                       static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_columns),
                       static_cast<QWidget *>(m_language)})
        w->setEnabled(open && !busy);
    const bool whole = rows && job == CheckedList::Job::None;
    m_check->setEnabled(whole);
    m_cancel->setEnabled(job != CheckedList::Job::None);
    m_save->setEnabled(whole);
    m_copy->setEnabled(whole);
    m_print->setEnabled(whole && checked);
    const bool row = m_shownRow >= 0;
    // Editing the address, checking it again and using a fit need a shown row and no job; using a
    // fit also needs a fit selected.
    m_rowAddress->setReadOnly(!row || job != CheckedList::Job::None);
    m_rowCheck->setEnabled(row && job == CheckedList::Job::None);
    m_useFit->setEnabled(row && job == CheckedList::Job::None && m_fits->currentRow() >= 0);
}
