// The Qt side of the platform services, as the user meets it.
#include "platform/Platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void enterGivesTheDefaultAnswer_data();
    void enterGivesTheDefaultAnswer();
};

void TestPlatform::enterGivesTheDefaultAnswer_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    QTest::addRow("question") << MsgStyle::YesNo + MsgStyle::Question << MsgAnswer::Yes;
    // A question whose Yes destroys something (delete) answers No to Enter.
    QTest::addRow("question, second default")
        << MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2 << MsgAnswer::No;
    QTest::addRow("notice") << MsgStyle::OkOnly << MsgAnswer::Ok;
}

void TestPlatform::enterGivesTheDefaultAnswer()
{
    QFETCH(int, style);
    QFETCH(int, answer);
    bool shown = false;
    // Presses Enter in the box once it is up, as a user would.
    QTimer::singleShot(0, this, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shown = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(platform().msgBox(QStringLiteral("Do you want to delete the current record?"), style), answer);
    QVERIFY(shown);
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
