#pragma once

#include "engine/DataControl.h"
#include "mainwindow/RecordChild.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class FieldEntry;
class PlaceFinder;
class QMdiArea;
class QTabWidget;
class RecordCommands;
class RecordForm;
class RecordStore;
class StateTree;

/// The postal-code window: a browse tab with the state tree and the list of
/// one state's rows, and a record tab with the five fields of the record
/// cursor, the order options and the search box. The frame drives it through
/// the record-command protocol.
///
/// Needs goDatabase open and goMainForm alive with its label table open.
class FrmZipCode : public QWidget, public RecordChild {
    Q_OBJECT
public:
    explicit FrmZipCode(QWidget *parent = nullptr);
    ~FrmZipCode() override;

    // RecordChild.
    bool mbEditFlag() const override;
    void setMbEditFlag(bool value) override;
    bool mbAllowEditFlag() const override;
    void setMbAllowEditFlag(bool value) override;
    bool mbAddNewFlag() const override;
    void setMbAddNewFlag(bool value) override;
    bool mbAllowAddNewFlag() const override;
    void setMbAllowAddNewFlag(bool value) override;
    bool mbAllowDeleteFlag() const override;
    void setMbAllowDeleteFlag(bool value) override;
    bool mbToolbar() const override;
    void setMbToolbar(bool value) override;

    void tbrFirst() override;
    void tbrPrevious() override;
    void tbrNext() override;
    void tbrLast() override;
    void tbrAddnew() override;
    void tbrCorrect() override;
    void tbrSave() override;
    void tbrDelete() override;
    void tbrRestore() override;
    void tbrClose() override;

    /// Opens the cursor in code order, sets every caption and rebuilds the tree,
    /// in the current language. A query that cannot be opened is reported with
    /// the engine's description; the window then shows what it could load.
    void LoadData() override;
    /// Every caption, tooltip and list column from the label table, and the shared font.
    void LoadLabel() override;
    /// Before the frame replaces what the window shows (a language switch):
    /// the open record is left as every move leaves it. False when it must stay.
    bool leaveRecord() override;
    void writesAllowed() override;
    /// F5: the records, the tree, the list and the places read again as the
    /// database has them now, the record shown kept where it still exists.
    void refreshData() override;
    /// The window came to the front: read again when another copy changed
    /// the database meanwhile, never while a record is being corrected or added.
    void checkForChanges();

    // Events.
    /// Option button `index` was chosen: the cursor is reopened in its order.
    void Option1_Click(int index);
    /// A list row was clicked: it is remembered for the record tab.
    void lvwDB_ItemClick(const QString &city, const QString &zipCode);
    /// The tab changed to `tab`: the command states follow, and the record tab
    /// shows the row clicked last.
    void SSTab1_Click(int tab);
    /// The window became the active child.
    void Form_Activate();
    /// The search button: the first record, in the cursor's order, whose code,
    /// city or state (as Option1 chooses) equals the search text without
    /// surrounding blanks. Without one, "No record!!" and the record shown
    /// before comes back.
    void Command1_Click();

    QString msZipCode() const { return m_chosenZipCode; }
    QString msCity() const { return m_chosenCity; }

    // Parts, for the frame's commands and for tests.
    QTabWidget *SSTab1() const { return m_ssTab1; }
    StateTree *stateTree() const { return m_tree; }
    RecordForm *recordForm() const { return m_form; }
    RecordCommands &commands() const { return *m_commands; }
    RecordStore &store() const { return *m_store; }
    engine::DataControl &Data1() { return m_data1; }
    FieldEntry *fieldEntry() const { return m_fieldEntry; }
    /// "Find a place", above the tabs.
    PlaceFinder *placeFinder() const { return m_finder; }

    /// How the finder and the tabs share the window: the finder above the
    /// tabs, or (when that does not fit the frame's area and the area is wide
    /// enough) beside them, on the right, its list using the whole height.
    enum class Arrangement { Stacked, Beside };
    Arrangement arrangement() const { return m_arrangement; }
    /// The smallest size that shows every control whole in the arrangement
    /// in use: the design size, or more for a larger font.
    QSize neededSize() const;
    QSize neededSize(Arrangement arrangement) const;
    /// What the tabs need of it.
    QSize tabsNeededSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void watchActivation();
    /// The tab keys and the order Tab follows.
    void installKeys();
    void placeTabControls();
    void layoutTabs();
    void fitToNeeds();
    void closeWindow();
    void reportFailure(const std::exception &error);
    void allowWrites();
    void readRestOfCursorSoon();
    void readRestOfCursor();
    void showPosition();
    /// Loads the cursor and the tree again when a load left none (the storage was away).
    void reloadAfterFailure();
    /// Selects the option of order `index` without reloading.
    void showOrder(int index);
    /// The commands of the tab shown, at the cursor's position: after every reload.
    void refreshCommands();
    /// True when the current record is the row with this code and city.
    bool showsRow(const QString &zipCode, const QString &city) const;
    /// A place chosen in the finder: its record on the record tab, leaving
    /// the record shown as every move does.
    void showPlace(const QString &table, const QString &zipCode, const QString &city);
    /// This copy stored or deleted the current row: the finder and the
    /// Browse list know at once.
    void followRowChange(const QByteArray &bookmark, bool deleted);
    /// The finder's height with `rows` places in view, in a narrow column or not.
    int finderHeight(int rows, bool narrow) const;
    int placeRowHeight() const;
    /// The arrangement for the room the frame's area leaves the window.
    Arrangement arrangementForRoom() const;
    /// What a tab row taller than the design's pushes the pages down.
    int tabRowGrowth() const;
    /// Reads everything again, keeping the order, province and record shown.
    void reread();
    /// Remembers the database's change stamp: what this window has seen.
    void noteChangeStamp();

    static constexpr int kBrowseTab = 0;
    static constexpr int kRecordTab = 1;

    bool m_readRestAfterPaint = false;
    qint64 m_changeStamp = 0; ///< the database's change stamp when last read
    QDeadlineTimer m_checkRest;  ///< after a check met the storage away, none before this
    int m_order = 0; ///< the option of the cursor's order
    Arrangement m_arrangement = Arrangement::Stacked;
    engine::DataControl m_data1;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordCommands> m_commands;
    QTabWidget *m_ssTab1 = nullptr;
    QWidget *m_browsePage = nullptr;
    QWidget *m_recordPage = nullptr;
    StateTree *m_tree = nullptr;
    RecordForm *m_form = nullptr;
    FieldEntry *m_fieldEntry = nullptr;
    PlaceFinder *m_finder = nullptr;
    QPointer<QMdiArea> m_area;
    QString m_chosenZipCode;
    QString m_chosenCity;
    bool m_unloaded = false;
    bool m_closingByCommand = false;
    struct PositionTexts {
        QString ofCount, at, adding, none;
        QLocale numbers;
    } m_positionTexts;
};
