#pragma once

#include "engine/Recordset.h"
#include "zipcode/StateRowsModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QString>
#include <memory>
#include <optional>

class QProgressBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class RecordStore;

/// The browse tab's state tree tvwDB and the list lvwDB of one state's rows,
/// with the progress bar PrgLoad shown while either is filled.
///
/// The tree has a root ("Province" / "จังหวัด", tag "Velmora") and one child per
/// distinct non-null state (key: the state as stored, tag "State"). A click on a
/// state fills the list with that state's rows. Both are in Thai dictionary
/// order (ThaiCollator) on top of the queries' own order.
class StateTree : public QObject {
    Q_OBJECT
public:
    /// Roles of a node's data: the key (the state text as stored) and the tag.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int TagRole = Qt::UserRole + 1;

    /// Makes the three controls as children of `page` (the browse tab).
    StateTree(RecordStore &store, QWidget *page);
    ~StateTree() override;

    QTreeWidget *tvwDB() const { return m_tvwDB; }
    QTreeView *lvwDB() const { return m_lvwDB; }
    QProgressBar *PrgLoad() const { return m_prgLoad; }
    StateRowsModel *listModel() const { return m_model; }

    /// Clears the tree and builds it again: settings, the root in the current
    /// language, then LoadStates. Engine errors go to the caller.
    void build();
    /// One child of the root per non-null state of mrsStates, the root sorted
    /// and expanded, the list emptied.
    void LoadStates();
    /// Empties the list and fills it with the rows of `state` (trimmed of
    /// blanks) in City order. True when the state has rows. `node` is not read.
    bool LoadStateRows(QTreeWidgetItem *node, const QString &state);
    /// The window stored the row `bookmark` (its values in `stored`) or
    /// deleted it (no `stored`): the list of the state it shows follows at
    /// once (the row goes where its city sorts, comes in, or goes), without
    /// reading a state of tens of thousands of rows again.
    void rowChanged(const QByteArray &bookmark, const std::optional<StateRow> &stored, const QString &state);
    /// Adds the list row of `rows`' current record to `list`.
    void AddListRow(QList<StateRow> &list, const engine::Recordset &rows);

    /// The column headers of the list (texts and widths in twips), replacing any.
    void setColumns(const QStringList &headers, const QList<int> &widthsInTwips);

    // Tree events.
    void tvwDB_Collapse(QTreeWidgetItem *node);
    void tvwDB_Expand(QTreeWidgetItem *node);
    void tvwDB_NodeClick(QTreeWidgetItem *node);

    /// The state the list shows, once one was chosen.
    std::optional<QString> shownState() const { return m_shownState; }
    /// Chooses the node of `state` again after a build, as a click does, and
    /// lists its rows; false when the tree no longer has it.
    bool showState(const QString &state);

    /// Lets the window take its events (the progress bar, a repaint, the
    /// timers; never the user's input) when it has not for a moment: called
    /// all along a long fill or open, so the window never looks frozen.
    void breathe();
    /// True while the tree or the list is being filled: what would read into
    /// them (the list following the keys, the check for changes) waits until
    /// the fill is over.
    bool filling() const { return m_filling > 0; }
    /// Marks a fill under way for as long as it lives; the window's own
    /// loads hold one around all their steps.
    class Filling {
    public:
        explicit Filling(StateTree &tree) : m_count(tree.m_filling) { ++m_count; }
        ~Filling() { --m_count; }
        Filling(const Filling &) = delete;
        Filling &operator=(const Filling &) = delete;

    private:
        int &m_count;
    };

    /// The root node (node index 1); null before the first build.
    QTreeWidgetItem *root() const;
    /// The node added last.
    QTreeWidgetItem *moNode() const { return m_moNode; }

signals:
    /// The user chose a list row, by a click or by moving to it with the keys:
    /// its city (column 1) and code (column 2).
    void listRowClicked(const QString &city, const QString &zipCode);
    /// The user opened the chosen row (a double-click, or Enter): show it.
    void listRowOpened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stepProgress(int value);
    void chooseListRow(int row);
    // The store's progress while a query opens (-1: open): PrgLoad shows it
    // is busy and the window keeps painting.
    void openProgress(qint64 rowsRead);

    RecordStore &m_store;
    QTreeWidget *m_tvwDB;
    QTreeView *m_lvwDB;
    QProgressBar *m_prgLoad;
    StateRowsModel *m_model;
    QTreeWidgetItem *m_moNode = nullptr;
    std::unique_ptr<engine::Recordset> m_mrsStateRows;
    QElapsedTimer m_sinceBreath; // since the window last took its events during a fill or an open
    QElapsedTimer m_sinceOpen;   // since the open under way started
    bool m_openTimed = false;   // an open is under way and being timed
    int m_filling = 0;          // fills under way (one may start inside another's events)
    bool m_opening = false;     // PrgLoad shows an open in progress
    bool m_userMovesList = false; // a key or a click of the user is being handled in the list
    bool m_userMovesTree = false; // a key of the user is being handled in the tree
    QTimer m_followTimer;         // the list follows the province the keys rest on
    std::optional<QString> m_shownState; // the state the list shows, once one was chosen
};
