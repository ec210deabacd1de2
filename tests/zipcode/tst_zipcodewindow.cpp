#include "zipcode/FrmZipCode.h"

#include "mainwindow/frmMain.h"
#include "resources/Resources.h"
#include "support/ScriptedPlatform.h"
#include "ZipFixture.h"
#include "ZipWindowCases.h"
#include "support/TestServer.h"
#include "zipcode/BoundText.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordForm.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/StateTree.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtTest>

using testsupport::ZipFixture;
using testsupport::ZipRow;

using namespace zipwindow;

class TestZipCodeWindow : public QObject {
    Q_OBJECT
private slots:
    // The same cases run on the database server when the test asks for it.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    void opensOnTheRecordTabWithItsControls();
    void typingLimitsHoldTheShippedNames();
    void optionsReopenTheCursorOnly();
    void activationSetsTheCommandStates();
    void loadLabelCaptionsAndFonts();
    void languageSwitchReloadsEverything();
    void missingTableIsReportedAndLeavesNoCursor();
    void fieldLimitsApplyToTypingOnly();
    void longStoredValueIsShownWholeAndKept();
    void movesBeepAtEitherEnd();
    void closeRestoresPointerAndRemovesToolbar();
    void searchAndLookUpRefreshTheCommands_data();
    void searchAndLookUpRefreshTheCommands();
    void aMoveRedrawsOnlyWhatChanged();
    void positionIsShown();
    void windowMenuFollowsTheLanguage();
};

void TestZipCodeWindow::opensOnTheRecordTabWithItsControls()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    QVERIFY(w);
    QCOMPARE(w->SSTab1()->currentIndex(), 1);
    QVERIFY(w->recordForm()->Option1(0)->isChecked());
    QVERIFY(w->stateTree()->PrgLoad()->isHidden());
    QCOMPARE(fx.platform.pointer.last(), false);
    QVERIFY(fx.platform.messages.isEmpty());
    // The first record in code order, in the Thai table.
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(field(w, 1), u"สัมพันธวงศ์"_qs);
    QCOMPARE(fx.buttons(), kBrowsingInTheMiddle);

    for (const char *name : {"SSTab1", "PrgLoad", "tvwDB", "lvwDB", "Frame1", "Label1_0", "Label1_5", "txtFields_0",
                             "txtFields_4", "Option1_0", "Option1_2", "Text1", "Command1"}) {
        auto *control = w->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(control, name);
        QVERIFY2(!control->accessibleName().isEmpty(), name);
    }
    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        QCOMPARE(w->recordForm()->Label1(i)->buddy(), w->recordForm()->txtFieldWidget(i));
    QCOMPARE(w->recordForm()->Label1(5)->buddy(), w->recordForm()->Text1());

    // Tab order: fields 0 to 4, the search box, its button, options 2 to 0.
    RecordForm *form = w->recordForm();
    const QList<QWidget *> order{form->txtFieldWidget(0), form->txtFieldWidget(1), form->txtFieldWidget(2),
                                 form->txtFieldWidget(3), form->txtFieldWidget(4), form->Text1(),
                                 form->Command1(),        form->Option1(2),        form->Option1(1),
                                 form->Option1(0)};
    QList<QWidget *> chain;
    for (QWidget *next = order.first(); chain.size() < order.size(); next = next->nextInFocusChain()) {
        if (order.contains(next) && !chain.contains(next))
            chain << next;
    }
    QCOMPARE(chain, order);
    QCOMPARE(form->noteField()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestZipCodeWindow::optionsReopenTheCursorOnly()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QCOMPARE(field(w, 0), u"10100"_qs);
    clickTab(w, 0);
    clickNode(w, stateNode(w, u"Chiang Mai"_qs));
    const QStringList list = listLines(w);
    const QStringList states = childTexts(w->stateTree()->root());
    clickTab(w, 1);

    QTest::mouseClick(w->recordForm()->Option1(1), Qt::LeftButton);
    QCOMPARE(field(w, 1), u"Mueang Amnat"_qs); // first by city, then state
    QTest::mouseClick(w->recordForm()->Option1(2), Qt::LeftButton);
    QCOMPARE(field(w, 2), u"amnat charoen"_qs);
    QTest::mouseClick(w->recordForm()->Option1(0), Qt::LeftButton);
    QCOMPARE(field(w, 0), u"10100"_qs);

    QCOMPARE(listLines(w), list);
    QCOMPARE(childTexts(w->stateTree()->root()), states);
}

