// Help, the about command and the Record menu's shortcuts inside text fields.
#include "about/frmAbout.h"
#include "platform/ProgramState.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/FrameFixture.h"
#include "platform/HelpViewer.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

using namespace testsupport;

namespace {

// Looks a QAction up by object name. A missing name aborts the whole run through qFatal instead of
// returning null, so callers can chain ->trigger() or ->isChecked() straight away.
QAction *action(const frmMain &frame, const char *name)
{
    auto *a = frame.findChild<QAction *>(QString::fromLatin1(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

/// Runs `answer` on the next modal window once it is shown, while `open` waits in it.
void answerModal(const std::function<void()> &open, const std::function<void(QWidget *)> &answer)
{
    bool answered = false;
    std::function<void()> poll;
    // Checks for an active modal window. Until one appears, it re-arms itself every 10 ms. When
    // one appears, it hands that window to answer once and stops.
    poll = [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            answered = true;
            answer(modal);
            return;
        }
        QTimer::singleShot(10, poll);
    };
    // The first poll is queued before open() because open() does not return while the modal window
    // is up. The timer therefore fires inside the modal window's own event loop.
    QTimer::singleShot(0, poll);
    open();
    // answer must close the window so that open() can return. answered then shows that a modal
    // window was actually seen.
    QVERIFY(answered);
}

/// A field that claims every Ctrl key for itself, as a QLineEdit does with
/// Ctrl+A everywhere and with Ctrl+E, Ctrl+U, ... under X11 key bindings.
class GreedyLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Counts the Ctrl+letter ShortcutOverride events this field accepted, that is, the keys it
    // claimed away from application shortcuts.
    int claimed = 0;

protected:
    // Accepting ShortcutOverride for Ctrl+A to Ctrl+Z asks Qt to deliver the key to this widget as
    // a normal key press. Only the Control flag is tested, so Ctrl+Shift+A is claimed as well.
    bool event(QEvent *event) override
    {
        // The cast happens for every event, but && reads the key only after the event type has
        // been confirmed as ShortcutOverride.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::ShortcutOverride && key->modifiers().testFlag(Qt::ControlModifier)
            && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
            ++claimed;
            event->accept();
            return true;
        }
        // Every other event, including plain letters and Ctrl with non-letter keys, gets
        // QLineEdit's normal handling.
        return QLineEdit::event(event);
    }
};

// A failed open records the failure and returns from this helper only. The QFile closes when it
// leaves scope, so the content is on disk before any viewer reads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class MenuCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void helpOpensTheFileOfTheLanguage_data();
    void helpOpensTheFileOfTheLanguage();
    void helpViewerShowsTheFile();
    void helpViewerReportsAMissingFile();

    void aboutShownModalOwnedByTheFrame();

    void recordShortcutsWinInTextFields_data();
    void recordShortcutsWinInTextFields();
    void fieldKeepsItsKeysWhileTheCommandIsOff();
};

// stored is the language letter the fixture starts with, and command is an optional File menu
// language switch. file is the help path expected below the program folder. Each "after" row
// starts in the other language, so the switch really changes it.
void MenuCommandsTest::helpOpensTheFileOfTheLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("command"); // empty: none
    QTest::addColumn<QString>("file");
    QTest::addRow("English at start") << "E" << "" << "/HELP/VelmoraE.html";
    QTest::addRow("Thai at start") << "O" << "" << "/HELP/Velmora.html";
    QTest::addRow("after English") << "O" << "mnuFileLanguageEnglish" << "/HELP/VelmoraE.html";
    QTest::addRow("after Thai") << "E" << "mnuFileLanguageOther" << "/HELP/Velmora.html";
}

