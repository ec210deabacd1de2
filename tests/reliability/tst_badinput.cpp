// Awkward input through the real window: odd characters typed and pasted into
// the fields, searched for and looked up; rows holding NULL or bytes that are
// no UTF-8; settings naming unusable places. Nothing may crash, be cut or be lost.
#include "ZipFixture.h"
#include "filestorage/FileStorage.h"
#include "zipcode/RecordStore.h"
#include "platform/ProgramState.h"
#include "platform/Settings.h"
#include "app/Main.h"
#include "platform/DatabaseFile.h"
#include "engine/Statement.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/FrameFixture.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/StateTree.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>
#include <sqlite3.h>
#include <unistd.h>

using namespace testsupport;

namespace {

const QString kTable = u"ZipCodeE"_qs;

// Replaces the whole Note by `text` as a paste does.
void pasteNote(FrmZipCode *w, const QString &text)
{
    auto *note = qobject_cast<QPlainTextEdit *>(w->recordForm()->txtFieldWidget(4));
    clickField(w, 4);
    note->selectAll();
    note->insertPlainText(text);
}

// Chooses the field searched (and the order of the records).
void searchBy(FrmZipCode *w, int option)
{
    QTest::mouseClick(w->recordForm()->Option1(option), Qt::LeftButton);
    QVERIFY(w->recordForm()->Option1(option)->isChecked());
}

// Types `code` into the code field and presses Enter.
void lookUp(FrmZipCode *w, const QString &code)
{
    clickField(w, 0);
    typeOver(code);
    QCOMPARE(fieldText(w, 0), code);
    pressKey(Qt::Key_Return);
}

// Moves to the record of `code` by the navigation buttons. A search leaves the
// buttons as they were; a visit to the other tab brings them up to date.
bool goTo(const ZipFixture &fx, FrmZipCode *w, const QString &code)
{
    w->SSTab1()->setCurrentIndex(0);
    w->SSTab1()->setCurrentIndex(1);
    if (fx.action(u"tbrFirst"_qs)->isEnabled())
        fx.trigger(u"tbrFirst"_qs);
    while (fieldText(w, 0) != code && fx.action(u"tbrNext"_qs)->isEnabled())
        fx.trigger(u"tbrNext"_qs);
    return fieldText(w, 0) == code;
}

QStringList shownFields(FrmZipCode *w)
{
    QStringList texts;
    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        texts << fieldText(w, i);
    return texts;
}

// typeof() and hex() of every column of row `rowid`, read through a fresh connection.
QString rawRow(const QString &path, qint64 rowid)
{
    auto db = engine::Database::open(path, password());
    sqlite3_stmt *st = nullptr;
    const char *sql = "SELECT typeof(ZipCode)||':'||hex(ZipCode), typeof(City)||':'||hex(City), "
                      "typeof(State)||':'||hex(State), typeof(Postoffice)||':'||hex(Postoffice), "
                      "typeof(Note)||':'||hex(Note) FROM ZipCodeE WHERE rowid = ?";
    if (sqlite3_prepare_v2(engine::fileHandle(*db), sql, -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(engine::fileHandle(*db)));
    sqlite3_bind_int64(st, 1, rowid);
    QStringList cells;
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 5; ++i)
            cells << QString::fromLatin1(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
    sqlite3_finalize(st);
    return cells.join(u'|');
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void oddValuesRoundTrip_data();
    void oddValuesRoundTrip();
    void typingStopsAtTheLimit();
    void nullAndBadBytesRows();
    void unusableDatabaseSetting_data();
    void unusableDatabaseSetting();
};

void TestBadInput::oddValuesRoundTrip_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("postoffice");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("missCode"); // looked up: no such code, must not find another
    QTest::addColumn<QString>("missCity"); // searched: no such city, must not find another

    const QString zw = QString(QChar(0x200B)) + QChar(0x200D) + QChar(0xFEFF);
    QString withNul = u"before"_qs;
    withNul += QChar(0);
    withNul += u"after NUL"_qs;

    QTest::newRow("percent and underscore") << u"1%_0"_qs << u"50%_off"_qs << u"St_ate%"_qs << u"%"_qs
                                            << u"100% _done_ %d %s"_qs << u"%"_qs << u"M%"_qs;
    QTest::newRow("underscore alone") << u"_____"_qs << u"_"_qs << u"__"_qs << u"_%_"_qs << u"_"_qs << u"1____"_qs
                                      << u"_an Sai"_qs;
    QTest::newRow("thai stacked marks") << u"๕๐๐๐๐"_qs << u"กิ่้ม่ํ"_qs << u"ก่่่่"_qs << u"น้ำพุร้อนซ้ำๆ"_qs
                                        << u"กิ่้\nก็็็"_qs << u"๕๐๐๐"_qs << u"กิ"_qs;
    QTest::newRow("right to left") << u"٥٠١"_qs << u"عمّان"_qs << u"תל אביב"_qs << u"مكتب البريد"_qs
                                   << u"שלום עולם\nمرحبا"_qs << u"٥٠"_qs << u"عمان"_qs;
    QTest::newRow("zero-width characters") << u"10"_qs + zw + u"100"_qs << u"San"_qs + zw + u" Sai"_qs
                                           << zw << u"P"_qs + QChar(0x200D) + u"O"_qs << zw + u"note"_qs
                                           << u"10"_qs + QChar(0x200B) + u"100"_qs
                                           << u"San"_qs + QChar(0x200B) + u" Sai"_qs;
    QTest::newRow("long note with controls")
        << u"77777"_qs << u"Tab City"_qs << u"Ctl State"_qs << u"Ctl PO"_qs
        << QString(u"x\ty"_qs + QChar(1) + u"z"_qs + QString(3995, u'ก')) << u"7777"_qs << u"Tab"_qs;
    QTest::newRow("NUL in the note") << u"88888"_qs << u"Nul City"_qs << u"Nul State"_qs << u"Nul PO"_qs << withNul
                                     << u"8888"_qs << u"Nul"_qs;
}

void TestBadInput::oddValuesRoundTrip()
{
    QFETCH(QString, code);
    QFETCH(QString, city);
    QFETCH(QString, state);
    QFETCH(QString, postoffice);
    QFETCH(QString, note);
    QFETCH(QString, missCode);
    QFETCH(QString, missCity);
    const QStringList values{code, city, state, postoffice, note};

    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(w);

    // Added by typing; the note pasted.
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    for (int i = 0; i < 4; ++i) {
        clickField(w, i);
        typeKeys(values[i]);
        QCOMPARE(fieldText(w, i), values[i]);
    }
    pasteNote(w, note);
    QCOMPARE(fieldText(w, 4), note);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    // A code that is not five digits is stored once the user says so (the question's answer is Yes).
    const QStringList asked = RecordStore::isPostalCode(code) ? QStringList{} : QStringList{u"en-ER56 "_qs + code};
    QCOMPARE(fx.platform.prompts(), asked);
    fx.platform.messages.clear();
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(shownFields(w), values);
    QStringList expected = tableLines(editRows()) << values.join(u'|');
    QCOMPARE(readTable(fx.dbPath, kTable), expected);

    // Searched for by code, city and state, and looked up by code, from another record: exactly this one.
    for (int option = 0; option < 3; ++option) {
        searchBy(w, option);
        QVERIFY(goTo(fx, w, u"37000"_qs));
        search(w, values[option]);
        QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'|')));
        QCOMPARE(shownFields(w), values);
    }
    QVERIFY(goTo(fx, w, u"37000"_qs));
    lookUp(w, code);
    QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'|')));
    QCOMPARE(shownFields(w), values);

    // Near misses find nothing and leave the window where it stood.
    searchBy(w, 1);
    QVERIFY(goTo(fx, w, u"37000"_qs));
    search(w, missCity);
    QCOMPARE(fx.platform.prompts(), QStringList{u"No record!!"_qs});
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
    fx.platform.messages.clear();
    lookUp(w, missCode);
    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER01"_qs}));
    QCOMPARE(editingState(w), u"Browsing"_qs);
    fx.platform.messages.clear();

    // The same values typed over a correction of the first record; its code stays.
    QVERIFY(goTo(fx, w, u"10100"_qs));
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    for (int i = 1; i < 4; ++i) {
        clickField(w, i);
        typeOver(values[i]);
        QCOMPARE(fieldText(w, i), values[i]);
    }
    pasteNote(w, note);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'|')));
    QStringList corrected = values;
    corrected[0] = u"10100"_qs;
    expected[0] = corrected.join(u'|');
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
    QVERIFY(goTo(fx, w, u"37000"_qs));
    QVERIFY(goTo(fx, w, u"10100"_qs));
    QCOMPARE(shownFields(w), corrected);
}