void TestZipCodeWindow::activationSetsTheCommandStates()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QMdiArea *area = fx.frame->mdiArea();
    QMdiSubWindow *sub = area->subWindowList().first();
    auto reactivate = [&] {
        area->setActiveSubWindow(nullptr);
        area->setActiveSubWindow(sub);
        QCOMPARE(area->activeSubWindow(), sub);
    };

    clickTab(w, 0);
    fx.frame->TbrRefresh(QString(), false, false, false);
    reactivate();
    QCOMPARE(fx.buttons(), kAllOff);

    clickTab(w, 1);
    fx.frame->TbrRefresh(u"ALL"_qs, true, true, false);
    reactivate();
    QCOMPARE(fx.buttons(), kBrowsingInTheMiddle);
}

void TestZipCodeWindow::loadLabelCaptionsAndFonts()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs, u"Loma"_qs, 10);
    FrmZipCode *w = fx.open();
    RecordForm *form = w->recordForm();
    StateTree *tree = w->stateTree();

    fx.frame->mvFont = QFont(u"Norasi"_qs, 20, QFont::Bold);
    w->LoadLabel();
    w->LoadLabel();

    QCOMPARE(w->windowTitle(), u"en-T2900"_qs);
    const char *const labels[] = {"FZ001", "FZ002", "FZ003", "FZ004", "FZ005", "FZ006"};
    for (int i = 0; i < RecordForm::kLabelCount; ++i) {
        QCOMPARE(form->Label1(i)->text(), u"en-"_qs + QString::fromLatin1(labels[i]));
        QCOMPARE(form->Label1(i)->font().family(), u"Norasi"_qs);
        QCOMPARE(form->Label1(i)->font().pointSize(), 20);
    }
    QCOMPARE(form->Label1(4)->toolTip(), u"en-HZ002"_qs);
    QCOMPARE(form->Label1(5)->toolTip(), u"en-HZ006"_qs);
    QCOMPARE(w->SSTab1()->tabText(0), u"en-TZ001"_qs);
    QCOMPARE(w->SSTab1()->tabText(1), u"en-TZ002"_qs);
    QCOMPARE(form->title(), QString());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(form->Option1(i)->text(), u"en-TZ00"_qs + QString::number(3 + i));
        QCOMPARE(form->Option1(i)->toolTip(), u"en-HZ00"_qs + QString::number(3 + i));
    }
    QCOMPARE(form->Command1()->text(), u"en-TZ006"_qs);
    QCOMPARE(form->Command1()->toolTip(), u"en-HZ007"_qs);
    QCOMPARE(tree->tvwDB()->toolTip(), u"en-HZ001"_qs);

    // Exactly three columns, city first, at 2000 / 800 / 3500 twips, widened
    // as the font is beyond the shipped 10 points, or wider where the
    // caption would not fit; the city column at least as wide as the widest
    // shipped name.
    QHeaderView *header = tree->lvwDB()->header();
    QCOMPARE(tree->listModel()->columns(), (QStringList{u"en-FZ002"_qs, u"en-FZ001"_qs, u"en-FZ005"_qs}));
    QCOMPARE(header->count(), 3);
    const double dpi = tree->lvwDB()->logicalDpiX();
    const int twipWidths[] = {2000 * 2, 800 * 2, 3500 * 2};
    const int wholeName = RecordForm::widestName(tree->lvwDB()->font());
    for (int i = 0; i < 3; ++i) {
        const int designed = std::max(qRound(twipWidths[i] * dpi / 1440), header->sectionSizeHint(i));
        if (i == 0) {
            QVERIFY(header->sectionSize(i) >= std::max(designed, wholeName));
            QVERIFY(header->sectionSize(i) <= std::max(designed, wholeName + 40));
        } else {
            QCOMPARE(header->sectionSize(i), designed);
        }
        QVERIFY(header->sectionSize(i) >= header->sectionSizeHint(i));
    }

    // Face and size on every control: the fields, the tree and the list, the
    // options, the tab row, the search box and its button, the finder.
    const QList<QWidget *> controls{form->txtFieldWidget(0), form->txtFieldWidget(4), tree->tvwDB(),
                                    tree->lvwDB(),           form->Option1(0),        form->Option1(2),
                                    w->SSTab1()->tabBar(),   form->Text1(),           form->Command1(),
                                    w->placeFinder()->findBox(), w->placeFinder()->placeList()};
    for (QWidget *control : controls) {
        QCOMPARE(control->font().family(), u"Norasi"_qs);
        QCOMPARE(control->font().pointSize(), 20);
    }
    // The labels grew with the font instead of cutting their captions.
    for (int i = 0; i < RecordForm::kLabelCount; ++i)
        QVERIFY(form->Label1(i)->width() >= form->Label1(i)->sizeHint().width());
}

