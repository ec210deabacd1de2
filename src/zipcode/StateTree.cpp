#include "zipcode/StateTree.h"

#include "platform/ProgramState.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "engine/Error.h"
#include "resources/Resources.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordStore.h"
#include "zipcode/ThaiCollator.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QTreeView>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace {

const QString kTagState = QStringLiteral("State");
const QString kTagRoot = QStringLiteral("Velmora");

// How long the keys rest on a province before the list follows it.
constexpr int kFollowDelayMs = 300;

// The longest the window goes without taking its events during a fill or
// an open (ms): well under what a user sees as a stall, even when other
// programs share the processor.
constexpr int kBreathMs = 12;
// An open that takes longer than this (ms) shows the busy bar.
constexpr int kOpenShowMs = 25;

// A tree node that sorts in Thai dictionary order. The node keeps the sort
// key of its caption: a sort compares keys, not captions worked out again
// at every comparison.
class StateNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    void setData(int column, int role, const QVariant &value) override
    {
        QTreeWidgetItem::setData(column, role, value);
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            m_key = ThaiCollator::sortKey(text(0));
    }
    bool operator<(const QTreeWidgetItem &other) const override
    {
        if (const auto *node = dynamic_cast<const StateNode *>(&other))
            return m_key < node->m_key;
        return ThaiCollator::lessThan(text(0), other.text(0));
    }

private:
    QByteArray m_key;
};

QIcon nodeImage(const QString &key)
{
    return QIcon(treeImage(key));
}

bool isRootOrState(QTreeWidgetItem *node)
{
    return node && (node->data(0, StateTree::TagRole).toString() == kTagState || !node->parent());
}

} // namespace

StateTree::StateTree(RecordStore &store, QWidget *page)
    : QObject(page), m_store(store), m_tvwDB(new QTreeWidget(page)), m_lvwDB(new QTreeView(page)),
      m_prgLoad(new QProgressBar(page)), m_model(new StateRowsModel(this))
{
    m_tvwDB->setObjectName(QStringLiteral("tvwDB"));
    m_tvwDB->setColumnCount(1);
    m_tvwDB->setHeaderHidden(true);
    m_tvwDB->setIconSize(QSize(13, 13));
    m_tvwDB->installEventFilter(this);
    connect(m_tvwDB, &QTreeWidget::itemExpanded, this, &StateTree::tvwDB_Expand);
    connect(m_tvwDB, &QTreeWidget::itemCollapsed, this, &StateTree::tvwDB_Collapse);
    connect(m_tvwDB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { tvwDB_NodeClick(node); });

    m_lvwDB->setObjectName(QStringLiteral("lvwDB"));
    m_lvwDB->setModel(m_model);
    m_lvwDB->setRootIsDecorated(false);
    m_lvwDB->setItemsExpandable(false);
    m_lvwDB->setUniformRowHeights(true);
    m_lvwDB->setAllColumnsShowFocus(true);
    m_lvwDB->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwDB->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The notes take whatever width the list has beyond its columns.
    m_lvwDB->header()->setStretchLastSection(true);
    m_lvwDB->header()->setSectionsMovable(false);
    // A row is chosen only by the user: a click, or a move with the keys.
    // The view makes a row current on its own too (the focus arriving by Tab,
    // a resize): that chooses nothing.
    m_lvwDB->installEventFilter(this);
    m_lvwDB->viewport()->installEventFilter(this);
    connect(m_lvwDB->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && m_userMovesList)
                    chooseListRow(current.row());
            });
    connect(m_lvwDB, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid()) {
            chooseListRow(index.row());
            emit listRowOpened();
        }
    });

    // The keyboard moves through the provinces: the list follows the current
    // one once the keys rest for a moment.
    m_followTimer.setSingleShot(true);
    m_followTimer.setInterval(kFollowDelayMs);
    connect(&m_followTimer, &QTimer::timeout, this, [this] {
        // Not in the middle of a fill: the list follows once it is over.
        if (filling())
            m_followTimer.start();
        else
            tvwDB_NodeClick(m_tvwDB->currentItem());
    });
    connect(m_tvwDB, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current && m_userMovesTree)
            m_followTimer.start();
    });

    m_prgLoad->setObjectName(QStringLiteral("PrgLoad"));
    m_prgLoad->setTextVisible(false);
    m_prgLoad->setMinimum(0);
    m_prgLoad->hide();

    m_store.setProgress([this](qint64 rowsRead) { openProgress(rowsRead); });
}

StateTree::~StateTree() = default;

QTreeWidgetItem *StateTree::root() const
{
    return m_tvwDB->topLevelItemCount() > 0 ? m_tvwDB->topLevelItem(0) : nullptr;
}