void TestBadInput::typingStopsAtTheLimit()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    QStringList stored;
    for (int i = 0; i < 4; ++i) {
        const int limit = RecordForm::kLimits[i];
        const QString typed = QString(limit + 5, u'ก').replace(0, 3, u"9%_"_qs);
        clickField(w, i);
        typeKeys(typed);
        QCOMPARE(fieldText(w, i), typed.left(limit));
        // A paste into a full field keeps nothing of it, and says so.
        QApplication::clipboard()->setText(u"more"_qs);
        pressKey(Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(fieldText(w, i), typed.left(limit));
        QCOMPARE(fx.platform.prompts(), QStringList{u"en-ER57 %1"_qs.arg(limit)});
        fx.platform.messages.clear();
        stored << typed.left(limit);
    }
    stored << u"<null>"_qs;
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(fx.platform.prompts(), QStringList{u"en-ER56 "_qs + stored.first()});
    QCOMPARE(readTable(fx.dbPath, kTable).last(), stored.join(u'|'));
}

void TestBadInput::nullAndBadBytesRows()
{
    QList<ZipRow> rows = editRows();
    rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}); // row id 7
    ZipFixture fx({}, rows);
    {
        // Row id 8: bytes that are no UTF-8 in every text column, the Note a blob.
        sqlite3 *db = engine::fileHandle(*goDatabase);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "INSERT INTO ZipCodeE (ZipCode, City, State, Postoffice, Note) "
                                        "VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
        const char code[] = "9\xff" "9";
        const char city[] = "Bad\xc3(City";
        const char state[] = "\xe0\xb8State";
        const char office[] = "\xf0\x28\x8c\x28";
        sqlite3_bind_text(st, 1, code, int(sizeof code - 1), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, city, int(sizeof city - 1), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, state, int(sizeof state - 1), SQLITE_STATIC);
        sqlite3_bind_text(st, 4, office, int(sizeof office - 1), SQLITE_STATIC);
        sqlite3_bind_blob(st, 5, "\x00\xff\x01", 3, SQLITE_STATIC);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    const QString nullRaw = rawRow(fx.dbPath, 7);
    QCOMPARE(nullRaw, u"null:|null:|null:|null:|null:"_qs);
    const QString badRaw = rawRow(fx.dbPath, 8);

    FrmZipCode *w = fx.open();
    QVERIFY(w);
    QVERIFY(fx.platform.messages.isEmpty());

    // The tree and the list fill, every state browsed.
    w->SSTab1()->setCurrentIndex(0);
    QTreeWidgetItem *root = w->stateTree()->root();
    QVERIFY(root->childCount() > 0);
    QTreeWidget *tree = w->stateTree()->tvwDB();
    int listed = 0;
    for (int i = 0; i < root->childCount(); ++i) {
        tree->scrollToItem(root->child(i));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root->child(i)).center());
        listed += w->stateTree()->listModel()->rowCount();
    }
    QVERIFY2(listed >= editRows().size(), qPrintable(QString::number(listed)));
    w->SSTab1()->setCurrentIndex(1);

    // Moving over every record, both ways.
    QVERIFY(fx.trigger(u"tbrFirst"_qs));
    for (int i = 1; i < rows.size() + 1; ++i)
        QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrLast"_qs));
    for (int i = 1; i < rows.size() + 1; ++i)
        QVERIFY(fx.trigger(u"tbrPrevious"_qs));

    // Searches and look-ups pass over those rows: a miss says so, a hit is exact.
    for (int option = 0; option < 3; ++option) {
        searchBy(w, option);
        QVERIFY(goTo(fx, w, u"63000"_qs));
        search(w, u"Nowhere"_qs);
        QCOMPARE(fx.platform.prompts(), QStringList{u"No record!!"_qs});
        QCOMPARE(fieldText(w, 0), u"63000"_qs);
        fx.platform.messages.clear();
    }
    search(w, u"Tak"_qs);
    QCOMPARE(fieldText(w, 1), u"Mueang Tak"_qs);
    lookUp(w, u"99999"_qs);
    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER01"_qs}));
    fx.platform.messages.clear();
    lookUp(w, u"82000"_qs);
    QCOMPARE(fieldText(w, 1), u"Takua Pa"_qs);
    QVERIFY(fx.platform.messages.isEmpty());

    // Corrects fields of each odd row; the others stay as they were, byte for byte.
    auto correctRow = [&](const QString &shownCity, const QList<std::pair<int, QString>> &typing) {
        w->SSTab1()->setCurrentIndex(0);
        w->SSTab1()->setCurrentIndex(1);
        if (fx.action(u"tbrFirst"_qs)->isEnabled())
            QVERIFY(fx.trigger(u"tbrFirst"_qs));
        for (int i = 0; i <= rows.size() && fieldText(w, 1) != shownCity; ++i)
            QVERIFY(fx.trigger(u"tbrNext"_qs));
        QCOMPARE(fieldText(w, 1), shownCity);
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
        for (const auto &[field, typed] : typing) {
            clickField(w, field);
            typeOver(typed);
        }
        QVERIFY(fx.trigger(u"tbrSave"_qs));
        QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'|')));
        QCOMPARE(editingState(w), u"Browsing"_qs);
    };
    // The row of nothing but NULLs takes a post office only with its district
    // and province; its code stays as it was.
    w->SSTab1()->setCurrentIndex(0);
    w->SSTab1()->setCurrentIndex(1);
    QVERIFY(fx.trigger(u"tbrFirst"_qs));
    QCOMPARE(fieldText(w, 1), QString());
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    clickField(w, 3);
    typeOver(u"New PO"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER55"_qs}));
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QCOMPARE(rawRow(fx.dbPath, 7), u"null:|null:|null:|null:|null:"_qs);
    fx.platform.messages.clear();
    QVERIFY(fx.trigger(u"tbrRestore"_qs));
    correctRow(QString(), {{1, u"Nul"_qs}, {2, u"Nul State"_qs}, {3, u"New PO"_qs}});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rawRow(fx.dbPath, 7), u"null:|text:4E756C|text:4E756C205374617465|text:4E657720504F|null:"_qs);

    const QString shownBadCity = QString::fromUtf8("Bad\xc3(City");
    correctRow(shownBadCity, {{3, u"Fixed PO"_qs}});
    if (QTest::currentTestFailed())
        return;
    QStringList expectedBad = badRaw.split(u'|');
    expectedBad[3] = u"text:466978656420504F"_qs;
    QCOMPARE(rawRow(fx.dbPath, 8), expectedBad.join(u'|'));
    QCOMPARE(readTable(fx.dbPath, kTable).mid(0, 6), tableLines(editRows()));
}

