/*
 * Checks that ShellStart passes an address to xdg-open as a single argument, however many blanks
 * or shell characters it holds, and that a failed start puts the platform's error text in a
 * message. The scripted platform records each start and each message instead of running anything;
 * only the last test uses the real platform() and starts a program that is missing and one that
 * exists.
 */
#include "platform/Platform.h"
#include "platform/ShellStart.h"
#include "support/ScriptedPlatform.h"

#include <QTest>

using namespace testsupport;

class ShellStartTest : public QObject {
    Q_OBJECT

private slots:
    void passesTheAddressAsOneArgument_data();
    void passesTheAddressAsOneArgument();
    void failureShowsTheSystemsDescription();
    void qtPlatformReportsAMissingProgram();
};

void ShellStartTest::passesTheAddressAsOneArgument_data()
{
    QTest::addColumn<QString>("target");
    QTest::addRow("plain") << "https://www.kestrinaccounting.co.th/tdownload.htm";
    QTest::addRow("blanks") << "https://example.test/a page.htm?x=1 2";
    QTest::addRow("shell characters") << "http://example.test/;rm -rf ~ && echo $HOME `id` | cat";
    QTest::addRow("empty") << "";
}

void ShellStartTest::passesTheAddressAsOneArgument()
{
    QFETCH(QString, target);
    ScriptedPlatform platform;
    ShellStart(target);
    ShellStart(target); // nothing prevents a second start
    QCOMPARE(platform.started.size(), 2);
    // Each recorded start is a program with its argument list; a list equal to {target} shows the
    // address was never split at blanks or read by a shell, and the empty address still arrives as
    // one empty argument.
    for (const auto &[program, arguments] : platform.started) {
        QCOMPARE(program, QStringLiteral("xdg-open"));
        QCOMPARE(arguments, QStringList{target});
    }
    QVERIFY(platform.messages.isEmpty());
}

void ShellStartTest::failureShowsTheSystemsDescription()
{
    ScriptedPlatform platform;
    // The scripted platform fails the start with this text, and the single message must carry it
    // unchanged as its prompt.
    platform.startSucceeds = false;
    platform.startError = QStringLiteral("File not found: xdg-open");
    ShellStart(QStringLiteral("https://example.test/"));
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages[0].prompt, QStringLiteral("File not found: xdg-open"));
    QCOMPARE(platform.messages[0].style, 48);
    QCOMPARE(platform.messages[0].title, QStringLiteral("Error"));
}

void ShellStartTest::qtPlatformReportsAMissingProgram()
{
    QString error;
    QVERIFY(!platform().startDetached(QStringLiteral("velmora-no-such-program"), {QStringLiteral("x")}, &error));
    QVERIFY(error.contains(QStringLiteral("velmora-no-such-program")));
    // The same error out-parameter is passed to a start that succeeds, since the true program
    // exists on the system path.
    QVERIFY(platform().startDetached(QStringLiteral("true"), {QStringLiteral("an argument")}, &error));
}

QTEST_GUILESS_MAIN(ShellStartTest)
#include "tst_shellstart.moc"