void StateTree::build()
{
    const Filling filling(*this);
    m_tvwDB->clear();
    m_moNode = nullptr;
    m_tvwDB->header()->setSortIndicator(0, Qt::AscendingOrder);
    m_tvwDB->setSortingEnabled(true);

    auto *rootNode = new StateNode(m_tvwDB);
    m_moNode = rootNode;

    // The provinces are not edited in the tree: a second click chooses again.
    m_tvwDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvwDB->setRootIsDecorated(true);

    rootNode->setText(0, gcLanguage == QLatin1String("E") ? QStringLiteral("Province")
                                                            : QStringLiteral("จังหวัด"));
    rootNode->setData(0, TagRole, kTagRoot);
    rootNode->setIcon(0, nodeImage(QStringLiteral("closed")));

    LoadStates();
}

void StateTree::LoadStates()
{
    QTreeWidgetItem *rootNode = root();
    engine::Recordset *states = m_store.mrsStates();
    if (!rootNode)
        return;
    const Filling filling(*this);

    // An empty table has no states to move through: the root stays alone.
    if (states && !(states->BOF() && states->EOF())) {
        states->MoveLast();
        states->MoveFirst();
        m_prgLoad->setMaximum(states->RecordCount());
        m_prgLoad->setValue(0);
        m_prgLoad->show();

        // The nodes are made apart and join the root together: a node added
        // to a sorted tree one by one would be sorted in at every caption.
        const QIcon closed = nodeImage(QStringLiteral("closed"));
        QList<QTreeWidgetItem *> nodes;
        try {
            int counter = 0;
            while (!states->EOF()) {
                const QVariant state = states->field(QStringLiteral("State"));
                if (!state.isNull()) {
                    ++counter;
                    stepProgress(counter);
                    auto *node = new StateNode;
                    node->setData(0, KeyRole, state.toString());
                    node->setText(0, state.toString());
                    node->setIcon(0, closed);
                    node->setData(0, TagRole, kTagState);
                    nodes.append(node);
                }
                states->MoveNext();
            }
        } catch (...) {
            rootNode->addChildren(nodes); // the states read so far, as they came
            throw;
        }
        rootNode->addChildren(nodes);
        if (!nodes.isEmpty())
            m_moNode = nodes.last();
        m_prgLoad->hide();
    }

    rootNode->sortChildren(0, Qt::AscendingOrder);
    rootNode->setExpanded(true);
    m_model->clear();
    m_shownState.reset();
}

void StateTree::rowChanged(const QByteArray &bookmark, const std::optional<StateRow> &stored, const QString &state)
{
    if (!m_shownState)
        return;
    const int listed = m_model->find(bookmark);
    // The list holds the rows whose State equals the one chosen, letter case
    // aside as the storage compares it.
    const bool belongs = stored && state.compare(*m_shownState, Qt::CaseInsensitive) == 0;
    if (!belongs) {
        m_model->remove(listed);
        return;
    }
    const QModelIndex current = m_lvwDB->currentIndex();
    const bool wasCurrent = current.isValid() && current.row() == listed;
    const int to = m_model->place(listed, *stored);
    if (wasCurrent) {
        const QSignalBlocker blocker(m_lvwDB->selectionModel());
        m_lvwDB->setCurrentIndex(m_model->index(to, 0));
    }
}

bool StateTree::LoadStateRows(QTreeWidgetItem *, const QString &state)
{
    const Filling filling(*this);
    m_model->clear();
    m_shownState = state;
    breathe();
    m_mrsStateRows = m_store.openStateRows(state);
    breathe();
    engine::Recordset &rows = *m_mrsStateRows;
    if (rows.BOF() && rows.EOF())
        return false;

    rows.MoveLast();
    rows.MoveFirst();
    breathe();
    m_prgLoad->setMaximum(rows.RecordCount() + 1);
    m_prgLoad->setValue(0);
    m_prgLoad->show();

    // From here on a row that cannot be read is left out and the fill goes on.
    QList<StateRow> list;
    list.reserve(rows.RecordCount());
    int counter = 0;
    while (!rows.EOF()) {
        try {
            AddListRow(list, rows);
        } catch (const engine::Error &) {
        }
        ++counter;
        stepProgress(counter);
        try {
            rows.MoveNext();
        } catch (const engine::Error &) {
            break; // a cursor that cannot move on would loop for ever
        }
    }
    m_prgLoad->setValue(counter);

    // The query's ORDER BY is binary and index-backed: it already agrees with
    // Thai dictionary order for Latin names and for Thai names that start with
    // a consonant and carry no tone mark. The stable re-sort puts names with a
    // leading vowel or a tone mark where a Thai reader looks for them and keeps
    // the query's order among equal cities. The query brings equal cities
    // together, so runs of one city are sorted, not rows: a state of tens of
    // thousands of rows has only some hundred cities.
    struct Run {
        QByteArray key;
        qsizetype begin, end;
    };
    std::vector<Run> runs;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (runs.empty() || list.at(i).city != list.at(runs.back().begin).city)
            runs.push_back({ThaiCollator::sortKey(list.at(i).city), i, i});
        runs.back().end = i + 1;
    }
    breathe();
    std::stable_sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.key < b.key; });
    QList<StateRow> sorted;
    sorted.reserve(list.size());
    for (const Run &run : runs) {
        for (qsizetype i = run.begin; i < run.end; ++i)
            sorted.append(std::move(list[i]));
    }

    breathe();
    m_model->setRows(std::move(sorted));
    m_prgLoad->hide();
    return true;
}

