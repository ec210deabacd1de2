// The database that ships with the program, as velmora-mkdb builds it from data/.

#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include "support/TestDb.h"

#include <QtTest>

namespace {

// Folder of the *.tsv sources the builder reads; the path is fixed at compile time from
// VELMORA_SOURCE_DIR.
const QString kDataDir = QStringLiteral(VELMORA_SOURCE_DIR "/data");
// Row count each postal-code table must hold, and the length of the code column compared in
// languagesDescribeTheSameRows.
const int kRows = 1189;
// Number of distinct State values each postal-code table must hold.
const int kProvinces = 77;

// Every label key the program asks for.
const QStringList kLabelKeys = {
    QStringLiteral("MF000"), QStringLiteral("MF999"), QStringLiteral("MR000"), QStringLiteral("MR100"),
    QStringLiteral("MR200"), QStringLiteral("MR300"), QStringLiteral("MR400"), QStringLiteral("MR500"),
    QStringLiteral("MR600"), QStringLiteral("MR700"), QStringLiteral("MR800"), QStringLiteral("MR900"), QStringLiteral("MR950"),
    QStringLiteral("MH000"), QStringLiteral("MH100"), QStringLiteral("MH300"), QStringLiteral("HZ008"),
    QStringLiteral("T2900"), QStringLiteral("FZ001"), QStringLiteral("FZ002"), QStringLiteral("FZ003"),
    QStringLiteral("FZ004"), QStringLiteral("FZ005"), QStringLiteral("FZ006"), QStringLiteral("HZ001"),
    QStringLiteral("HZ002"), QStringLiteral("HZ003"), QStringLiteral("HZ004"), QStringLiteral("HZ005"),
    QStringLiteral("HZ006"), QStringLiteral("HZ007"), QStringLiteral("TZ001"), QStringLiteral("TZ002"),
    QStringLiteral("TZ003"), QStringLiteral("TZ004"), QStringLiteral("TZ005"), QStringLiteral("TZ006"),
    QStringLiteral("ER01"),  QStringLiteral("ER051"), QStringLiteral("ER02"),  QStringLiteral("ER03"),
    QStringLiteral("ER04"),  QStringLiteral("ER05"),  QStringLiteral("ER17"),  QStringLiteral("ER30"),
    QStringLiteral("ER50"),  QStringLiteral("ER51"),  QStringLiteral("ER52"),  QStringLiteral("ER53"),
    QStringLiteral("ER54"),  QStringLiteral("SV001"), QStringLiteral("SV002"), QStringLiteral("SV003"),
    QStringLiteral("SV004"), QStringLiteral("ER60"),  QStringLiteral("MF100"), QStringLiteral("TZ007"),
    QStringLiteral("TZ008"), QStringLiteral("TZ009"), QStringLiteral("TZ010"), QStringLiteral("AB001"),
    QStringLiteral("AB002"), QStringLiteral("AB003"), QStringLiteral("AB004"),
    // A record that makes sense, and text that fits.
    QStringLiteral("ER55"), QStringLiteral("ER56"), QStringLiteral("ER57"), QStringLiteral("ER58"),
    // The finder of places and the check of an address.
    QStringLiteral("FP001"), QStringLiteral("FP002"), QStringLiteral("FP003"), QStringLiteral("FP004"),
    QStringLiteral("FP005"), QStringLiteral("FP006"), QStringLiteral("FP007"), QStringLiteral("FP008"),
    QStringLiteral("FP009"), QStringLiteral("FP010"), QStringLiteral("FP011"), QStringLiteral("FP012"),
    QStringLiteral("FP013"), QStringLiteral("FP014"), QStringLiteral("FP015"), QStringLiteral("FP016"),
    QStringLiteral("FP020"), QStringLiteral("FP021"), QStringLiteral("FP022"), QStringLiteral("FP023"),
    QStringLiteral("FP024"), QStringLiteral("FP025"), QStringLiteral("FP026"), QStringLiteral("FP027"),
    QStringLiteral("FP029"), QStringLiteral("FP030"), QStringLiteral("FP031"), QStringLiteral("FP032"),
    QStringLiteral("FP033"), QStringLiteral("FP034"), QStringLiteral("FP035"), QStringLiteral("FP036"),
    QStringLiteral("FP040"), QStringLiteral("FP041"), QStringLiteral("FP042"), QStringLiteral("FP043"),
    QStringLiteral("FP050"), QStringLiteral("FP051"), QStringLiteral("FP052"), QStringLiteral("FP053"),
    QStringLiteral("FP054"), QStringLiteral("FP055"), QStringLiteral("FP056"), QStringLiteral("FP057"),
    QStringLiteral("FP058"), QStringLiteral("FP059"), QStringLiteral("FP060"), QStringLiteral("FP061"),
    QStringLiteral("FP062"), QStringLiteral("FP063"), QStringLiteral("FP064"),
    QStringLiteral("ER40"),  QStringLiteral("ER41"),  QStringLiteral("ER42"),  QStringLiteral("ER43"),
    QStringLiteral("ER44"),  QStringLiteral("ER45"),  QStringLiteral("ER46"),  QStringLiteral("ER47"),
    QStringLiteral("ER48"),  QStringLiteral("ER49"),
    // Damage met in use, a file planted beside the database, a loss between two figures.
    QStringLiteral("ER70"),  QStringLiteral("ER71"),  QStringLiteral("ER72"),  QStringLiteral("ER73"),
    // The check of a large file while the window is up.
    QStringLiteral("ER74"),  QStringLiteral("ER75"),  QStringLiteral("ER76"),
};

// With the check of a list of addresses: its menu item and its window's CL001 to CL099.
QStringList labelKeys()
{
    // Starts from the fixed keys and appends MF200, then CL001 to CL099; arg(i, 3, 10, '0') pads
    // to three digits, so 7 gives "CL007" and 99 gives "CL099".
    QStringList keys = kLabelKeys;
    keys << QStringLiteral("MF200");
    for (int i = 1; i <= 99; ++i)
        keys << QStringLiteral("CL%1").arg(i, 3, 10, QChar(u'0'));
    return keys;
}

// True only when the file opens and every byte is written; Truncate lets shorter content replace a
// longer old file, and an empty array writes 0 of 0 bytes, so it still counts as success.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Binds parameter 1 only when arg is valid, so queries without a placeholder pass none; with no
// result row it returns an invalid QVariant, which toLongLong() turns into 0.
QVariant scalar(engine::Database &db, const QString &sql, const QVariant &arg = QVariant())
{
    engine::Statement st = db.prepare(sql);
    if (arg.isValid())
        st.bind(1, arg);
    return st.step() ? st.value(0) : QVariant();
}

// Collects column 0 of every row as text, in the order the query returns them; a query with no
// rows gives an empty list.
QStringList column(engine::Database &db, const QString &sql)
{
    engine::Statement st = db.prepare(sql);
    QStringList values;
    while (st.step())
        values << st.text(0);
    return values;
}

} // namespace

