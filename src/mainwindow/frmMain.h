#pragma once

#include "labels/LanguageSession.h"
#include "mainwindow/Placement.h"

#include <QFont>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

namespace engine {
class Error;
}

class BannerPicture;
class ChildPlacement;
class DatabaseCheck;
class QLabel;
class QProgressBar;
class BannerRotation;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class RecordChild;

/// The program's frame: menus, the rotating banner, the record toolbar and the
/// one postal-code child window. It owns the label table, answers every text
/// request by key, routes the record commands to the active child and keeps
/// their enabled states in step with the child's editing state.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    /// How the postal-code child window is made; nullptr or an empty factory
    /// makes the frame open no child.
    static void setChildFactory(std::function<QWidget *()> factory);
    /// How the window of a list of addresses (File > Check a list of
    /// addresses) is made, a window of its own owned by `frame`; without a
    /// factory the item does nothing.
    static void setListWindowFactory(std::function<QWidget *(QWidget *frame)> factory);

    // Labels.
    /// Opens the label table of goDatabase and reads from it the shared font,
    /// the language code (into gcLanguage), the language check marks and the
    /// help file. Engine errors (3078, 3265) go to the caller.
    void OpenFormLabelFile();
    /// The text of `id` in the current language, as stored; " " when the key has no row.
    QString GetWord(const QString &id);
    /// Captions every keyed menu item and the banner tooltips from the label table.
    void MenuLabel();
    /// The language session: label table, language, font and help file.
    LanguageSession &languageSession() { return m_session; }

    QFont &mvFont = m_session.font;           ///< the shared font of the child windows
    QString &mcHelpFile = m_session.helpFile; ///< help file of the current language

    // Record commands.
    /// A child that takes record commands has opened: the first one shows the
    /// Record menu and enables the record buttons.
    void AddToolBar();
    /// Such a child has closed: the last one disables the record buttons and hides the Record menu.
    void RemoveToolBar();
    /// Sets the enabled state of every record command from the mode word, the
    /// position flags and the active child's editing flags.
    void TbrRefresh(const QString &tcCondition, bool bof, bool eof, bool recur);
    /// Asks the active child to close, when it takes record commands.
    void mnuRecordClose_Click();
    /// The toolbar button with `key` was clicked; every error of the command is ignored.
    void tbToolBar_ButtonClick(const QString &key);

    QMdiArea *mdiArea() const { return m_mdiArea; }
    /// The active child window when it offers the record commands, else null.
    RecordChild *activeRecordChild() const;
    /// Index (0 to 13) of the banner picture shown last.
    int bannerIndex() const;

public slots:
    void mnuRecordFirst_Click();
    void mnuRecordPrevious_Click();
    void mnuRecordNext_Click();
    void mnuRecordLast_Click();
    void mnuRecordNew_Click();
    void mnuRecordRestore_Click();
    void mnuRecordSave_Click();
    void mnuRecordCorrect_Click();
    void mnuRecordDelete_Click();
    void mnuRecordRefresh_Click();
    void mnuFileLanguageEnglish_Click();
    void mnuFileLanguageOther_Click();
    void mnuDefaultFonts_Click();
    /// File > Open postal codes: the postal-code window again after it was
    /// closed, or to the front when it is open.
    void mnuFileZipCode_Click();
    /// File > Check a list of addresses: its window, or to the front when open.
    void mnuFileCheckList_Click();
    void mnuFileExit_Click();
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();
    void Timer1_Timer();
    void Picture1_Click();

signals:
    /// The menus were captioned again (a language switch, another font):
    /// the frame's own windows follow.
    void labelsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildMenus();
    void buildBanner();
    void buildToolBar();
    QAction *menuAction(const char *name) const;
    QAction *button(const QString &key) const;

    void Form_Load();
    bool Form_QueryUnload();
    void Form_Unload();
    void OpenZipCodeWindow();
    void SetToolbarButtons(bool enabled);
    void runRecordCommand(void (RecordChild::*command)());
    void switchLanguage(const QString &code);
    /// The window menus of the children in the interface's language.
    void retranslateWindowMenus();
    /// A failed write of a setting row: its notice in the current language.
    void showFailure(const engine::Error &error);
    bool isRecordShortcut(const QKeyEvent *key) const;
    void keepRecordShortcuts(QMdiSubWindow *sub) const;

    /// The check of the database file its open left for later: run with the
    /// window up, writes held back (language, font, the child's records)
    /// until it has found the file sound; damage found is repaired then.
    void startDatabaseCheck();
    void databaseChecked(int verdict, const QString &stamp, int errorNumber, const QString &description);
    void holdBackWrites(bool held);
    void repairAfterCheck();

    void restorePlacement();
    void savePlacement();
    void fitToContents();
    void growToChildren();

    LanguageSession m_session;
    QMdiArea *m_mdiArea = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_recordMenu = nullptr;
    QHash<QString, QAction *> m_menuItems;
    mutable QList<QAction *> m_recordShortcutItems; ///< the Record-menu items whose keys win over the fields'
    QHash<QString, QAction *> m_buttons;
    /// The record commands' toolbar buttons and menu items, in TbrRefresh's
    /// order: looked up by name once, as the toolbar is built.
    struct RecordCommandActions {
        QAction *button = nullptr;
        QAction *item = nullptr;
    };
    QList<RecordCommandActions> m_recordCommandActions;
    BannerRotation *m_banner = nullptr;
    /// Point size the font dialog reported last in this run (it opens with it).
    double m_fontDialogSize = 8;
    Placement m_placement;
    ChildPlacement *m_childPlacement = nullptr; ///< where the child stands in the area
    QRect m_normalGeometry; ///< position and size while neither maximized nor minimized
    bool m_loaded = false;
    bool m_growAfterRestore = false; ///< back from maximized: grow to the child once resized
    bool m_unloaded = false;
    DatabaseCheck *m_check = nullptr;
    bool m_checkAfterPaint = false;
    QLabel *m_checkText = nullptr;
    QProgressBar *m_checkBar = nullptr;
    QPointer<QWidget> m_listWindow; ///< the window of a list of addresses, while open
};
