// The postal-code window for daily use: one font for every control, nothing
// cut at any size of it up to 20 points, in either language, at its smallest
// and maximized, where maximized it fits the frame's area (the finder beside
// the tabs when above them is too tall); the finder's list growing with the
// window; and every control reached by the keyboard.
#include "ZipFixture.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/StateTree.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

namespace {

// The shipped rows of data/`file`.
QList<ZipRow> shippedRows(const char *file)
{
    QFile source(QStringLiteral(VELMORA_SOURCE_DIR "/data/") + QLatin1String(file));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", file);
    QTextStream in(&source);
    in.readLine();
    QList<ZipRow> rows;
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(u'\t');
        if (cells.size() < 5)
            continue;
        auto cell = [&cells](int i) { return cells[i].isEmpty() ? QVariant() : QVariant(cells[i]); };
        rows.append({cell(0), cell(1), cell(2), cell(3), cell(4)});
    }
    return rows;
}

// Every name the shipped places have (sub-districts, districts, provinces,
// post offices), in both languages.
QStringList shippedNames()
{
    QStringList names;
    for (const char *file : {"zipcode_th.tsv", "zipcode_en.tsv"}) {
        for (const ZipRow &row : shippedRows(file)) {
            names << row.city.toString() << row.state.toString() << row.postoffice.toString();
            names += row.note.toString().split(u", "_qs);
        }
    }
    names.removeDuplicates();
    return names;
}

// What a one-line field needs to show `text` whole: the text and the
// field's own margins (its size hint less the seventeen x's it is made of).
int neededWidth(const QLineEdit *field, const QString &text)
{
    const QFontMetrics metrics(field->font());
    const int margins = field->sizeHint().width() - 17 * metrics.horizontalAdvance(u'x');
    return metrics.horizontalAdvance(text) + margins;
}

// The widest of `names` in `field`'s font.
QString widest(const QLineEdit *field, const QStringList &names)
{
    const QFontMetrics metrics(field->font());
    QString best;
    for (const QString &name : names) {
        if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(best))
            best = name;
    }
    return best;
}

// What the window manager's title bar takes of a maximized frame's height.
constexpr int kTitleBar = 30;

QMdiSubWindow *subWindow(FrmZipCode *w)
{
    return qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

// The controls of the window a user reads, types into or clicks, on either tab.
QList<QWidget *> controls(FrmZipCode *w)
{
    PlaceFinder *f = w->placeFinder();
    QList<QWidget *> list{f->findBox(), f->checkButton(), f->copyButton(), f->copyOtherButton(), f->placeList(),
                          f->statusLabel(), w->SSTab1()->tabBar(), w->stateTree()->tvwDB(), w->stateTree()->lvwDB(),
                          w->stateTree()->lvwDB()->header(), f->placeList()->header()};
    for (QLabel *caption : f->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (!list.contains(caption))
            list << caption;
    return list + formControls(w->recordForm());
}

// The rows of places the finder's list shows whole.
int placeRowsShown(PlaceFinder *finder)
{
    QTreeView *list = finder->placeList();
    const int row = list->model()->rowCount() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    return list->viewport()->height() / row;
}

// Nothing of the window shown is cut at this size: every control whole in
// its place, the finder above the tabs, the lists and the Note with rows to
// show, the fields wide enough for their texts.
void checkNothingCut(FrmZipCode *w, double points, const QString &when, const QStringList &names)
{
    const auto where = [&when](const QWidget *c) {
        return when + u": "_qs + c->objectName() + u" "_qs + QString::fromLatin1(c->metaObject()->className());
    };
    for (int tab : {0, 1}) {
        w->SSTab1()->setCurrentIndex(tab);
        for (QWidget *c : controls(w)) {
            if (!c->isVisibleTo(w))
                continue;
            QVERIFY2(qFuzzyCompare(c->font().pointSizeF(), points), qPrintable(where(c)));
            QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), qPrintable(where(c)));
            // A list and the Note scroll: their rows are counted below.
            if (qobject_cast<QAbstractScrollArea *>(c) && !qobject_cast<QHeaderView *>(c))
                continue;
            // A wrapping label needs the height of its lines at its width.
            const int height = c->hasHeightForWidth() ? c->heightForWidth(c->width()) : c->sizeHint().height();
            QVERIFY2(c->height() >= height, qPrintable(u"%1: %2 < %3"_qs.arg(where(c)).arg(c->height()).arg(height)));
            // Captions and buttons whole; the status line has its text as a tooltip.
            if (!qobject_cast<QLineEdit *>(c) && c != w->placeFinder()->statusLabel() && !qobject_cast<QHeaderView *>(c))
                QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(where(c)));
            if (auto *field = qobject_cast<QLineEdit *>(c))
                QVERIFY2(field->width() >= neededWidth(field, field->text()), qPrintable(where(c)));
        }
    }
    // The finder above the tabs, or on their right with its list as tall as they are.
    const QRect finder = w->placeFinder()->geometry();
    const QRect tabs = w->SSTab1()->geometry();
    if (w->arrangement() == FrmZipCode::Arrangement::Stacked) {
        QVERIFY2(finder.bottom() < tabs.top(), qPrintable(when));
    } else {
        QVERIFY2(finder.left() > tabs.right() && tabs.height() == w->height(), qPrintable(when));
        QVERIFY2(w->placeFinder()->placeList()->geometry().bottom() == finder.height() - 1, qPrintable(when));
    }
    QVERIFY2(w->rect().contains(tabs) && w->rect().contains(finder), qPrintable(when));
    // The city, state and post-office boxes show the widest shipped name.
    for (int i = 1; i < 4; ++i) {
        QLineEdit *field = w->recordForm()->lineField(i);
        QVERIFY2(field->width() >= neededWidth(field, widest(field, names)), qPrintable(when + widest(field, names)));
    }
    QVERIFY2(placeRowsShown(w->placeFinder()) >= 3, qPrintable(when));
    QPlainTextEdit *note = w->recordForm()->noteField();
    QVERIFY2(note->viewport()->height() >= 3 * QFontMetrics(note->font()).lineSpacing(), qPrintable(when));
}

