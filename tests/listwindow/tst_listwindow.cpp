// The window of a list of addresses driven by keys as a user would: open a
// list, tick the address's column, check, show only the rows that need a
// look, choose a place, edit a row and check it again, save, and the saved
// file read back; pasting cells, copying the table, files that are no list,
// Cancel in the middle of a long check, the window in Thai.
#include "addresslist/CsvReader.h"
#include "addresslist/ListFixture.h"
#include "engine/Database.h"
#include "listwindow/AddressListWindow.h"
#include "listwindow/ListTableModel.h"
#include "places/PlacesFixture.h"
#include "platform/ProgramState.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using State = addresslist::CheckedList::State;
using Filter = ListTableModel::Filter;

namespace {

QString shipped(const QString &key, bool english)
{
    return shippedWord(key, english);
}

QStringList rowsOf(const QByteArray &written)
{
    QStringList rows;
    for (const addresslist::CsvRecord &r : addresslist::CsvReader::readAll(QString::fromUtf8(written.mid(3)), u','))
        rows << r.cells.join(u'|');
    return rows;
}

} // namespace

class TestListWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openPickCheckFilterChooseEditSave();
    void pasteAndCopy();
    void filesThatAreNoList();
    void cancelALongCheck();
    void askedBeforeWhatWasCheckedIsPutAway();
    void inThai();

private:
    std::unique_ptr<AddressListWindow> window(bool english = true);
    QString listFile(const QString &name, const QByteArray &bytes);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    State stateAt(AddressListWindow &w, int shownRow);

    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TempSettings> m_settings;
};

void TestListWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_database = makeDatabase(m_dir.filePath(QStringLiteral("shipped.mdb")), shippedRows(false), shippedRows(true));
}

void TestListWindow::init()
{
    resetProgramState();
    m_platform = std::make_unique<ScriptedPlatform>();
    m_settings = std::make_unique<TempSettings>();
}

void TestListWindow::cleanup()
{
    m_platform.reset();
    m_settings.reset();
    resetProgramState();
}

std::unique_ptr<AddressListWindow> TestListWindow::window(bool english)
{
    AddressListWindow::Services services;
    services.word = [english](const QString &key) { return shipped(key, english); };
    services.font = [] { return QFont(QStringLiteral("Loma"), 10); };
    const QString path = m_database;
    services.openDatabase = [path] { return engine::Database::open(path, password()); };
    auto w = std::make_unique<AddressListWindow>(services);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::setActiveWindow(w.get());
    w->activateWindow();
    return w;
}

QString TestListWindow::listFile(const QString &name, const QByteArray &bytes)
{
    return writeFile(m_dir.filePath(name), bytes);
}

