// Which notice a failure of the database file gets: one label per class of
// failure, each with a text in both languages.
#include "platform/StorageNotice.h"
#include "engine/Error.h"
#include "support/TestDb.h"

#include <QtTest>

using namespace testsupport;

// Each data row maps an engine error code, together with whether the database is on a server, to a
// notice label; an empty label means the failure gets no storage notice.
class TstStorageNotice : public QObject {
    Q_OBJECT

private slots:
    void labelOfEachFailure_data()
    {
        QTest::addColumn<int>("error");
        // The same code can get a different label on a server: ErrIo is ER53 for a file but SV001
        // on a server.
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("label");
        QTest::addRow("read-only") << int(engine::ErrReadOnly) << false << "ER51";
        QTest::addRow("disk full") << int(engine::ErrDiskFull) << false << "ER52";
        QTest::addRow("disk or network error") << int(engine::ErrIo) << false << "ER53";
        QTest::addRow("file moved or deleted") << int(engine::ErrFileNotFound) << false << "ER54";
        QTest::addRow("record locked") << int(engine::ErrRecordLocked) << false << "";
        QTest::addRow("damaged, met in use") << int(engine::ErrDatabaseDamaged) << false << "ER70";
        QTest::addRow("a planted file beside it") << int(engine::ErrFileRefused) << false << "ER71";
        QTest::addRow("busy") << int(engine::ErrBusy) << false << "";
        QTest::addRow("in use by a repair") << int(engine::ErrFileInUse) << false << "";
        // A wrong password gets no notice for a file, but SV002 on a server.
        QTest::addRow("wrong password of a file") << int(engine::ErrNotValidPassword) << false << "";
        QTest::addRow("other") << int(engine::ErrInternal) << false << "";
        QTest::addRow("server gone") << int(engine::ErrIo) << true << "SV001";
        QTest::addRow("server refused the login") << int(engine::ErrNotValidPassword) << true << "SV002";
        QTest::addRow("no such database on the server") << int(engine::ErrServerDatabaseNotFound) << true << "SV003";
        QTest::addRow("server did not answer in time") << int(engine::ErrBusy) << true << "SV004";
        QTest::addRow("record locked on a server") << int(engine::ErrRecordLocked) << true << "";
        QTest::addRow("changed on a server") << int(engine::ErrWriteConflict) << true << "";
    }

    void labelOfEachFailure()
    {
        QFETCH(int, error);
        QFETCH(bool, onServer);
        QFETCH(QString, label);
        // The description is the same in every row, so only the code and the onServer flag decide
        // the label.
        QCOMPARE(storageFailureLabel(engine::Error(error, QStringLiteral("description")), onServer), label);
    }

    // Every notice key has a text in both languages, each its own.
    void everyNoticeHasBothTexts()
    {
        // The keys are kReadOnlyNoticeLabel and every non-empty label from the data table, 11 in
        // all.
        const QStringList keys = {QString::fromLatin1(kReadOnlyNoticeLabel), QStringLiteral("ER51"), QStringLiteral("ER52"),
                                  QStringLiteral("ER53"), QStringLiteral("ER54"), QStringLiteral("ER70"),
                                  QStringLiteral("ER71"), QStringLiteral("SV001"),
                                  QStringLiteral("SV002"), QStringLiteral("SV003"), QStringLiteral("SV004")};
        QSet<QString> texts;
        for (const QString &key : keys) {
            const QList<LabelRow> labels = shippedLabels();
            const auto row = std::find_if(labels.begin(), labels.end(), [&](const LabelRow &r) { return r.id == key; });
            QVERIFY2(row != labels.end(), qPrintable(key));
            // Both texts must be non-blank after trimming and must differ from each other.
            QVERIFY2(!row->english.trimmed().isEmpty() && !row->other.trimmed().isEmpty() && row->english != row->other,
                     qPrintable(key));
            texts << row->english << row->other;
        }
        // The set removes duplicates, so its size equals twice the key count (22 for 11 keys) only
        // if no text is shared between keys or between the two languages.
        QCOMPARE(texts.size(), keys.size() * 2);
    }
};

QTEST_GUILESS_MAIN(TstStorageNotice)
#include "tst_storagenotice.moc"