// File > Fonts, the dialog answering `points` of the shipped face.
void chooseFont(ZipFixture &fx, double points)
{
    QFont chosen(u"Loma"_qs);
    chosen.setPointSizeF(points);
    fx.platform.fontChoices.enqueue(chosen);
    fx.frame->findChild<QAction *>(u"mnuDefaultFonts"_qs)->trigger();
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void nothingCutAtAnySize_data();
    void nothingCutAtAnySize();
    void placeListTakesItsShare();
    void checkDialogTakesTheFont();
    void tabKeysSwitchTabs();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
};

void TestWindowFit::nothingCutAtAnySize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("language");
    for (const QSize screen : {QSize(1600, 1000), QSize(1280, 800)})
        for (const char *language : {"E", "O"})
            for (const double points : {10.0, 16.0, 20.0})
                QTest::addRow("%dx%d, %s, %g points", screen.width(), screen.height(), language, points)
                    << screen << points << QString::fromLatin1(language);
}

void TestWindowFit::nothingCutAtAnySize()
{
    QFETCH(QSize, screen);
    QFETCH(double, points);
    QFETCH(QString, language);
    static const QList<ZipRow> thai = shippedRows("zipcode_th.tsv");
    static const QList<ZipRow> english = shippedRows("zipcode_en.tsv");
    static const QStringList names = shippedNames();
    ZipFixture fx(thai, english, language, u"Loma"_qs, 10, shippedLabels());
    storeFramePlacement();
    FrmZipCode *w = fx.open();
    QVERIFY(QTest::qWaitFor([w] { return w->placeFinder()->index().isReady(); }, 30000));
    chooseFont(fx, points);
    QMdiSubWindow *sub = subWindow(w);
    sub->resize(sub->minimumSizeHint());
    // A province's places in the finder; a province's rows in the Browse list.
    QTest::mouseClick(w->placeFinder()->findBox(), Qt::LeftButton);
    typeKeys(language == u"E" ? u"Chiang Mai"_qs : u"เชียงใหม่"_qs);
    QVERIFY(w->placeFinder()->placeList()->model()->rowCount() > 12);
    w->SSTab1()->setCurrentIndex(0);
    QTreeWidgetItem *state = w->stateTree()->root()->child(0);
    w->stateTree()->tvwDB_NodeClick(state);
    QVERIFY(w->stateTree()->lvwDB()->model()->rowCount() > 0);

    checkNothingCut(w, points, u"smallest"_qs, names);
    if (QTest::currentTestFailed())
        return;
    // The Browse list shows its districts whole ("Mueang Amnat Charoen").
    QTreeView *list = w->stateTree()->lvwDB();
    const QFontMetrics listMetrics(list->font());
    const int cellMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QString district = list->model()->index(row, 0).data().toString();
        QVERIFY2(list->header()->sectionSize(0) >= listMetrics.horizontalAdvance(district) + cellMargins,
                 qPrintable(u"%1 in a column of %2 px"_qs.arg(district).arg(list->header()->sectionSize(0))));
    }
    // Maximized in the frame maximized on the screen (less the window
    // manager's title bar): it fits the frame's area, no scrollbar needed.
    fx.frame->resize(screen - QSize(0, kTitleBar));
    sub->showMaximized();
    QTRY_VERIFY(sub->isMaximized());
    QMdiArea *area = sub->mdiArea();
    const QSize room = area->contentsRect().size();
    const auto sizes = u"window %1x%2, area %3x%4, %5"_qs.arg(sub->width()).arg(sub->height())
                           .arg(room.width()).arg(room.height())
                           .arg(w->arrangement() == FrmZipCode::Arrangement::Stacked ? u"stacked"_qs : u"beside"_qs);
    QTRY_VERIFY2(sub->size() == room && area->viewport()->size() == room, qPrintable(sizes));
    QVERIFY2(sub->minimumSizeHint().height() <= room.height() && sub->minimumSizeHint().width() <= room.width(),
             qPrintable(sizes));
    // Beside the tabs only where above them the finder would not fit.
    const bool stackedFits = w->neededSize(FrmZipCode::Arrangement::Stacked).height() <= room.height();
    QCOMPARE(w->arrangement() == FrmZipCode::Arrangement::Beside, !stackedFits);
    checkNothingCut(w, points, u"maximized, "_qs + sizes, names);
    if (QTest::currentTestFailed())
        return;
    if (screen.width() == 1600 && points == 10)
        QVERIFY2(placeRowsShown(w->placeFinder()) >= 12, qPrintable(QString::number(placeRowsShown(w->placeFinder()))));
    sub->showNormal();
    checkNothingCut(w, points, u"un-maximized"_qs, names);
}

