// Replays the inputs kept in tests/data/fuzz/ (found by the fuzz targets of
// fuzz/, or seeds of them) through the same checks the fuzz targets make.
#include "FuzzChecks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kInputs = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/fuzz");
}

class TstFuzzReplay : public QObject {
    Q_OBJECT

    static void addInputs(const QString &target)
    {
        QTest::addColumn<QString>("file");
        const QDir dir(kInputs + u'/' + target);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void criteria_data() { addInputs(QStringLiteral("criteria")); }
    void criteria()
    {
        QFETCH(QString, file);
        const QString problem = fuzzing::checkCriteria(read(file));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void database_data()
    {
        addInputs(QStringLiteral("database"));
        QTest::newRow("seed") << QString(); // the healthy seed, made here
    }
    void database()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QByteArray input = file.isEmpty() ? fuzzing::seedDatabase(dir.path()) : read(file);
        QVERIFY(!input.isEmpty());
        QElapsedTimer timer;
        timer.start();
        const QString problem = fuzzing::checkDatabase(input, dir.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The program opens (and repairs) this file at start-up: it must not keep the user waiting.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TstFuzzReplay)
#include "tst_fuzzreplay.moc"