// A key pressed where the focus is, as the user presses it.
void TestListWindow::key(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

State TestListWindow::stateAt(AddressListWindow &w, int shownRow)
{
    return State(w.model()->index(shownRow, 0).data(ListTableModel::kStateRole).toInt());
}

void TestListWindow::openPickCheckFilterChooseEditSave()
{
    const QString a = QString::fromUtf8(kAgrees), c = QString::fromUtf8(kCorrected), h = QString::fromUtf8(kChoose);
    const QString path = listFile(QStringLiteral("customers.csv"),
                                  ("name,phone,address\r\nSomchai,0812345678,\"" + a + "\"\r\nMalee,0899999999," + c
                                   + "\r\nLek,,\"" + h + "\"\r\nJohn,,hello world\r\nBroken,,\"no end\r\n")
                                      .toUtf8());
    auto w = window();

    // Open (Ctrl+O): the file dialog gives the list.
    m_platform->fileChoices.enqueue(path);
    key(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(w->waitForJob(10000));
    QCOMPARE(w->list().rowCount(), 5);
    QCOMPARE(w->model()->rowCount(), 5);
    // Every column's header reads whole.
    const QHeaderView *header = w->table()->horizontalHeader();
    for (int col = 0; col < w->model()->columnCount(); ++col) {
        const QString title = w->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        QVERIFY2(header->sectionSize(col) >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
    }
    // The address's column is guessed from its name; the focus is on the columns.
    QListWidget *columns = w->columnList();
    QCOMPARE(QApplication::focusWidget(), columns);
    QCOMPARE(columns->item(2)->checkState(), Qt::Checked);
    QCOMPARE(columns->item(0)->checkState(), Qt::Unchecked);

    // Untick it with Space: Check says a column must be ticked first.
    QCOMPARE(columns->currentRow(), 2);
    key(Qt::Key_Space);
    QCOMPARE(columns->item(2)->checkState(), Qt::Unchecked);
    key(Qt::Key_F5);
    QCOMPARE(m_platform->prompts().value(0), shipped(QStringLiteral("CL057"), true));
    QCOMPARE(QApplication::focusWidget(), columns);
    // Tick it again, the user's way: Up to the first, Down twice, Space.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    QCOMPARE(columns->item(2)->checkState(), Qt::Checked);

    // Check (F5): every row gets its verdict, the broken line says why.
    key(Qt::Key_F5);
    QVERIFY(w->waitForJob(30000));
    const QList<State> states{State::Agrees, State::Corrected, State::Choose, State::Unknown, State::Unreadable};
    for (int i = 0; i < states.size(); ++i)
        QCOMPARE(stateAt(*w, i), states.at(i));
    QCOMPARE(w->model()->index(1, 1).data().toString(), QStringLiteral("Corrected"));
    QVERIFY(w->model()->index(1, 1).data(Qt::BackgroundRole).isValid());
    QCOMPARE(w->model()->index(1, w->model()->writtenColumn()).data().toString(),
             QStringLiteral("ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๒๐๐"));
    QCOMPARE(w->countsLabel()->text(),
             QStringLiteral("5 rows: 1 agree, 1 corrected, 1 to choose, 1 unknown, 1 unreadable, 0 not checked"));
    QCOMPARE(w->progressBar()->value(), w->progressBar()->maximum());

    // Show only the rows that need a look (Alt+W to the filter, Down once).
    key(Qt::Key_W, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), w->filterBox());
    key(Qt::Key_Down);
    QCOMPARE(ListTableModel::Filter(w->filterBox()->currentData().toInt()), Filter::NeedsLook);
    QCOMPARE(w->model()->rowCount(), 4);

    // Choose: Tab to the table, Down to the row of several places, Enter to
    // its places, Down to the second, Enter uses it.
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->table());
    w->table()->setCurrentIndex(w->model()->index(0, 0));
    key(Qt::Key_Down);
    QCOMPARE(stateAt(*w, w->table()->currentIndex().row()), State::Choose);
    QVERIFY(w->fitList()->isVisible());
    QCOMPARE(w->fitList()->count(), 2);
    key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->fitList());
    w->fitList()->setCurrentRow(0);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QCOMPARE(w->list().row(2).chosen, qint8(1));
    QCOMPARE(w->list().written(2), QStringLiteral("ต.หนองปรือ อ.พนัสนิคม จ.ชลบุรี 20140"));
    // A row chosen needs no more look: the next row is current in its place.
    QCOMPARE(w->model()->rowCount(), 3);
    QCOMPARE(w->model()->listRow(w->table()->currentIndex().row()), 3);

    // Edit the unknown row: Enter to its address, type, Ctrl+Enter checks it again.
    QCOMPARE(QApplication::focusWidget(), w->table());
    key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->rowAddress());
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->rowAddress(), QStringLiteral("99 Lumphini, Pathum Wan, Bangkok 10330"));
    key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w->list().row(3).state, State::Agrees);
    QCOMPARE(w->model()->rowCount(), 2); // the corrected and the broken rows still want a look

    // Save (Ctrl+S) and read the file back.
    const QString saved = m_dir.filePath(QStringLiteral("customers-checked.csv"));
    m_platform->fileChoices.enqueue(saved);
    key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(w->waitForJob(10000));
    const QByteArray bytes = fileContents(saved);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(rowsOf(bytes),
             QStringList({"name|phone|address|verdict|address|postal_code|sub_district|district|province",
                          "Somchai|0812345678|" + a + "|agrees|" + a + "|50200|Suthep|Mueang Chiang Mai|Chiang Mai",
                          "Malee|0899999999|" + c + "|corrected|ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๒๐๐|50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่",
                          "Lek||" + h + "|choose|ต.หนองปรือ อ.พนัสนิคม จ.ชลบุรี 20140|20140|หนองปรือ|พนัสนิคม|ชลบุรี",
                          "John||hello world|agrees|99 Lumphini, Pathum Wan, Bangkok 10330|10330|Lumphini|Pathum Wan|Bangkok",
                          "Broken,,\"no end||||||||"}));
    QVERIFY(w->statusLabel()->text().contains(QStringLiteral("Saved 5 rows")));
    // Saved: closing asks nothing.
    const int asked = int(m_platform->messages.size());
    QVERIFY(w->close());
    QCOMPARE(int(m_platform->messages.size()), asked);
}

void TestListWindow::pasteAndCopy()
{
    auto w = window();
    QGuiApplication::clipboard()->setText(QStringLiteral("ชื่อ\tที่อยู่\nสมชาย\t") + QString::fromUtf8(kThaiAgrees)
                                          + QStringLiteral("\nมาลี\t") + QString::fromUtf8(kCorrected) + u'\n');
    w->table()->setFocus();
    key(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(w->waitForJob(10000));
    QCOMPARE(w->list().rowCount(), 2);
    QCOMPARE(w->list().format().separator, u'\t');
    w->check();
    QVERIFY(w->waitForJob(30000));
    QCOMPARE(w->list().row(0).state, State::Agrees);

    // Ctrl+Shift+C: every row as tab-separated cells, with what was found.
    QGuiApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("ชื่อ\tที่อยู่\tverdict\taddress\tpostal_code\tsub_district\tdistrict\tprovince"));
    QCOMPARE(lines.at(2).split(u'\t').mid(2, 3),
             QStringList({"corrected", "ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๒๐๐", "50200"}));
    // Ctrl+C in the table: the rows selected.
    w->table()->setFocus();
    w->table()->selectionModel()->select(w->model()->index(1, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts).size(), 2);

}