void TestWindowFit::placeListTakesItsShare()
{
    // Room beyond the window's needs: two thirds to the finder's list, in
    // whole rows, the rest to the tabs, where the Note takes it.
    ZipFixture fx({}, editRows());
    storeFramePlacement();
    FrmZipCode *w = fx.open();
    QVERIFY(QTest::qWaitFor([w] { return w->placeFinder()->index().isReady(); }, 30000));
    QTest::mouseClick(w->placeFinder()->findBox(), Qt::LeftButton);
    typeKeys(u"a"_qs);
    PlaceFinder *finder = w->placeFinder();
    const int row = finder->placeList()->sizeHintForRow(0);
    auto resizeBy = [w](int more) {
        QMdiSubWindow *sub = subWindow(w);
        sub->resize(sub->size() - w->size() + w->neededSize() + QSize(0, more));
        QCOMPARE(w->size(), w->neededSize() + QSize(0, more));
    };
    // At the smallest, a list of three places at least.
    resizeBy(1);
    resizeBy(0);
    const int finderHeight = finder->height();
    const int noteHeight = w->recordForm()->noteField()->height();
    const int rows = placeRowsShown(finder);
    QVERIFY(rows >= 3);

    for (const int more : {row - 1, 2 * row, 3 * row / 2, 300, 301}) {
        resizeBy(more);
        const int toList = more * 2 / 3 / row * row;
        QCOMPARE(finder->height(), finderHeight + toList);
        QCOMPARE(w->recordForm()->noteField()->height(), noteHeight + more - toList);
        QCOMPARE(placeRowsShown(finder), rows + more * 2 / 3 / row);
    }
}

void TestWindowFit::checkDialogTakesTheFont()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    chooseFont(fx, 18);
    QFont seen;
    QSize size, hint, screen;
    QTimer::singleShot(0, this, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = dialog->font();
            size = dialog->size();
            hint = dialog->sizeHint();
            screen = dialog->screen()->availableGeometry().size();
            dialog->reject();
        }
    });
    QTest::mouseClick(w->placeFinder()->checkButton(), Qt::LeftButton);
    QCOMPARE(seen.pointSizeF(), 18.0);
    QCOMPARE(seen.family(), u"Loma"_qs);
    // As big as the font asks, within the screen.
    QVERIFY(size.width() <= screen.width() && size.height() <= screen.height());
    QVERIFY(size.width() >= std::min(hint.width(), screen.width() - 48));
    QVERIFY(size.height() >= std::min(hint.height(), screen.height() - 48));
}