// Every slot reads the one database that initTestCase builds at m_path; the tests that need
// another output build it in their own subfolder of m_dir.
class TestShippedData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void postalCodeTables_data();
    void postalCodeTables();
    void languagesDescribeTheSameRows();
    void labelTableHoldsEveryKeyAndNothingElse();
    void settingRows();
    void fileIsEncrypted();
    void existingFileIsKept_data();
    void existingFileIsKept();
    void leftoverOfAnInterruptedBuildIsReplaced();
    void faultySourcesLeaveNoDatabase_data();
    void faultySourcesLeaveNoDatabase();

private:
    // Outcome of one builder run; the default exitCode of -1 stands for a run that timed out or
    // did not exit normally.
    struct Run {
        int exitCode = -1;
        QString output;
    };
    static Run mkdb(const QString &dataDir, const QString &outputPath);
    std::unique_ptr<engine::Database> openShipped();
    QString copyOfData(const QString &name);

    // Temporary folder that holds the built database and every scratch copy; it is removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
};

TestShippedData::Run TestShippedData::mkdb(const QString &dataDir, const QString &outputPath)
{
    QProcess p;
    // Merged channels put the builder's error messages into output, which the QVERIFY2 calls print
    // on failure.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VELMORA_MKDB), {dataDir, outputPath});
    // A run longer than 120 s yields the default Run: exit code -1 and no output.
    if (!p.waitForFinished(120000))
        return {};
    // A crash maps to -1, so it can never pass as success (0) or as a refused build (1).
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

std::unique_ptr<engine::Database> TestShippedData::openShipped()
{
    // Relies on initTestCase having built m_path; the default password is the one the builder
    // encrypts with.
    return engine::Database::open(m_path, QString::fromUtf8(engine::kDefaultPasswordUtf8));
}

QString TestShippedData::copyOfData(const QString &name)
{
    // Copies only the *.tsv files into a subfolder named by the caller, so one test can alter a
    // source without touching data/.
    const QString dir = m_dir.filePath(name);
    QDir().mkpath(dir);
    for (const QString &file : QDir(kDataDir).entryList({QStringLiteral("*.tsv")}, QDir::Files))
        QFile::copy(QDir(kDataDir).filePath(file), QDir(dir).filePath(file));
    return dir;
}

void TestShippedData::initTestCase()
{
    // Stops at once if the temporary folder could not be created, since every path below depends
    // on it.
    QVERIFY(m_dir.isValid());
    // A folder that does not exist yet: the builder makes it.
    m_path = m_dir.filePath(QStringLiteral("DATA/Velmora.mdb"));
    // Builds the database that all later slots read.
    const Run run = mkdb(kDataDir, m_path);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY(QFileInfo::exists(m_path));
    // A finished build must leave neither the ".new" working file nor its ".new.lck" companion
    // beside the database.
    QVERIFY(!QFileInfo::exists(m_path + QStringLiteral(".new")));
    QVERIFY(!QFileInfo::exists(m_path + QStringLiteral(".new.lck")));
}

void TestShippedData::postalCodeTables_data()
{
    // Each row gives a table name and the name of Bangkok in that table's language.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("bangkok");
    QTest::addRow("Thai") << QStringLiteral("ZipCode") << QStringLiteral("กรุงเทพมหานคร");
    QTest::addRow("English") << QStringLiteral("ZipCodeE") << QStringLiteral("Bangkok");
}

void TestShippedData::postalCodeTables()
{
    QFETCH(QString, table);
    QFETCH(QString, bangkok);
    // Opens a fresh connection for each data row; unique_ptr closes it when the function returns.
    auto db = openShipped();

    // Both language tables must hold exactly kRows rows.
    QCOMPARE(db->rowCount(table), qint64(kRows));
    QCOMPARE(scalar(*db, QStringLiteral("SELECT COUNT(DISTINCT State) FROM %1").arg(table)).toLongLong(),
             qint64(kProvinces));
    // Five-digit codes; every text present except the post office, which the source does not have.
    QCOMPARE(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ZipCode NOT GLOB '[0-9][0-9][0-9][0-9][0-9]' "
                                        "OR City IS NULL OR City = '' OR State IS NULL OR State = '' "
                                        "OR Note IS NULL OR Note = '' OR Postoffice IS NOT NULL")
                             .arg(table))
                 .toLongLong(),
             qint64(0));
    // The right language in the right table.
    QVERIFY(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE State = ?").arg(table), bangkok).toLongLong() > 0);
}

