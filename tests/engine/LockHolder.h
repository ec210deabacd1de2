#pragma once
// Drives the storage_lockholder program: a second copy of the program in its
// own process, answering one command per line.
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QtTest>

class LockHolder {
public:
    /// Starts the holder on `path`; extra arguments select other modes. With
    /// `account` (arguments of setpriv, such as "--reuid=65534 ...") it runs as
    /// that OS account.
    explicit LockHolder(const QString &path, const QStringList &extra = {}, const QString &pw = testsupport::password(),
                        const QStringList &account = {})
    {
        const QStringList arguments = QStringList{path} + extra;
        if (account.isEmpty())
            m_process.start(QStringLiteral(LOCKHOLDER), arguments);
        else
            m_process.start(QStringLiteral("setpriv"), account + QStringList{QStringLiteral(LOCKHOLDER)} + arguments);
        m_started = m_process.waitForStarted(10000);
        m_process.write(pw.toUtf8() + '\n');
    }
    ~LockHolder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    /// The next line the holder says ("ready" or "error N" first).
    QString answer(int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            if (timer.elapsed() > timeoutMs || !m_process.waitForReadyRead(int(timeoutMs - timer.elapsed())))
                if (!m_process.canReadLine())
                    return QStringLiteral("<no answer>");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QString command(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        return answer();
    }

    /// SIGKILL, as a crash or a killed program would end.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QProcess &process() { return m_process; }
    bool started() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};
