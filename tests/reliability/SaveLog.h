#pragma once
// The acknowledged saves of reliability_worker runs, and the check of a final
// table against them.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class SaveLog {
public:
    /// Adds the output of one worker run. `killed`: the run ended by SIGKILL, so
    /// its last operation may have been in flight; a run that ended by itself
    /// must have finished every operation.
    void addRun(const QByteArray &output, bool killed);

    /// Checks the table (key -> every Note stored under that key) against the
    /// saves: each key holds the value of its last acknowledged save, or of a
    /// save that was in flight after it when its writer died; an acknowledged
    /// delete stays deleted; a key appears at most once; keys nobody wrote
    /// keep `initial`. Returns the problems found (empty when none).
    QStringList check(const QMultiHash<QString, QString> &table, const QHash<QString, QString> &initial) const;

    qint64 acknowledgedSaves() const { return m_acked; }
    qint64 acknowledgedDeletes() const { return m_deleted; }
    /// Runs killed with an operation in flight.
    qint64 killedInFlight() const { return m_inFlight; }
    /// Engine errors reported by the workers, by number.
    const QMap<int, qint64> &errors() const { return m_errors; }
    /// Lines that are not events of a sound run (SLOW, a failed restore, a
    /// run without READY, ...).
    const QStringList &complaints() const { return m_complaints; }
    qint64 restores() const { return m_restores; }

private:
    enum class Status { InFlight, Acked, Failed };
    struct Op {
        qint64 time = 0; // when the record lock was held (an insert: when it was stored)
        QString key;
        bool remove = false;
        QString value;
        Status status = Status::InFlight;
    };
    QList<Op> m_ops;
    qint64 m_acked = 0, m_deleted = 0, m_inFlight = 0, m_restores = 0;
    QMap<int, qint64> m_errors;
    QStringList m_complaints;
};
