// A copy of the program that saves records in a loop, for the crash and soak
// tests. Opens the database named on the command line (the password comes on
// the first line of standard input), opens a cursor on ZipCodeE and runs random
// operations through engine::Recordset until it gets SIGTERM or is killed.
//
//   reliability_worker PATH SEED TAG OPS [PAUSE_MS]
//
// OPS picks the operations: i insert (AddNew/Update), e correct (Edit/Update),
// r restore (Edit, assign, Move 0), c cancel (Edit, assign, CancelUpdate),
// d delete (Edit/Delete), o reopen the cursor (to see other copies' rows).
// OPS "hold": hold the first row open for correction, start `sleep 30`, say
// "HOLDING <its pid>" and wait to be killed.
// PAUSE_MS: a random pause of up to that many milliseconds between operations.
// Every value written is unique: "<TAG>-<n>". One line per event, flushed:
//   READY
//   EDIT <ns> <key>      the record lock is held from this moment (ns: CLOCK_MONOTONIC)
//   TRY <ns> <key> <value>   about to store (an insert's key is new)
//   ACK <key> <value>        Update returned: the save is acknowledged
//   DELTRY <key> / DEL <key> about to delete / deleted
//   RESTORED <key>           an assignment was dropped and the stored value shown again
//   ERR <number> <key>       an engine error ended the operation
//   SLOW <ms> <op>           an operation took longer than the busy timeout
//   DONE
#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void say(const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr qint64 kBusyTimeoutMs = 10000;

class Worker {
public:
    Worker(engine::Database &db, quint64 seed, const QString &tag, const QString &ops)
        : m_db(db), m_rng(seed), m_tag(tag), m_ops(ops)
    {
        reopen();
    }

    void step()
    {
        const QChar op = m_ops.at(int(m_rng.bounded(m_ops.size())));
        QElapsedTimer timer;
        timer.start();
        QString key;
        try {
            switch (op.unicode()) {
            case 'i':
                insert(key);
                break;
            case 'o':
                reopen();
                break;
            default:
                change(op, key);
                break;
            }
        } catch (const engine::Error &e) {
            say(QStringLiteral("ERR %1 %2").arg(e.number()).arg(key.isEmpty() ? QStringLiteral("-") : key));
            // Whatever was open is dropped, as the window's Restore would.
            if (m_rs->editMode() != engine::Recordset::EditMode::None)
                m_rs->CancelUpdate();
        }
        if (timer.elapsed() > kBusyTimeoutMs)
            say(QStringLiteral("SLOW %1 %2").arg(timer.elapsed()).arg(op));
    }

private:
    QString nextValue() { return QStringLiteral("%1-%2").arg(m_tag).arg(++m_count); }

    void reopen()
    {
        engine::QueryDef query(m_db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
        auto rs = query.OpenRecordset();
        QStringList keys;
        engine::Statement st = m_db.prepare(QStringLiteral("SELECT ZipCode FROM ZipCodeE"));
        while (st.step())
            keys << st.text(0);
        m_rs = std::move(rs);
        m_keys = keys;
    }

    void insert(QString &key)
    {
        key = QStringLiteral("n-") + nextValue();
        const QString value = nextValue();
        m_rs->AddNew();
        m_rs->setField(QStringLiteral("ZipCode"), key);
        m_rs->setField(QStringLiteral("City"), m_tag);
        m_rs->setField(QStringLiteral("Note"), value);
        say(QStringLiteral("TRY %1 %2 %3").arg(nowNs()).arg(key, value));
        m_rs->Update();
        say(QStringLiteral("ACK %1 %2").arg(key, value));
        m_keys << key;
    }

    void change(QChar op, QString &key)
    {
        if (m_keys.isEmpty())
            return;
        key = m_keys.at(int(m_rng.bounded(m_keys.size())));
        m_rs->FindFirst(engine::Criteria().eq(QStringLiteral("ZipCode"), key));
        if (m_rs->NoMatch()) {
            m_keys.removeAll(key);
            return;
        }
        m_rs->Edit();
        say(QStringLiteral("EDIT %1 %2").arg(nowNs()).arg(key));
        if (op == u'e') {
            const QString value = nextValue();
            m_rs->setField(QStringLiteral("Note"), value);
            say(QStringLiteral("TRY %1 %2 %3").arg(nowNs()).arg(key, value));
            m_rs->Update();
            say(QStringLiteral("ACK %1 %2").arg(key, value));
        } else if (op == u'r' || op == u'c') {
            m_rs->setField(QStringLiteral("Note"), QStringLiteral("never stored"));
            if (op == u'r')
                m_rs->Move(0);
            else
                m_rs->CancelUpdate();
            // The row as stored now (another copy may have saved it the moment
            // the lock was let go), never the dropped assignment.
            if (m_rs->field(QStringLiteral("Note")).toString() == QLatin1String("never stored"))
                say(QStringLiteral("ERR 1 %1 restore kept the dropped value").arg(key));
            else
                say(QStringLiteral("RESTORED %1").arg(key));
        } else if (op == u'd') {
            say(QStringLiteral("DELTRY %1").arg(key));
            m_rs->Delete();
            say(QStringLiteral("DEL %1").arg(key));
            m_keys.removeAll(key);
        }
    }

    engine::Database &m_db;
    QRandomGenerator m_rng;
    QString m_tag;
    QString m_ops;
    quint64 m_count = 0;
    std::unique_ptr<engine::Recordset> m_rs;
    QStringList m_keys;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    QTextStream in(stdin);
    in.setEncoding(QStringConverter::Utf8);
    const QString password = in.readLine();
    const QString path = QString::fromLocal8Bit(argv[1]);
    const quint64 seed = QByteArray(argv[2]).toULongLong();
    const QString tag = QString::fromLocal8Bit(argv[3]);
    const QString ops = QString::fromLatin1(argv[4]);
    const int pauseMs = argc > 5 ? QByteArray(argv[5]).toInt() : 0;
    if (ops.isEmpty())
        return 2;
    try {
        auto db = engine::Database::open(path, password);
        if (ops == QLatin1String("hold")) {
            // Holds the first row open for correction, starts a program, and
            // waits to be killed: the program must not inherit the lock.
            engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
            auto rs = query.OpenRecordset();
            rs->Edit();
            QProcess child;
            child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            if (!child.waitForStarted())
                return 3;
            say(QStringLiteral("READY"));
            say(QStringLiteral("HOLDING %1").arg(child.processId()));
            for (;;)
                QThread::sleep(1);
        }
        Worker worker(*db, seed, tag, ops);
        say(QStringLiteral("READY"));
        QRandomGenerator pauses(seed ^ 0x9e3779b97f4a7c15ULL);
        while (!g_stop) {
            worker.step();
            if (pauseMs > 0)
                QThread::msleep(pauses.bounded(pauseMs + 1));
        }
    } catch (const engine::Error &e) {
        say(QStringLiteral("ERR %1 - %2").arg(e.number()).arg(e.description()));
        return 1;
    }
    say(QStringLiteral("DONE"));
    return 0;
}