void TestWindowFit::tabKeysSwitchTabs()
{
    // From the finder's list, keys as a user presses them: the next tab,
    // the previous, both ways round; Esc back to the finder's box.
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QTreeView *list = w->placeFinder()->placeList();
    list->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } presses[] = {{Qt::Key_Tab, Qt::ControlModifier, 0},         {Qt::Key_Tab, Qt::ControlModifier, 1},
                   {Qt::Key_PageDown, Qt::ControlModifier, 0},    {Qt::Key_PageUp, Qt::ControlModifier, 1},
                   {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0}, {Qt::Key_PageUp, Qt::ControlModifier, 1}};
    for (const auto &press : presses) {
        pressKey(press.key, press.modifiers);
        QCOMPARE(w->SSTab1()->currentIndex(), press.tab);
        QCOMPARE(QApplication::focusWidget(), list);
    }
    pressKey(Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), w->placeFinder()->findBox());
}

void TestWindowFit::tabReachesEveryControl_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("beside");
    for (const bool beside : {false, true}) {
        const char *where = beside ? ", finder beside" : "";
        QTest::addRow("Browse, Tab%s", where) << 0 << false << beside;
        QTest::addRow("Browse, Shift+Tab%s", where) << 0 << true << beside;
        QTest::addRow("Record, Tab%s", where) << 1 << false << beside;
        QTest::addRow("Record, Shift+Tab%s", where) << 1 << true << beside;
    }
}

void TestWindowFit::tabReachesEveryControl()
{
    QFETCH(int, tab);
    QFETCH(bool, backwards);
    QFETCH(bool, beside);
    ZipFixture fx({}, editRows(), u"E"_qs, u"Loma"_qs, 10, shippedLabels());
    storeFramePlacement();
    FrmZipCode *w = fx.open();
    QVERIFY(QTest::qWaitFor([w] { return w->placeFinder()->index().isReady(); }, 30000));
    if (beside) {
        // 20 points, maximized in a frame of 1280 x 800: the finder beside the tabs.
        chooseFont(fx, 20);
        fx.frame->resize(QSize(1280, 800 - kTitleBar));
        subWindow(w)->showMaximized();
        QTRY_COMPARE(w->arrangement(), FrmZipCode::Arrangement::Beside);
    }
    PlaceFinder *f = w->placeFinder();
    // A place chosen, so the copies can be used.
    QTest::mouseClick(f->findBox(), Qt::LeftButton);
    typeKeys(u"Tak"_qs);
    QVERIFY(f->copyButton()->isEnabled());
    w->SSTab1()->setCurrentIndex(tab);

    // From the finder's box round the window and back to it: the finder, the
    // tab row, then the page shown, top down.
    QList<QWidget *> expected{f->findBox(), f->checkButton(), f->copyButton(), f->copyOtherButton(),
                              f->placeList(), w->SSTab1()};
    if (tab == 0) {
        expected << w->stateTree()->tvwDB() << w->stateTree()->lvwDB();
    } else {
        // The order options are one stop, as a group of options is (the
        // arrow keys choose among them): the first Tab reaches going its way.
        const QList<QWidget *> form = w->recordForm()->tabOrder();
        for (QWidget *control : form) {
            if (!qobject_cast<QRadioButton *>(control))
                expected << control;
        }
        expected << w->recordForm()->Option1(backwards ? 0 : 2);
    }
    if (backwards)
        std::reverse(expected.begin() + 1, expected.end());
    QList<QWidget *> reached{QApplication::focusWidget()};
    for (int i = 0; i < expected.size(); ++i) {
        pressKey(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *focus = QApplication::focusWidget();
        // The tab row stands for the tab widget it belongs to.
        reached << (focus == w->SSTab1()->tabBar() ? w->SSTab1() : focus);
    }
    expected << f->findBox();
    QCOMPARE(reached, expected);
    // Every control reached has a name for assistive technology.
    for (QWidget *control : reached) {
        if (control != f->checkButton() && control != f->copyButton() && control != f->copyOtherButton()
            && control != w->recordForm()->Command1() && !qobject_cast<QRadioButton *>(control))
            QVERIFY2(!control->accessibleName().trimmed().isEmpty(), qPrintable(control->objectName()));
        else
            QVERIFY2(!static_cast<QAbstractButton *>(control)->text().isEmpty(), qPrintable(control->objectName()));
    }
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
