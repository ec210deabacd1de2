// Address labels printed from a checked list into a PDF, the way a user
// prints them: the PDF's pages turned into pictures (pdftoppm) and looked
// at: every label's text inside its label, in line with the sheet, none
// cut, the Thai font embedded; an envelope with the sender's address; the
// dialog's sheets, sizes and the layout kept for next time.
#include "addresslist/ListFixture.h"
#include "engine/Database.h"
#include "listwindow/AddressListWindow.h"
#include "listwindow/LabelDialog.h"
#include "listwindow/LabelLayout.h"
#include "places/PlacesFixture.h"
#include "platform/ProgramState.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

constexpr int kDpi = 100;

QString shipped(const QString &key)
{
    return shippedWord(key);
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

QString runTool(const char *name, const QStringList &arguments)
{
    QProcess p;
    p.start(tool(name), arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pixels darker than paper.
bool ink(QRgb pixel)
{
    return qGray(pixel) < 200;
}

QRect onPage(const QRectF &mm)
{
    const double f = kDpi / 25.4;
    return QRectF(mm.x() * f, mm.y() * f, mm.width() * f, mm.height() * f).toAlignedRect();
}

// The box around the ink inside `area` of `page`; empty without ink.
QRect inkIn(const QImage &page, const QRect &area)
{
    QRect box;
    const QRect inside = area.intersected(page.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (ink(page.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestLabelSheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sheetOfLabels();
    void envelopeWithTheSender();
    void dialog();

private:
    std::unique_ptr<AddressListWindow> checkedList(const QByteArray &list);
    QString pdfToPages(const QString &pdf, const QString &name);

    QTemporaryDir m_dir;
    QString m_database;
    QString m_keep; // VELMORA_KEEP_LABELS: where the PDFs and pictures are kept to look at
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<TempSettings> m_settings;
};

void TestLabelSheet::initTestCase()
{
    if (tool("pdftoppm").isEmpty() || tool("pdffonts").isEmpty())
        QSKIP("pdftoppm and pdffonts (poppler-utils) are not installed: the labels cannot be looked at");
    QVERIFY(m_dir.isValid());
    m_database = makeDatabase(m_dir.filePath(QStringLiteral("shipped.mdb")), shippedRows(false), shippedRows(true));
    m_keep = qEnvironmentVariable("VELMORA_KEEP_LABELS");
    if (!m_keep.isEmpty())
        QDir().mkpath(m_keep);
}

void TestLabelSheet::init()
{
    resetProgramState();
    m_platform = std::make_unique<ScriptedPlatform>();
    m_settings = std::make_unique<TempSettings>();
}

void TestLabelSheet::cleanup()
{
    m_platform.reset();
    m_settings.reset();
    resetProgramState();
}

std::unique_ptr<AddressListWindow> TestLabelSheet::checkedList(const QByteArray &list)
{
    AddressListWindow::Services services;
    services.word = shipped;
    services.font = [] { return QFont(QStringLiteral("Loma"), 10); };
    const QString path = m_database;
    services.openDatabase = [path] { return engine::Database::open(path, password()); };
    auto w = std::make_unique<AddressListWindow>(services);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    const QString file = writeFile(m_dir.filePath(QStringLiteral("list.csv")), list);
    if (!w->openPath(file) || !w->waitForJob(10000))
        return nullptr;
    w->check();
    if (!w->waitForJob(30000))
        return nullptr;
    return w;
}

// The pages of `pdf` as pictures at kDpi; their common name.
QString TestLabelSheet::pdfToPages(const QString &pdf, const QString &name)
{
    const QString folder = m_keep.isEmpty() ? m_dir.path() : m_keep;
    const QString stem = QDir(folder).filePath(name);
    runTool("pdftoppm", {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"), pdf, stem});
    if (!m_keep.isEmpty())
        QFile::copy(pdf, stem + QStringLiteral(".pdf"));
    return stem;
}

void TestLabelSheet::sheetOfLabels()
{
    // 23 rows that print (a name and its address as it should be written),
    // one of them with an address longer than a label holds at the usual
    // sizes, and two that do not print (unknown, several places).
    QByteArray list = "ชื่อผู้รับ,ที่อยู่\n";
    const QStringList names{"นางสาวมาลี ศรีสุข", "Mr. Somchai Jaidee", "คุณวิชัย ปั้นเหน่ง", "นายสมชาย ใจดี"};
    for (int i = 0; i < 22; ++i) {
        const char *address = i % 3 == 0 ? kThaiAgrees : i % 3 == 1 ? kCorrected : kAgrees;
        list += names.at(i % names.size()).toUtf8() + ",\"" + QByteArray(address) + "\"\n";
    }
    list += "บริษัท ทดสอบ จำกัด,\"บริษัท ตัวอย่างการพิมพ์ฉลากที่มีชื่อยาวมากเป็นพิเศษ จำกัด (มหาชน)\nอาคารศูนย์การค้าเชียงใหม่ ชั้น 12 "
            "ห้อง 1204-1206\n99/1 หมู่ 5 ซอยห้วยแก้ว 3 ถนนห้วยแก้ว\nตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200\n"
            "โทร 053-123-456 ต่อ 789 หรือ 081-234-5678\"\n";
    list += "Nobody,hello world\nLek,\"" + QByteArray(kChoose) + "\"\n";
    auto w = checkedList(list);
    QVERIFY(w);
    QCOMPARE(w->list().rowCount(), 25);

    LabelDialog::Choice choice;
    choice.layout = LabelLayout::preset(LabelLayout::Preset::A4By3x7);
    choice.nameColumn = 0;
    const QString pdf = m_dir.filePath(QStringLiteral("labels.pdf"));
    QVERIFY(w->printLabelsTo(choice, pdf));
    QCOMPARE(w->statusLabel()->text(), QStringLiteral("Printed 23 labels on 2 pages."));

    // The Thai font is in the file.
    const QStringList fonts = runTool("pdffonts", {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    bool thai = false;
    for (const QString &font : fonts) {
        QVERIFY2(font.contains(QStringLiteral(" yes ")), qPrintable(font)); // emb
        thai = thai || font.contains(QStringLiteral("Loma"));
    }
    QVERIFY2(thai, qPrintable(fonts.join(u'\n')));

    const QString stem = pdfToPages(pdf, QStringLiteral("sheet"));
    const QImage first(stem + QStringLiteral("-1.png")), second(stem + QStringLiteral("-2.png"));
    QVERIFY(!first.isNull() && !second.isNull());
    QVERIFY(!QFile::exists(stem + QStringLiteral("-3.png")));
    QCOMPARE(first.size(), onPage(QRectF(0, 0, 210, 297)).size());

    const LabelLayout &l = choice.layout;
    auto check = [&](const QImage &page, int labels) {
        QRect allInk = inkIn(page, page.rect());
        QRect labelled;
        for (int i = 0; i < l.perPage(); ++i) {
            const QRectF inner = l.label(i).adjusted(l.padding, l.padding, -l.padding, -l.padding);
            const QRect box = inkIn(page, onPage(l.label(i)));
            if (i >= labels) {
                QVERIFY2(box.isEmpty(), qPrintable(QStringLiteral("label %1 should be blank").arg(i)));
                continue;
            }
            QVERIFY2(!box.isEmpty(), qPrintable(QStringLiteral("label %1 is blank").arg(i)));
            // Inside its label, clear of the edges, starting at the label's top left.
            const QRect clear = onPage(inner).adjusted(-1, -1, 1, 1);
            QVERIFY2(clear.contains(box), qPrintable(QStringLiteral("label %1: ink %2,%3 %4x%5 outside %6,%7 %8x%9")
                                                          .arg(i).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                                          .arg(clear.x()).arg(clear.y()).arg(clear.width()).arg(clear.height())));
            QVERIFY2(box.left() - clear.left() <= 4 && box.top() - clear.top() <= 12,
                     qPrintable(QStringLiteral("label %1 starts %2, %3 px from its corner")
                                    .arg(i).arg(box.left() - clear.left()).arg(box.top() - clear.top())));
            labelled |= box;
        }
        // No ink anywhere but in the labels.
        QCOMPARE(allInk, labelled);
    };
    check(first, 21);
    check(second, 2);
    // The long address took its label's whole height, and no more.
    const QRect longOne = inkIn(second, onPage(l.label(1)));
    QVERIFY2(longOne.height() > onPage(l.label(1)).height() / 2, "the long address was not set to fill its label");
}

void TestLabelSheet::envelopeWithTheSender()
{
    auto w = checkedList("name,address\n\"นายสมชาย ใจดี\",\"99/1 ถนนห้วยแก้ว ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200\"\n");
    QVERIFY(w);
    LabelDialog::Choice choice;
    choice.layout = LabelLayout::preset(LabelLayout::Preset::EnvelopeDL);
    choice.nameColumn = 0;
    choice.printSender = true;
    choice.sender = QStringLiteral("ร้านตัวอย่าง\n12 ถนนพระราม 4\nแขวงลุมพินี เขตปทุมวัน กรุงเทพฯ 10330");
    const QString pdf = m_dir.filePath(QStringLiteral("envelope.pdf"));
    QVERIFY(w->printLabelsTo(choice, pdf));
    const QImage page(pdfToPages(pdf, QStringLiteral("envelope")) + QStringLiteral("-1.png"));
    const QString info = runTool("pdfinfo", {pdf});
    QVERIFY2(info.contains(QStringLiteral("624 x 312 pts")), qPrintable(info)); // 220 x 110 mm, across
    QCOMPARE(page.size(), onPage(QRectF(0, 0, 220, 110)).size());
    // The sender at the top left, the recipient to the right and below; nothing else.
    const QRect sender = inkIn(page, onPage(QRectF(0, 0, 110, 50)));
    const QRect recipient = inkIn(page, onPage(QRectF(88, 48, 132, 62)));
    QVERIFY(!sender.isEmpty() && !recipient.isEmpty());
    QVERIFY(sender.top() < onPage(QRectF(0, 20, 1, 1)).top() && sender.left() < onPage(QRectF(20, 0, 1, 1)).left());
    QVERIFY(recipient.left() > onPage(QRectF(90, 0, 1, 1)).left());
    QCOMPARE(inkIn(page, page.rect()), sender | recipient);
    QVERIFY(onPage(QRectF(12, 12, 196, 86)).contains(sender | recipient));
}

void TestLabelSheet::dialog()
{
    LabelDialog dialog(shipped, {"name", "address"}, 0, 30, 2);
    QCOMPARE(dialog.summaryLabel()->text(),
             QStringLiteral("30 labels on 2 pages. 2 rows have no address to print (unknown, unreadable or not chosen) and are left out."));
    dialog.setPreset(LabelLayout::Preset::A4By2x7);
    LabelDialog::Choice c = dialog.choice();
    QCOMPARE(c.layout.columns, 2);
    QCOMPARE(c.layout.width, 99.1);
    QCOMPARE(c.nameColumn, 0);
    QVERIFY(c.printer.isEmpty()); // a PDF file
    QVERIFY(dialog.summaryLabel()->text().startsWith(QStringLiteral("30 labels on 3 pages.")));
    // Sizes that do not fit on the page are refused.
    auto *across = dialog.findChild<QSpinBox *>(QStringLiteral("labelColumns"));
    across->setValue(4);
    QCOMPARE(dialog.summaryLabel()->text(), shipped(QStringLiteral("CL090")));
    dialog.accept();
    QCOMPARE(m_platform->prompts().value(0), shipped(QStringLiteral("CL090")));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A layout that fits is kept for next time.
    across->setValue(2);
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("labelTop"))->setValue(10);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    LabelDialog again(shipped, {"name", "address"}, -1, 1, 0);
    QCOMPARE(again.choice().layout.columns, 2);
    QCOMPARE(again.choice().layout.top, 10.0);
    QCOMPARE(again.choice().nameColumn, -1);
}

QTEST_MAIN(TestLabelSheet)
#include "tst_labelsheet.moc"