void TestZipCodeWindow::languageSwitchReloadsEverything()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    QTest::mouseClick(w->recordForm()->Option1(2), Qt::LeftButton);
    clickTab(w, 0);
    clickNode(w, stateNode(w, u"เชียงใหม่"_qs));
    QVERIFY(w->stateTree()->listModel()->rowCount() > 0);

    gcLanguage = u"E"_qs; // as the frame's language switch does before LoadData
    w->LoadData();
    QTreeWidgetItem *root = w->stateTree()->root();
    QCOMPARE(root->text(0), u"Province"_qs);
    QCOMPARE(childTexts(root), (QStringList{u"amnat charoen"_qs, u"Bangkok"_qs, u"Chiang Mai"_qs}));
    QCOMPARE(w->stateTree()->listModel()->rowCount(), 0);
    QCOMPARE(w->stateTree()->listModel()->columnCount(), 3);
    QCOMPARE(w->SSTab1()->tabText(0), u"en-TZ001"_qs);
    // Code order of the other table, and the option says so.
    QVERIFY(w->recordForm()->Option1(0)->isChecked());
    QVERIFY(!w->recordForm()->Option1(2)->isChecked());
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(field(w, 1), u"Samphanthawong District With A Longer Name"_qs);
}

void TestZipCodeWindow::missingTableIsReportedAndLeavesNoCursor()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    goDatabase->execute(u"DROP TABLE ZipCodeE"_qs);

    gcLanguage = u"E"_qs;
    w->LoadData();
    QCOMPARE(fx.platform.messages.size(), 1);
    QCOMPARE(fx.platform.messages.first().style, 0);
    // Nothing of the Thai table stays behind under the English captions.
    QCOMPARE(field(w, 0), QString());
    QCOMPARE(w->Data1().recordset(), nullptr);
    QCOMPARE(w->stateTree()->root()->text(0), u"Province"_qs);
    QCOMPARE(w->stateTree()->root()->childCount(), 0);
    QCOMPARE(w->SSTab1()->tabText(0), u"en-TZ001"_qs);
    // A command that needs the records tries to load them again and says
    // why it cannot; changing tabs needs none.
    w->tbrNext();
    w->tbrAddnew();
    clickTab(w, 0);
    clickTab(w, 1);
    QCOMPARE(fx.platform.messages.size(), 3);
    QCOMPARE(fx.platform.messages.at(1).prompt, fx.platform.messages.at(0).prompt);
    QCOMPARE(fx.platform.messages.at(2).prompt, fx.platform.messages.at(0).prompt);
    QCOMPARE(w->Data1().recordset(), nullptr);

    // Once the table is there again, the next command shows its records.
    goDatabase->execute(u"CREATE TABLE ZipCodeE AS SELECT * FROM ZipCode"_qs);
    w->tbrNext();
    QCOMPARE(fx.platform.messages.size(), 3);
    QVERIFY(w->Data1().recordset());
    QVERIFY(!field(w, 0).isEmpty());
}