void TestBadInput::unusableDatabaseSetting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder without read permission") << u"unreadable"_qs;
    QTest::newRow("path naming nothing: nothing created there") << u"nothing"_qs;
}

void TestBadInput::unusableDatabaseSetting()
{
    QFETCH(QString, kind);
    TempSettings settings;
    ScriptedPlatform platform;
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    QDir(dir.path()).mkpath(u"DATA"_qs);
    const QString fallback = dir.path() + u"/DATA/Velmora.mdb"_qs;
    makeDatabase(fallback, {}, {}, u"E"_qs, frameLabels());
    frmMain::setChildFactory([] { return new FakeChild; });

    QString setting;
    const QString locked = dir.path() + u"/locked"_qs;
    if (kind == u"unreadable") {
        QDir(dir.path()).mkpath(u"locked"_qs);
        setting = locked + u"/Velmora.mdb"_qs;
        makeDatabase(setting, {}, {}, u"E"_qs, frameLabels());
        QFile::setPermissions(locked, {});
        if (::geteuid() == 0) {
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            frmMain::setChildFactory({});
            QSKIP("running as root: folder permissions are not checked");
        }
    } else {
        setting = dir.path() + u"/no/such/folder/Velmora.mdb"_qs;
    }
    SaveSetting(u"DataBaseZ"_qs, setting);

    const bool started = Main();
    if (kind == u"unreadable")
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(started);
    QVERIFY2(platform.messages.isEmpty(), qPrintable(platform.prompts().join(u'|')));
    QCOMPARE(gcDatabasePath, fallback);
    QVERIFY(goDatabase && goDatabase->isOpen());
    QVERIFY(goMainForm && goMainForm->isVisible());
    QVERIFY(!QFile::exists(setting) || kind == u"unreadable"); // nothing created where the setting pointed
    QVERIFY(!QDir(dir.path() + u"/no"_qs).exists());

    delete goMainForm;
    frmMain::setChildFactory({});
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