void MenuCommandsTest::helpOpensTheFileOfTheLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, command);
    QFETCH(QString, file);
    FrameFixture f(stored);
    f.useFakeChildren();
    // A program folder with blanks around it is trimmed.
    setProgramFolder(u"  "_qs + f.dir.path() + u" "_qs);
    frmMain &frame = f.show();
    if (!command.isEmpty()) {
        action(frame, qPrintable(command))->trigger();
        // The child leaves its record before it shows the other language.
        QCOMPARE(f.children[0]->calls, (QStringList{u"leaveRecord"_qs, u"LoadData"_qs}));
    }
    // The language and the Help caption are recorded after any switch, so the checks below show
    // that asking for help changes neither.
    const bool english = action(frame, "mnuFileLanguageEnglish")->isChecked();
    const QString captionBefore = action(frame, "mnuHelp")->text();

    // Help is requested three times, twice from the menu item and once by F1. The platform must
    // receive the same path each time, hence QStringList(3, ...).
    action(frame, "mnuHelpContents")->trigger();
    action(frame, "mnuHelpContents")->trigger();
    // F1, the key every program opens its help with.
    frame.activateWindow();
    // The F1 click only reaches the frame's shortcut once the frame is the active window, so the
    // wait comes first.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F1);

    // The expected path is the trimmed program folder plus /HELP/ and the file name. For example,
    // "  /tmp/x " becomes "/tmp/x/HELP/VelmoraE.html".
    QCOMPARE(f.platform.helpShown, QStringList(3, f.dir.path() + file));
    // Help changes no language, file or menu.
    QCOMPARE(frame.mcHelpFile, f.dir.path() + file);
    QCOMPARE(action(frame, "mnuFileLanguageEnglish")->isChecked(), english);
    QCOMPARE(action(frame, "mnuHelp")->text(), captionBefore);
    // No message was raised along the way.
    QVERIFY(f.platform.messages.isEmpty());
}

void MenuCommandsTest::helpViewerShowsTheFile()
{
    QTemporaryDir dir;
    QWidget owner;
    const QString english = dir.path() + u"/VelmoraE.html"_qs;
    const QString thai = dir.path() + u"/Velmora.html"_qs;
    // 200 filler paragraphs make the English page tall enough to scroll. This lets the jump back
    // to the top on a second open be observed.
    QByteArray filler;
    for (int i = 0; i < 200; ++i)
        filler += "<p>line</p>";
    writeFile(english, "<html><head><title>Velmora Help</title></head><body><h1>Contents</h1>" + filler
                           + "<a name=\"end\"></a>end</body></html>");
    // The Thai page declares utf-8 and is written as UTF-8, so its title and text can be compared
    // with Thai literals.
    writeFile(thai, QStringLiteral("<html><head><meta charset=\"utf-8\"><title>วิธีใช้ Velmora</title></head>"
                                   "<body><h1>สารบัญ</h1></body></html>")
                        .toUtf8());

    // open() gives back a visible top-level window whose parent is owner.
    HelpViewer *viewer = HelpViewer::open(english, &owner);
    QVERIFY(viewer->isWindow());
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->parentWidget(), &owner);
    QCOMPARE(viewer->windowTitle(), u"Velmora Help"_qs);
    QVERIFY(viewer->toPlainText().startsWith(u"Contents"_qs));

    // Opened again after reading further, it is the same window, back at the contents.
    viewer->scrollToAnchor(u"end"_qs);
    QVERIFY(viewer->verticalScrollBar()->value() > 0);
    // Opening the same path again returns the same viewer and resets its scroll position to 0.
    QCOMPARE(HelpViewer::open(english, &owner), viewer);
    QCOMPARE(viewer->verticalScrollBar()->value(), 0);

    // A different file reuses the single viewer and replaces its title and text. findChildren then
    // confirms owner has only one viewer.
    QCOMPARE(HelpViewer::open(thai, &owner), viewer);
    QCOMPARE(viewer->windowTitle(), u"วิธีใช้ Velmora"_qs);
    QVERIFY(viewer->toPlainText().startsWith(u"สารบัญ"_qs));
    QCOMPARE(owner.findChildren<HelpViewer *>().size(), 1);
}