void TestZipCodeWindow::fieldLimitsApplyToTypingOnly()
{
    // Typing stops at the limit; a longer value set by the program stays whole
    // and may shrink but never grow.
    BoundLineEdit city(u"City"_qs, 20);
    city.show();
    QTest::keyClicks(&city, u"abcdefghijklmnopqrstuvwxyz"_qs);
    QCOMPARE(city.text(), u"abcdefghijklmnopqrst"_qs);

    const QString stored = u"Samphanthawong District Long"_qs;
    city.setDataChanged(false);
    city.setText(stored);
    QCOMPARE(city.text(), stored);
    QVERIFY(!city.dataChanged());
    QTest::keyClick(&city, Qt::Key_End);
    QTest::keyClicks(&city, u"X"_qs);
    QCOMPARE(city.text(), stored);
    QTest::keyClick(&city, Qt::Key_Backspace);
    QTest::keyClicks(&city, u"Y"_qs);
    QCOMPARE(city.text(), stored.chopped(1));
    QVERIFY(city.dataChanged());
    // Undo brings back what was there, and the limit still holds afterwards.
    QTest::keyClick(&city, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(city.text(), stored);
    QTest::keyClicks(&city, u"Z"_qs);
    QCOMPARE(city.text(), stored);

    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    w->tbrAddnew();
    QTest::keyClicks(w->recordForm()->txtFieldWidget(0), u"123456789012345"_qs);
    QCOMPARE(field(w, 0), u"1234567890"_qs);
    QTest::keyClicks(w->recordForm()->txtFieldWidget(3), QString(60, u'p'));
    QCOMPARE(field(w, 3), QString(50, u'p'));
    w->tbrRestore();
    QCOMPARE(testsupport::readTable(fx.dbPath, u"ZipCodeE"_qs).size(), 3);
}

void TestZipCodeWindow::typingLimitsHoldTheShippedNames()
{
    // Every value of the shipped data, in either language, can be typed in full.
    for (const char *file : {"/data/zipcode_en.tsv", "/data/zipcode_th.tsv"}) {
        QFile tsv(QStringLiteral(VELMORA_SOURCE_DIR) + QString::fromLatin1(file));
        QVERIFY(tsv.open(QIODevice::ReadOnly | QIODevice::Text));
        tsv.readLine(); // header
        while (!tsv.atEnd()) {
            const QStringList cells = QString::fromUtf8(tsv.readLine()).chopped(1).split(u'\t');
            for (int i = 0; i < 4; ++i)
                QVERIFY2(cells.value(i).size() <= RecordForm::kLimits[i], qPrintable(cells.value(i)));
        }
    }

    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    w->tbrAddnew();
    const QStringList typed{u"30000"_qs, u"Mueang Prachuap Khiri Khan"_qs, u"Phra Nakhon Si Ayutthaya"_qs};
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClicks(w->recordForm()->txtFieldWidget(i), typed.at(i));
        QCOMPARE(field(w, i), typed.at(i));
    }
    w->tbrSave();
    QVERIFY(fx.platform.messages.isEmpty());
    QVERIFY(testsupport::readTable(fx.dbPath, u"ZipCodeE"_qs)
                .contains(u"30000|Mueang Prachuap Khiri Khan|Phra Nakhon Si Ayutthaya|<null>|<null>"_qs));
}