void StateTree::AddListRow(QList<StateRow> &list, const engine::Recordset &rows)
{
    StateRow row;
    row.city = rows.field(QStringLiteral("City")).toString();
    row.zipCode = rows.field(QStringLiteral("ZipCode")).toString();
    const QVariant note = rows.field(QStringLiteral("Note"));
    if (!note.isNull())
        row.note = note.toString();
    row.bookmark = rows.Bookmark();
    list.append(std::move(row));
}

void StateTree::setColumns(const QStringList &headers, const QList<int> &widthsInTwips)
{
    m_model->setColumns(headers);
    QHeaderView *header = m_lvwDB->header();
    // A header never shows cut off: a column is at least as wide as its caption.
    for (int i = 0; i < widthsInTwips.size() && i < headers.size(); ++i)
        header->resizeSection(i, std::max(twips::toPixels(widthsInTwips.at(i), m_lvwDB->logicalDpiX()),
                                          header->sectionSizeHint(i)));
}

void StateTree::tvwDB_Collapse(QTreeWidgetItem *node)
{
    if (isRootOrState(node))
        node->setIcon(0, nodeImage(QStringLiteral("closed")));
}

void StateTree::tvwDB_Expand(QTreeWidgetItem *node)
{
    if (isRootOrState(node))
        node->setIcon(0, nodeImage(QStringLiteral("open")));
    node->sortChildren(0, Qt::AscendingOrder);
}

void StateTree::tvwDB_NodeClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    if (node->data(0, TagRole).toString() == kTagState) {
        try {
            LoadStateRows(node, node->data(0, KeyRole).toString());
        } catch (const engine::Error &error) {
            m_prgLoad->hide();
            RecordCommands::showFailure(error);
        }
    }
    node->sortChildren(0, Qt::AscendingOrder);
}

bool StateTree::showState(const QString &state)
{
    QTreeWidgetItem *rootNode = root();
    for (int i = 0; rootNode && i < rootNode->childCount(); ++i) {
        QTreeWidgetItem *node = rootNode->child(i);
        if (node->data(0, KeyRole).toString().compare(state, Qt::CaseInsensitive) != 0)
            continue;
        m_tvwDB->setCurrentItem(node);
        tvwDB_NodeClick(node);
        return true;
    }
    return false;
}

void StateTree::chooseListRow(int row)
{
    const StateRow &chosen = m_model->row(row);
    emit listRowClicked(chosen.city, chosen.zipCode);
}

bool StateTree::eventFilter(QObject *watched, QEvent *event)
{
    // Enter or Space on a node does what a click does, for the keyboard user.
    if (watched == m_tvwDB && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            m_followTimer.stop();
            tvwDB_NodeClick(m_tvwDB->currentItem());
            return true;
        }
        // Moves by the keys until the event has been handled.
        m_userMovesTree = true;
        QTimer::singleShot(0, this, [this] { m_userMovesTree = false; });
    }
    if (watched == m_lvwDB && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = m_lvwDB->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            chooseListRow(current.row());
            emit listRowOpened();
            return true;
        }
        m_userMovesList = true;
        QTimer::singleShot(0, this, [this] { m_userMovesList = false; });
    }
    if (watched == m_lvwDB->viewport() && event->type() == QEvent::MouseButtonPress) {
        m_userMovesList = true;
        QTimer::singleShot(0, this, [this] { m_userMovesList = false; });
    }
    return QObject::eventFilter(watched, event);
}

void StateTree::stepProgress(int value)
{
    // The bar of a list of tens of thousands of rows moves in some hundred
    // steps: every setValue works out the bar's text, which would cost more
    // than reading the row.
    const int step = std::max(1, m_prgLoad->maximum() / 512);
    if (value % step == 0)
        m_prgLoad->setValue(value);
    breathe();
}

void StateTree::breathe()
{
    if (m_sinceBreath.isValid() && m_sinceBreath.elapsed() < kBreathMs)
        return;
    // Before the window is on screen (its load) there is nothing to paint.
    if (!m_prgLoad->window()->isVisible())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceBreath.start();
}

void StateTree::openProgress(qint64 rowsRead)
{
    if (rowsRead < 0) {
        m_openTimed = false;
        if (m_opening) {
            m_opening = false;
            m_prgLoad->hide();
            m_prgLoad->setRange(0, 100);
        }
        return;
    }
    if (!m_openTimed) {
        m_openTimed = true;
        m_sinceOpen.start();
    } else if (!m_opening && m_sinceOpen.elapsed() >= kOpenShowMs && m_prgLoad->window()->isVisible()) {
        // Only an open that takes a while shows the bar.
        m_opening = true;
        m_prgLoad->setRange(0, 0); // busy: the number of rows is not known yet
        m_prgLoad->show();
    }
    breathe();
}
