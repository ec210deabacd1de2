// The postal-code window on a database server that goes away while it is in
// use: every action says so in the interface's language and nothing ends the
// program; a correction being saved stays open with what was typed, and the
// same Save stores it once the server is back. Runs a private cluster of its
// own, so that stopping it troubles no other test.
#include "ZipFixture.h"
#include "resources/ShippedLabels.h"
#include "support/TestServer.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/StateTree.h"

#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

namespace {

// The notice of a server out of reach: the fixture's label, or the text the
// program ships with when the label table itself could not be read.
bool saidUnreachable(const ScriptedPlatform &platform)
{
    const QString shipped = ShippedLabels::find(u"SV001"_qs)->english;
    for (const auto &shown : platform.messages) {
        if (shown.prompt.startsWith(u"en-SV001"_qs) || shown.prompt.startsWith(shipped))
            return true;
    }
    return false;
}

} // namespace

class TestServerDown : public QObject {
    Q_OBJECT

    PrivateCluster m_cluster{u"/tmp/velmora-down-XXXXXX"_qs};

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_SERVER(); // the scripts that start the test server start this one too
        // Every database of this test lives on this cluster.
        QVERIFY(m_cluster.start());
        qputenv("VELMORA_TEST_PG", m_cluster.address().toUtf8());
        qputenv("VELMORA_TEST_STORAGE", "server");
    }

    // Each case starts with the server up.
    void init() { QVERIFY(m_cluster.start()); }

    void saveKeptOpenUntilTheServerIsBack()
    {
        ZipFixture fx(editRows(), editRows());
        FrmZipCode *w = fx.open();
        QVERIFY(fx.trigger(u"tbrNext"_qs));
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
        clickField(w, 3);
        typeKeys(u"Amnat PO"_qs);

        QVERIFY(m_cluster.stop());
        pressKey(Qt::Key_S, Qt::ControlModifier);
        // Said in the interface's language with the server's words; the
        // correction stays open with what was typed.
        QVERIFY2(saidUnreachable(fx.platform), qPrintable(fx.platform.prompts().join(u'\n')));
        QCOMPARE(editingState(w), u"Correcting"_qs);
        QCOMPARE(fieldText(w, 3), u"Amnat PO"_qs);
        QVERIFY(fx.action(u"tbrSave"_qs)->isEnabled());
        QCOMPARE(fx.platform.pointer.last(), false);

        // The same Save stores it once the server is back.
        QVERIFY(m_cluster.start());
        fx.platform.messages.clear();
        pressKey(Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'\n')));
        QCOMPARE(editingState(w), u"Browsing"_qs);
        QStringList expected = tableLines(editRows());
        expected[1] = u"37000|Mueang Amnat|Amnat Charoen|Amnat PO|<null>"_qs;
        QCOMPARE(readTable(fx.dbPath, u"ZipCodeE"_qs), expected);
    }

    // Whatever the user does while the server is down, the program goes on:
    // an action that could not be done says so; one the window could do from
    // what it has already read is done.
    void everyActionWhileTheServerIsDown()
    {
        ZipFixture fx(editRows(), editRows());
        FrmZipCode *w = fx.open();
        QVERIFY(fx.trigger(u"tbrNext"_qs));
        // The finder reads its places on a thread of its own once the window
        // has painted; the case below is about a finder that has them.
        QTRY_VERIFY_WITH_TIMEOUT(w->placeFinder()->index().isReady(), 20000);
        QVERIFY(m_cluster.stop());

        const auto unchanged = [w](const QString &code) { return fieldText(w, 0) == code; };
        const QList<std::pair<const char *, std::function<void()>>> actions = {
            {"Next", [&] { fx.trigger(u"tbrNext"_qs); }},
            {"Previous", [&] { fx.trigger(u"tbrPrevious"_qs); }},
            {"First", [&] { fx.trigger(u"tbrFirst"_qs); }},
            {"Last", [&] { fx.trigger(u"tbrLast"_qs); }},
            {"Edit", [&] { fx.trigger(u"tbrCorrect"_qs); }},
            {"New", [&] { fx.trigger(u"tbrNew"_qs); }},
            {"Restore", [&] {
                 if (fx.action(u"tbrRestore"_qs)->isEnabled())
                     fx.trigger(u"tbrRestore"_qs);
             }},
            {"search", [&] { search(w, u"63000"_qs); }},
            {"order", [&] { QTest::mouseClick(w->recordForm()->Option1(1), Qt::LeftButton); }},
            {"browse tab", [&] { w->SSTab1()->setCurrentIndex(0); }},
            {"province", [&] {
                 QTreeWidgetItem *root = w->stateTree()->root();
                 if (root && root->childCount() > 0)
                     w->stateTree()->tvwDB_NodeClick(root->child(0));
             }},
            {"record tab", [&] { w->SSTab1()->setCurrentIndex(1); }},
            {"find a place", [&] {
                 QTest::mouseClick(w->placeFinder()->findBox(), Qt::LeftButton);
                 typeKeys(u"Tak"_qs);
                 pressKey(Qt::Key_Return);
             }},
            {"language", [&] { fx.trigger(u"mnuFileLanguageOther"_qs); }},
            {"language back", [&] { fx.trigger(u"mnuFileLanguageEnglish"_qs); }},
        };
        for (const auto &[name, act] : actions) {
            fx.platform.messages.clear();
            const QString before = fieldText(w, 0);
            const QString state = editingState(w);
            const int tab = w->SSTab1()->currentIndex();
            const int listed = w->stateTree()->listModel()->rowCount();
            act();
            QCoreApplication::processEvents();
            // Done, or said: never silently nothing, never the end.
            const bool said = saidUnreachable(fx.platform);
            const bool done = !unchanged(before) || editingState(w) != state || w->SSTab1()->currentIndex() != tab
                              || w->stateTree()->listModel()->rowCount() != listed;
            QVERIFY2(said || done, qPrintable(u"%1: %2 -> %3, %4"_qs.arg(QString::fromLatin1(name), before,
                                                                          fieldText(w, 0),
                                                                          fx.platform.prompts().join(u'|'))));
            // Every message is a label of the interface, never a bare engine text.
            for (const auto &shown : std::as_const(fx.platform.messages))
                QVERIFY2(shown.prompt.startsWith(u"en-"_qs) || shown.prompt.startsWith(u"th-"_qs)
                             || shown.prompt == u"No record!!"_qs || saidUnreachable(fx.platform),
                         qPrintable(u"%1: %2"_qs.arg(QString::fromLatin1(name), shown.prompt)));
        }
        QVERIFY(w->isVisible());

        // Back: the window works as before.
        QVERIFY(m_cluster.start());
        fx.platform.messages.clear();
        if (editingState(w) != u"Browsing"_qs)
            QVERIFY(fx.trigger(u"tbrRestore"_qs));
        QVERIFY(fx.trigger(u"tbrFirst"_qs));
        QCOMPARE(fieldText(w, 0), u"10100"_qs);
        QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'\n')));
    }
};

QTEST_MAIN(TestServerDown)
#include "tst_serverdown.moc"