void TestZipCodeWindow::longStoredValueIsShownWholeAndKept()
{
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QCOMPARE(field(w, 1), u"Samphanthawong District With A Longer Name"_qs);
    QVERIFY(!w->recordForm()->txtFields(1)->dataChanged());
    // Wider than its field and longer than the typing limit: shown from its start.
    QVERIFY(field(w, 1).size() > RecordForm::kLimits[1]);
    QCOMPARE(w->recordForm()->lineField(1)->cursorPosition(), 0);

    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QVERIFY(w->mbEditFlag());
    // The first key typed after the focus arrives replaces the post office; the city is not touched.
    testsupport::tabInto(w, 3);
    testsupport::typeKeys(u"Chakkrawat Office"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(!w->mbEditFlag());
    QVERIFY(fx.platform.messages.isEmpty());

    const QStringList rows = testsupport::readTable(fx.dbPath, u"ZipCodeE"_qs);
    QVERIFY2(rows.contains(u"10100|Samphanthawong District With A Longer Name|Bangkok|Chakkrawat Office|<null>"_qs),
             qPrintable(rows.join(u'\n')));
}

void TestZipCodeWindow::movesBeepAtEitherEnd()
{
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    auto navigation = [&] { return fx.buttons().mid(0, 4); };

    w->tbrPrevious();
    QCOMPARE(fx.platform.beeps, 1);
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(navigation(), (QList<bool>{false, false, true, true}));

    w->tbrNext();
    w->tbrNext();
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(navigation(), (QList<bool>{true, true, true, true})); // only a further Next finds the end
    w->tbrNext();
    QCOMPARE(fx.platform.beeps, 2);
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(navigation(), (QList<bool>{true, true, false, false}));

    w->tbrFirst();
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(navigation(), (QList<bool>{false, false, true, true}));
    w->tbrLast();
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(navigation(), (QList<bool>{true, true, false, false}));
}

void TestZipCodeWindow::closeRestoresPointerAndRemovesToolbar()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    QPointer<FrmZipCode> w = fx.open();
    QCOMPARE(giToolbarCount, 1);
    fx.platform.pointer.clear();
    fx.frame->mnuRecordClose_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QCOMPARE(giToolbarCount, 0);
    QVERIFY(!fx.platform.pointer.isEmpty());
    QCOMPARE(fx.platform.pointer.last(), false);
    QVERIFY(!fx.action(u"tbrFirst"_qs)->isEnabled());
    QVERIFY(!fx.action(u"tbrClose"_qs)->isEnabled());
}

// The window shows its first record from the first rows of the cursor; the
// rest is read once the window has been painted, and again after an option.

void TestZipCodeWindow::searchAndLookUpRefreshTheCommands_data()
{
    QTest::addColumn<QString>("how"); // "search" or "look-up" (Enter in the code field)
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<bool>>("navigation"); // First, Previous, Next, Last afterwards

    // English rows in code order: 10100, 37000, 50000.
    for (const QString &how : {u"search"_qs, u"look-up"_qs}) {
        QTest::addRow("%s, middle", qPrintable(how)) << how << u"37000"_qs << QList<bool>{true, true, true, true};
        QTest::addRow("%s, first", qPrintable(how)) << how << u"10100"_qs << QList<bool>{false, false, true, true};
        QTest::addRow("%s, last", qPrintable(how)) << how << u"50000"_qs << QList<bool>{true, true, false, false};
        QTest::addRow("%s, none", qPrintable(how)) << how << u"99999"_qs << QList<bool>{true, true, true, true};
    }
}

void TestZipCodeWindow::searchAndLookUpRefreshTheCommands()
{
    QFETCH(QString, how);
    QFETCH(QString, code);
    QFETCH(QList<bool>, navigation);
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    w->tbrNext(); // on 37000; a failed search or look-up comes back here
    if (how == u"search") {
        testsupport::search(w, code);
    } else {
        testsupport::clickField(w, 0);
        testsupport::typeOver(code);
        testsupport::pressKey(Qt::Key_Return);
    }
    QCOMPARE(field(w, 0), code == u"99999" ? u"37000"_qs : code);
    QCOMPARE(fx.buttons().mid(0, 4), navigation);
}

