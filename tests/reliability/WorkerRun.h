#pragma once
// Starting reliability_worker runs on a database file and reading them back.
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QString>

#include <memory>

/// One reliability_worker process.
/// An integer from the environment (the long runs of scripts/soak.sh set them), or `fallback`.
int envInt(const char *name, int fallback);
/// The seed of a randomised run: VELMORA_SEED when set (to repeat a run), else a fresh one; logged.
quint64 runSeed();

class WorkerRun {
public:
    WorkerRun(const QString &path, quint64 seed, const QString &tag, const QString &ops, int pauseMs = 0)
    {
        m_process.start(QStringLiteral(RELIABILITY_WORKER),
                        {path, QString::number(seed), tag, ops, QString::number(pauseMs)});
        m_process.waitForStarted(10000);
        m_process.write(testsupport::password().toUtf8() + '\n');
        m_timer.start();
    }
    ~WorkerRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    /// Collects what the worker said so far; true while it runs.
    bool poll()
    {
        const QByteArray more = m_process.readAllStandardOutput();
        if (!more.isEmpty()) {
            m_output += more;
            m_timer.restart();
        }
        return m_process.state() != QProcess::NotRunning;
    }
    /// Waits until the worker said READY (it has the file open); false after `ms`.
    bool waitReady(int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_output.startsWith("READY\n")) {
            if (t.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
            poll();
        }
        return true;
    }
    /// SIGKILL, then everything it said.
    QByteArray kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
        poll();
        return m_output;
    }
    /// SIGTERM: the worker finishes its operation and says DONE.
    QByteArray stop(bool *clean)
    {
        m_process.terminate();
        const bool finished = m_process.waitForFinished(30000);
        poll();
        *clean = finished && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        return m_output;
    }
    /// Milliseconds since the worker last said something.
    qint64 silentFor() const { return m_timer.elapsed(); }
    QByteArray output() const { return m_output; }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_output;
    QElapsedTimer m_timer;
};

/// The rows of ZipCodeE in `path` as key -> Note.
QMultiHash<QString, QString> notesByKey(const QString &path);
/// Rows "k-000"... with notes "initial-<n>", for makeDatabase; their notes by key in `notes`.
QList<testsupport::ZipRow> startingRows(int count, QHash<QString, QString> *notes);