void MenuCommandsTest::helpViewerReportsAMissingFile()
{
    QTemporaryDir dir;
    QWidget owner;
    const QString missing = dir.path() + u"/HELP/VelmoraE.html"_qs;
    // A missing file still yields a visible viewer. Its text includes the full path that was
    // looked for.
    HelpViewer *viewer = HelpViewer::open(missing, &owner);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->toPlainText().contains(u"The help file cannot be found."_qs));
    QVERIFY(viewer->toPlainText().contains(missing));

    // Once the file is there, the same viewer shows it.
    QDir(dir.path()).mkpath(u"HELP"_qs);
    writeFile(missing, "<html><head><title>Velmora Help</title></head><body>Contents</body></html>");
    // The returned pointer is not needed. The check is that the earlier viewer reloaded and now
    // shows only the body text.
    HelpViewer::open(missing, &owner);
    QCOMPARE(viewer->toPlainText(), u"Contents"_qs);
}

void MenuCommandsTest::aboutShownModalOwnedByTheFrame()
{
    FrameFixture f(u"O"_qs);
    frmMain &frame = f.show();
    QString title, version;
    // The checks run inside the modal loop. Title and version are copied out there, and the OK
    // click ends the dialog so the trigger returns.
    answerModal([&] { action(frame, "mnuHelpAbout")->trigger(); },
                [&](QWidget *modal) {
                    auto *box = qobject_cast<frmAbout *>(modal);
                    QVERIFY(box);
                    QCOMPARE(box->parentWidget(), &frame);
                    QVERIFY(box->isModal());
                    title = box->windowTitle();
                    version = box->lblVersion()->text();
                    QTest::mouseClick(box->okButton(), Qt::LeftButton);
                });
    QCOMPARE(title, u"About Velmora"_qs);
    // The version label must match the text frmAbout::versionText() gives.
    QCOMPARE(version, frmAbout::versionText());
    // The box is gone once OK is pressed.
    QVERIFY(frame.findChildren<frmAbout *>().isEmpty());
}

// Each of the eight Record keys gets two rows. In a plain field its command runs. In a typing
// place, Ctrl+A (tbrCorrect) stays with the field and expects no call. The note and Ctrl+Shift+A
// rows follow.
void MenuCommandsTest::recordShortcutsWinInTextFields_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("noteField"); // the multi-line field has focus instead of the one-line one
    QTest::addColumn<bool>("typing");    // the field is a place where the user types
    const struct {
        Qt::Key key;
        const char *call;
    } rows[] = {{Qt::Key_W, "tbrFirst"}, {Qt::Key_E, "tbrPrevious"}, {Qt::Key_R, "tbrNext"},
                {Qt::Key_T, "tbrLast"},  {Qt::Key_N, "tbrAddnew"},   {Qt::Key_U, "tbrRestore"},
                {Qt::Key_S, "tbrSave"},  {Qt::Key_A, "tbrCorrect"}};
    for (const auto &row : rows) {
        // char(row.key) gives the capital letter for Qt::Key_A to Key_Z, so names read like
        // "Ctrl+W".
        QTest::addRow("Ctrl+%c", char(row.key)) << QKeyCombination(Qt::ControlModifier, row.key)
                                                 << QString::fromLatin1(row.call) << false << false;
        // Where the user types, select all stays the field's; every other key is the menu's.
        QTest::addRow("Ctrl+%c where the user types", char(row.key))
            << QKeyCombination(Qt::ControlModifier, row.key)
            << (row.key == Qt::Key_A ? QString() : QString::fromLatin1(row.call)) << false << true;
    }
    QTest::addRow("Ctrl+A in the note") << QKeyCombination(Qt::ControlModifier, Qt::Key_A) << u"tbrCorrect"_qs
                                        << true << false;
    QTest::addRow("Ctrl+E in the note") << QKeyCombination(Qt::ControlModifier, Qt::Key_E) << u"tbrPrevious"_qs
                                        << true << false;
    QTest::addRow("Ctrl+U in the note where the user types") << QKeyCombination(Qt::ControlModifier, Qt::Key_U)
                                                            << u"tbrRestore"_qs << true << true;
    QTest::addRow("Ctrl+Shift+A is not a Record key") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier,
                                                                         Qt::Key_A)
                                                      << QString() << false << false;
}