// A search that lands where the window already stands (the first record,
// its First and Previous off) changes no command on the way, and a field the
// user did not touch is not loaded again with the same value; one typed in is.
void TestZipCodeWindow::aMoveRedrawsOnlyWhatChanged()
{
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    w->tbrFirst();
    QCOMPARE(fx.buttons().mid(0, 4), (QList<bool>{false, false, true, true}));
    QSignalSpy firstChanged(fx.action(u"tbrFirst"_qs), &QAction::changed);
    auto *city = qobject_cast<QLineEdit *>(w->recordForm()->txtFieldWidget(1));
    QVERIFY(city);
    QSignalSpy cityLoaded(city, &QLineEdit::cursorPositionChanged);
    testsupport::search(w, u"10100"_qs);
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(fx.buttons().mid(0, 4), (QList<bool>{false, false, true, true}));
    QCOMPARE(firstChanged.size(), 0);
    QCOMPARE(cityLoaded.size(), 0);
    QCOMPARE(city->cursorPosition(), 0);

    // Typed in during a correction, then put back as it was: Restore shows
    // the record again and loads the field afresh.
    const QString shown = city->text();
    w->tbrCorrect();
    testsupport::clickField(w, 1);
    QTest::keyClick(city, Qt::Key_End);
    QTest::keyClick(city, Qt::Key_Backspace);
    QTest::keyClick(city, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(city, Qt::Key_Home);
    QCOMPARE(city->text(), shown);
    QVERIFY(city->isUndoAvailable() || city->isRedoAvailable());
    w->tbrRestore();
    QCOMPARE(city->text(), shown);
    QVERIFY(!city->isUndoAvailable() && !city->isRedoAvailable());
    QCOMPARE(city->cursorPosition(), 0);
}

void TestZipCodeWindow::positionIsShown()
{
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QLabel *position = w->recordForm()->positionLabel();
    QTRY_COMPARE(position->text(), u"en 1 of 3"_qs);
    w->tbrLast();
    QCOMPARE(position->text(), u"en 3 of 3"_qs);
    QCOMPARE(position->accessibleName(), u"en 3 of 3"_qs);
    // Enter in the search box searches.
    testsupport::clickField(w, 1);
    QTest::mouseClick(w->recordForm()->Text1(), Qt::LeftButton);
    testsupport::typeOver(u"10100"_qs);
    testsupport::pressKey(Qt::Key_Return);
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(position->text(), u"en 1 of 3"_qs);
    w->tbrAddnew();
    QCOMPARE(position->text(), u"en-TZ009"_qs);
    w->tbrRestore();
    // The other language's table is empty here.
    fx.frame->findChild<QAction *>(u"mnuFileLanguageOther"_qs)->trigger();
    QTRY_COMPARE(position->text(), u"th-TZ010"_qs);
}

void TestZipCodeWindow::windowMenuFollowsTheLanguage()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub && sub->systemMenu());
    auto items = [sub] {
        QStringList texts;
        for (const QAction *item : sub->systemMenu()->actions()) {
            if (!item->isSeparator())
                texts << item->text();
        }
        return texts;
    };
    const QStringList english = items();
    QVERIFY(english.contains(u"&Restore"_qs));
    QVERIFY(english.contains(u"&Close"_qs));

    fx.frame->findChild<QAction *>(u"mnuFileLanguageOther"_qs)->trigger();
    const QStringList thai = items();
    QCOMPARE(thai.size(), english.size());
    QVERIFY2(thai.contains(u"คืนขนาดเดิม (&R)"_qs), qPrintable(thai.join(u'|')));
    QVERIFY2(thai.contains(u"ปิด (&C)"_qs), qPrintable(thai.join(u'|')));
    QVERIFY2(thai.contains(u"ย้าย (&M)"_qs), qPrintable(thai.join(u'|')));

    fx.frame->findChild<QAction *>(u"mnuFileLanguageEnglish"_qs)->trigger();
    QCOMPARE(items(), english);
}

QTEST_MAIN(TestZipCodeWindow)
#include "tst_zipcodewindow.moc"