// Both tables must list the same codes in the same rowid order, and a given rowid must be the same
// district in both.
void TestShippedData::languagesDescribeTheSameRows()
{
    auto db = openShipped();
    // Ordering by rowid makes the two lists line up by insertion position rather than by value.
    const QStringList thai = column(*db, QStringLiteral("SELECT ZipCode FROM ZipCode ORDER BY rowid"));
    const QStringList english = column(*db, QStringLiteral("SELECT ZipCode FROM ZipCodeE ORDER BY rowid"));
    // Checked on the Thai list only; the comparison below then forces the English list to the same
    // length.
    QCOMPARE(thai.size(), kRows);
    // QStringList comparison checks length, order and every element.
    QCOMPARE(english, thai);
    // String order equals numeric order here because every code has five digits, e.g. "10100" <
    // "10110".
    QVERIFY(std::is_sorted(thai.begin(), thai.end()));

    // Row i is one district in both languages, not merely the same code.
    const QVariant rowid = scalar(*db, QStringLiteral("SELECT rowid FROM ZipCode WHERE City = ? AND State = 'กรุงเทพมหานคร'"),
                                  QStringLiteral("สาทร"));
    // Invalid if no Thai row matches that district, which would make the rowid lookup below
    // meaningless.
    QVERIFY(rowid.isValid());
    // Looks up the English row at the Thai row's rowid, so a match proves position, not just an
    // equal code.
    engine::Statement st = db->prepare(QStringLiteral("SELECT City, State FROM ZipCodeE WHERE rowid = ?"));
    st.bind(1, rowid);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), QStringLiteral("Sathon"));
    QCOMPARE(st.text(1), QStringLiteral("Bangkok"));
}