void MenuCommandsTest::recordShortcutsWinInTextFields()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, call);
    QFETCH(bool, noteField);
    QFETCH(bool, typing);
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    FakeChild *child = f.children[0];
    child->refuseClose = true;
    // The child gets a one-line greedy field and a multi-line note. Only the focused one is marked
    // as a typing place.
    auto *layout = new QVBoxLayout(child);
    auto *line = new GreedyLineEdit(u"Chiang Mai"_qs, child);
    auto *note = new QPlainTextEdit(u"first line"_qs, child);
    layout->addWidget(line);
    layout->addWidget(note);
    QApplication::setActiveWindow(&frame);
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QWidget *field = noteField ? static_cast<QWidget *>(note) : line;
    field->setProperty(RecordChild::kTypingPlace, typing);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // The cursor is set at 3 so that any movement or selection caused by the key would show.
    line->setCursorPosition(3);

    QTest::keyClick(field, keys.key(), keys.keyboardModifiers());

    // The child received exactly the expected command once, or nothing when call is empty.
    QCOMPARE(child->calls, call.isEmpty() ? QStringList{} : QStringList{call});
    // claimed is 1 only for rows with no command and 0 otherwise. A key the menu takes must
    // therefore never reach the field's ShortcutOverride handling.
    if (!noteField)
        QCOMPARE(line->claimed, call.isEmpty() ? 1 : 0);
    // Select all where the user types: the whole text, and no command.
    if (typing && keys.key() == Qt::Key_A && !noteField)
        QCOMPARE(line->selectedText(), u"Chiang Mai"_qs);
    // When a command ran, neither field changed its text, selection or cursor.
    if (!call.isEmpty()) {
        // The field did not act on the key as well.
        QCOMPARE(line->text(), u"Chiang Mai"_qs);
        QVERIFY(!line->hasSelectedText());
        QCOMPARE(line->cursorPosition(), 3);
        QCOMPARE(note->toPlainText(), u"first line"_qs);
        QVERIFY(!note->textCursor().hasSelection());
    }
}

void MenuCommandsTest::fieldKeepsItsKeysWhileTheCommandIsOff()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    FakeChild *child = f.children[0];
    auto *line = new QLineEdit(u"Chiang Mai"_qs, child);
    (new QVBoxLayout(child))->addWidget(line);
    QApplication::setActiveWindow(&frame);
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    line->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), line);

    // The browse tab's state: every editing command off, Next still on.
    frame.TbrRefresh(u"ALL"_qs, false, false, false);
    // With Correct disabled, Ctrl+A falls through to the field's select all, while Ctrl+R still
    // reaches tbrNext.
    QVERIFY(!action(frame, "mnuRecordCorrect")->isEnabled());
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(line->selectedText(), u"Chiang Mai"_qs);
    QTest::keyClick(line, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(child->calls, QStringList{u"tbrNext"_qs});

    // Without a record-taking child the Record menu is hidden: the field keeps Ctrl+A.
    frame.TbrRefresh(QString(), false, false, false);
    QVERIFY(action(frame, "mnuRecordCorrect")->isEnabled());
    // The call list and the selection are cleared, so the next Ctrl+A is judged from a clean
    // start.
    child->calls.clear();
    line->deselect();
    frame.RemoveToolBar();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(child->calls, QStringList{});
    QCOMPARE(line->selectedText(), u"Chiang Mai"_qs);
    frame.AddToolBar();
}

// QTEST_MAIN creates a full QApplication, which these cases need because they show and activate
// widgets.
QTEST_MAIN(MenuCommandsTest)
#include "tst_menucommands.moc"
