/*
 * Reads back the notes of a database file, builds numbered starting rows whose notes form the
 * expected initial state, and takes run sizes and the seed from the environment.
 */
#include "WorkerRun.h"

#include "engine/Database.h"

#include <QRandomGenerator>

QMultiHash<QString, QString> notesByKey(const QString &path)
{
    auto db = engine::Database::open(path, testsupport::password());
    engine::Statement st = db->prepare(QStringLiteral("SELECT ZipCode, Note FROM ZipCodeE"));
    QMultiHash<QString, QString> rows;
    while (st.step())
        rows.insert(st.text(0), st.isNull(1) ? QStringLiteral("<null>") : st.text(1));
    return rows;
}

QList<testsupport::ZipRow> startingRows(int count, QHash<QString, QString> *notes)
{
    QList<testsupport::ZipRow> rows;
    for (int i = 0; i < count; ++i) {
        // Width 3 is only a minimum: i=7 gives k-007, i=1000 gives k-1000.
        const QString key = QStringLiteral("k-%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString note = QStringLiteral("initial-%1").arg(i);
        rows.append({key, QStringLiteral("City %1").arg(i), QStringLiteral("State %1").arg(i % 5), QVariant(), note});
        notes->insert(key, note);
    }
    return rows;
}

int envInt(const char *name, int fallback)
{
    // A variable that is set but not a number yields 0, not fallback.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

quint64 runSeed()
{
    // An unparsable VELMORA_SEED yields seed 0.
    const quint64 seed = qEnvironmentVariableIsSet("VELMORA_SEED") ? qEnvironmentVariable("VELMORA_SEED").toULongLong()
                                                                  : QRandomGenerator::global()->generate();
    qInfo("seed %llu (VELMORA_SEED repeats the run)", seed);
    return seed;
}