void TestShippedData::labelTableHoldsEveryKeyAndNothingElse()
{
    auto db = openShipped();
    // Every ID in the table, duplicates included.
    const QStringList ids = column(*db, QStringLiteral("SELECT ID FROM FormLabel"));
    const QStringList keys = labelKeys();
    QSet<QString> expected(keys.begin(), keys.end());
    // Lang and Font are setting rows stored in the same table, not labels.
    expected << QStringLiteral("Lang") << QStringLiteral("Font");
    // Set equality catches missing or extra keys but collapses repeats.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()), expected);
    // Catches repeated IDs: if MF000 appeared twice the sets would still match, but ids would be
    // one longer.
    QCOMPARE(ids.size(), expected.size());

    engine::Statement st = db->prepare(QStringLiteral("SELECT English, Other FROM FormLabel WHERE ID = ?"));
    for (const QString &key : keys) {
        // Resetting before each bind lets the one prepared statement be reused for every key.
        st.reset();
        st.bind(1, key);
        QVERIFY2(st.step(), qPrintable(key));
        // English must be neither NULL nor blank after trimming.
        QVERIFY2(!st.text(0).trimmed().isEmpty() && !st.isNull(0), qPrintable(key));
        QVERIFY2(!st.text(1).trimmed().isEmpty() && !st.isNull(1), qPrintable(key));
        // Identical English and Other text would mean the translation was never filled in.
        QVERIFY2(st.text(0) != st.text(1), qPrintable(key)); // a translation, not a copy
    }
}

void TestShippedData::settingRows()
{
    auto db = openShipped();
    // The Lang row's English column must hold "E".
    QCOMPARE(scalar(*db, QStringLiteral("SELECT English FROM FormLabel WHERE ID = 'Lang'")).toString(), QStringLiteral("E"));
    engine::Statement st = db->prepare(QStringLiteral("SELECT English, FontSize FROM FormLabel WHERE ID = 'Font'"));
    QVERIFY(st.step());
    QVERIFY(!st.text(0).trimmed().isEmpty());
    // Font size is compared as a number, so a stored 10 or 10.0 both pass.
    QCOMPARE(st.value(1).toDouble(), 10.0);
}

void TestShippedData::fileIsEncrypted()
{
    const QByteArray bytes = testsupport::fileContents(m_path);
    // More than 4096 bytes rules out an empty or header-only file.
    QVERIFY(bytes.size() > 4096);
    // None of the header text of a plain SQLite file, table names or Thai/English words may appear
    // in the raw bytes.
    for (const char *text : {"SQLite format 3", "ZipCodeE", "FormLabel", "Bangkok", "Sathon", "Postal Codes",
                             "กรุงเทพมหานคร", "รหัสไปรษณีย์"})
        QVERIFY2(!bytes.contains(text), text);

    // Opening with a wrong password must throw engine::Error; returning normally reaches QFAIL.
    try {
        engine::Database::open(m_path, QStringLiteral("not the password"));
        QFAIL("opened with a wrong password");
    } catch (const engine::Error &e) {
        // The error number must be ErrNotValidPassword and no other failure.
        QCOMPARE(e.number(), int(engine::ErrNotValidPassword));
    }
}