void TestListWindow::filesThatAreNoList()
{
    auto w = window();
    QVERIFY(w->openPath(listFile(QStringLiteral("good.csv"), ("address\n" + QString::fromUtf8(kThaiAgrees) + "\n").toUtf8())));
    QVERIFY(w->waitForJob(10000));
    const QStringList files{listFile(QStringLiteral("empty.csv"), {}),
                            listFile(QStringLiteral("sheet.xlsx"), QByteArray("PK\x03\x04\0\0\0\0\0\0", 10)),
                            m_dir.filePath(QStringLiteral("missing.csv"))};
    for (const QString &file : files)
        QVERIFY(!w->openPath(file));
    QCOMPARE(m_platform->prompts().value(0), shipped(QStringLiteral("CL047"), true));
    QCOMPARE(m_platform->prompts().value(1), shipped(QStringLiteral("CL048"), true));
    QVERIFY(m_platform->prompts().value(2).startsWith(QStringLiteral("The list cannot be read: ")));
    // The list that was open stays.
    QCOMPARE(w->list().rowCount(), 1);
    QCOMPARE(w->list().cells(0).value(0), QString::fromUtf8(kThaiAgrees));
}

void TestListWindow::cancelALongCheck()
{
    QByteArray text = "address\n";
    for (int i = 0; i < 60000; ++i)
        text += (i % 2 ? kThaiAgrees : kCorrected) + QByteArray("\n");
    auto w = window();
    QVERIFY(w->openPath(listFile(QStringLiteral("long.csv"), text)));
    QVERIFY(w->waitForJob(30000));
    QCOMPARE(w->list().rowCount(), 60000);
    key(Qt::Key_F5);
    // The window answers while it checks; Esc stops the check.
    QTRY_VERIFY_WITH_TIMEOUT(w->list().counts()[size_t(State::Agrees)] > 0, 30000);
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("listCheck"))->isEnabled());
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("listCancel"))->isEnabled());
    key(Qt::Key_Escape);
    QVERIFY(w->waitForJob(10000));
    const qint64 notChecked = w->list().counts()[size_t(State::NotChecked)];
    QVERIFY2(notChecked > 0, "the check ended before Esc could stop it");
    QVERIFY(w->statusLabel()->text().startsWith(QStringLiteral("The check was cancelled after ")));
    QCOMPARE(w->list().row(59999).state, State::NotChecked);
}

void TestListWindow::askedBeforeWhatWasCheckedIsPutAway()
{
    auto w = window();
    QVERIFY(w->openPath(listFile(QStringLiteral("one.csv"), ("address\n" + QString::fromUtf8(kThaiAgrees) + "\n").toUtf8())));
    QVERIFY(w->waitForJob(10000));
    w->check();
    QVERIFY(w->waitForJob(30000));
    m_platform->answers.enqueue(MsgAnswer::No);
    QVERIFY(!w->close());
    QCOMPARE(m_platform->prompts().value(0), shipped(QStringLiteral("CL063"), true));
    QVERIFY(w->isVisible());
    m_platform->answers.enqueue(MsgAnswer::Yes);
    QVERIFY(w->close());
}

void TestListWindow::inThai()
{
    auto w = window(false);
    QCOMPARE(w->windowTitle(), QStringLiteral("ตรวจสอบรายการที่อยู่"));
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("listCheck"))->text(), QStringLiteral("ตรวจสอบรายการ (&C)"));
    QVERIFY(w->openPath(listFile(QStringLiteral("th.csv"), ("ที่อยู่\n" + QString::fromUtf8(kChoose) + "\n").toUtf8())));
    QVERIFY(w->waitForJob(10000));
    w->check();
    QVERIFY(w->waitForJob(30000));
    QCOMPARE(w->model()->index(0, 1).data().toString(), QStringLiteral("ต้องเลือก"));
    QCOMPARE(w->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("ที่อยู่"));
    w->table()->setCurrentIndex(w->model()->index(0, 0));
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("rowVerdict"))->text().contains(shipped(QStringLiteral("FP051"), false)));
    // Every control that takes the focus has a name a screen reader says.
    for (QWidget *child : w->findChildren<QWidget *>())
        if (child->focusPolicy() != Qt::NoFocus && child->isVisibleTo(w.get()) && !child->inherits("QScrollBar")
            && child->parentWidget() && !child->parentWidget()->inherits("QAbstractScrollArea")
            && !child->inherits("QSplitterHandle") && !child->inherits("QHeaderView"))
            QVERIFY2(!child->accessibleName().trimmed().isEmpty(), qPrintable(child->objectName()));
    m_platform->answers.enqueue(MsgAnswer::Yes);
}

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