void TestShippedData::existingFileIsKept_data()
{
    QTest::addColumn<QByteArray>("content");
    // The bytes are read after initTestCase, so this row holds a real built database.
    QTest::addRow("the shipped database") << testsupport::fileContents(m_path);
    QTest::addRow("a file that is no database") << QByteArray("the user's own file\n");
    QTest::addRow("an empty file") << QByteArray();
}

void TestShippedData::existingFileIsKept()
{
    QFETCH(QByteArray, content);
    // The same path serves every row; writeFile truncates, so each row replaces the previous
    // content.
    const QString path = m_dir.filePath(QStringLiteral("kept/Velmora.mdb"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(writeFile(path, content));

    const Run run = mkdb(kDataDir, path);
    // Finding a file already at the output path counts as success, not as an error.
    QCOMPARE(run.exitCode, 0);
    // The builder must say in its output that it kept the file.
    QVERIFY2(run.output.contains(QStringLiteral("kept")), qPrintable(run.output));
    // Byte-for-byte unchanged, the empty file included.
    QCOMPARE(testsupport::fileContents(path), content);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".new")));
}

void TestShippedData::leftoverOfAnInterruptedBuildIsReplaced()
{
    // Only a stale ".new" file exists here; the database itself is absent.
    const QString path = m_dir.filePath(QStringLiteral("interrupted/Velmora.mdb"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(writeFile(path + QStringLiteral(".new"), QByteArray("half a database")));

    const Run run = mkdb(kDataDir, path);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // The stale ".new" must be gone once the build completes.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".new")));
    auto db = engine::Database::open(path, QString::fromUtf8(engine::kDefaultPasswordUtf8));
    // The rebuilt file must open with the default password and hold a full table, not the planted
    // bytes.
    QCOMPARE(db->rowCount(QStringLiteral("ZipCodeE")), qint64(kRows));
}

void TestShippedData::faultySourcesLeaveNoDatabase_data()
{
    // Each row names a source file, a substring to find and its replacement.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Changes one code that starts a line in the English file only, so the two languages disagree,
    // e.g. 10100 becomes 10101.
    QTest::addRow("a code differs between the languages")
        << QStringLiteral("zipcode_en.tsv") << QStringLiteral("\n10100\t") << QStringLiteral("\n10101\t");
    // Collapsing an empty field between two tabs removes one field from a Thai row.
    QTest::addRow("a row lacks a field") << QStringLiteral("zipcode_th.tsv") << QStringLiteral("\t\t") << QStringLiteral("\t");
    QTest::addRow("header renamed") << QStringLiteral("labels.tsv") << QStringLiteral("FontSize") << QStringLiteral("Size");
    QTest::addRow("no language row") << QStringLiteral("labels.tsv") << QStringLiteral("Lang\t") << QStringLiteral("Lingo\t");
    // Renaming MF999 to MF000 makes MF000 appear twice.
    QTest::addRow("repeated key") << QStringLiteral("labels.tsv") << QStringLiteral("MF999\t") << QStringLiteral("MF000\t");
}

void TestShippedData::faultySourcesLeaveNoDatabase()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    // The folder name comes from the data tag with spaces turned into hyphens, e.g. "repeated key"
    // becomes "faulty-repeated-key".
    const QString dir = copyOfData(QStringLiteral("faulty-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    const QString source = QDir(dir).filePath(file);
    QString text = QString::fromUtf8(testsupport::fileContents(source));
    // Only the last occurrence is altered; the QVERIFY below fails if the sources no longer
    // contain the text.
    const qsizetype at = text.lastIndexOf(from);
    QVERIFY(at >= 0);
    text.replace(at, from.size(), to);
    QVERIFY(writeFile(source, text.toUtf8()));

    const QString path = QDir(dir).filePath(QStringLiteral("out/Velmora.mdb"));
    const Run run = mkdb(dir, path);
    // Exactly 1: a timeout or crash gives -1 and fails, as does a build that succeeds.
    QVERIFY2(run.exitCode == 1, qPrintable(run.output));
    // A refused build must leave neither the output file nor its ".new" working file.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".new")));
}

// Runs under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestShippedData)
#include "tst_shipped_data.moc"
