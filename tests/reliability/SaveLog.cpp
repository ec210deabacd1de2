/*
 * Rebuilds the save and delete operations of worker runs from their printed output, with each
 * operation's lock time and outcome, then judges a final table against them. addRun parses one run
 * per call, adding to m_ops and the counters and collecting unexpected lines as complaints. check
 * reads those operations without changing them. It groups the operations that did not fail by key,
 * orders them by time, and accepts the last acknowledged state or any later unanswered one.
 */
#include "SaveLog.h"

#include <QSet>

#include <algorithm>
#include <optional>

void SaveLog::addRun(const QByteArray &output, bool killed)
{
    // A line cut off by the kill was never said.
    const qsizetype end = output.lastIndexOf('\n');
    // Keeps text only up to the last newline. With no newline at all, end is -1, nothing is kept,
    // and the run is reported as lacking READY.
    const QStringList lines = QString::fromUtf8(output.left(end + 1)).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.first() != QLatin1String("READY")) {
        m_complaints << QStringLiteral("a run without READY: ") + lines.value(0);
        return;
    }
    qsizetype open = -1; // index of the operation not yet answered
    std::optional<QPair<QString, qint64>> edit; // key and time of the last Edit
    bool done = false;
    for (const QString &line : lines.mid(1)) {
        const QStringList w = line.split(u' ');
        const QString &event = w.first();
        if (event == QLatin1String("EDIT") && w.size() == 3) {
            edit = {w[2], w[1].toLongLong()};
            open = -1;
        } else if (event == QLatin1String("TRY") && w.size() == 4) {
            Op op;
            op.key = w[2];
            op.value = w[3];
            // Takes the preceding EDIT's time only when that EDIT named this key; otherwise the
            // TRY's own time is used, as for an insert with no EDIT.
            op.time = edit && edit->first == op.key ? edit->second : w[1].toLongLong();
            m_ops.append(op);
            open = m_ops.size() - 1;
        } else if (event == QLatin1String("DELTRY") && w.size() == 2 && edit && edit->first == w[1]) {
            Op op;
            op.key = w[1];
            op.remove = true;
            op.time = edit->second;
            m_ops.append(op);
            open = m_ops.size() - 1;
        } else if ((event == QLatin1String("ACK") || event == QLatin1String("DEL")) && open >= 0
                   && m_ops[open].key == w.value(1) && (event == QLatin1String("DEL") || m_ops[open].value == w.value(2))) {
            // An answer counts only for the open operation with the same key, and for ACK also the
            // same value. A mismatched answer falls to the unexpected-line branch.
            m_ops[open].status = Status::Acked;
            ++(m_ops[open].remove ? m_deleted : m_acked);
            open = -1;
            edit.reset();
        } else if (event == QLatin1String("ERR") && w.size() >= 3) {
            // check drops Failed operations, so a save answered by ERR neither sets nor limits the
            // expected state; only error 1 is also a complaint.
            const int number = w[1].toInt();
            ++m_errors[number];
            if (open >= 0)
                m_ops[open].status = Status::Failed;
            if (number == 1)
                m_complaints << line;
            open = -1;
            edit.reset();
        } else if (event == QLatin1String("RESTORED")) {
            ++m_restores;
        } else if (event == QLatin1String("DONE")) {
            done = true;
        } else if (event == QLatin1String("SLOW")) {
            m_complaints << line;
        } else {
            m_complaints << QStringLiteral("unexpected line: ") + line;
        }
        // EDIT, TRY, DELTRY and ERR keep the remembered EDIT (ERR's branch already cleared it).
        // Every other event clears it, so a later TRY cannot borrow a stale time.
        if (event != QLatin1String("EDIT") && event != QLatin1String("TRY") && event != QLatin1String("DELTRY")
            && event != QLatin1String("ERR"))
            edit.reset();
    }
    // A killed run may leave one operation InFlight; check may accept its value. A run that ended
    // by itself must not.
    if (open >= 0) {
        if (killed)
            ++m_inFlight;
        else
            m_complaints << QStringLiteral("a run that ended by itself left a save unanswered");
    }
    if (!killed && !done)
        m_complaints << QStringLiteral("a run that was asked to stop did not say DONE");
}

QStringList SaveLog::check(const QMultiHash<QString, QString> &table, const QHash<QString, QString> &initial) const
{
    // These pointers into m_ops stay valid because check is const and m_ops does not change while
    // they are used.
    QHash<QString, QList<const Op *>> byKey;
    for (const Op &op : m_ops)
        if (op.status != Status::Failed)
            byKey[op.key].append(&op);

    QStringList problems;
    // Takes the union of table, initial and written keys, so a key missing from the table, or
    // present unexpectedly, is still checked.
    QSet<QString> keys(table.keyBegin(), table.keyEnd());
    for (auto it = initial.cbegin(); it != initial.cend(); ++it)
        keys.insert(it.key());
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        keys.insert(it.key());

    const QString absent = QStringLiteral("<absent>");
    for (const QString &key : std::as_const(keys)) {
        const QStringList stored = table.values(key);
        if (stored.size() > 1) {
            problems << QStringLiteral("%1 is stored %2 times").arg(key).arg(stored.size());
            continue;
        }
        const QString actual = stored.isEmpty() ? absent : stored.first();
        QList<const Op *> ops = byKey.value(key);
        // std::sort is not stable, so operations with equal times have no fixed order.
        std::sort(ops.begin(), ops.end(), [](const Op *a, const Op *b) { return a->time < b->time; });
        auto stateOf = [&](const Op *op) { return op->remove ? absent : op->value; };
        qsizetype lastAcked = -1;
        for (qsizetype i = 0; i < ops.size(); ++i)
            if (ops[i]->status == Status::Acked)
                lastAcked = i;
        // Example: TRY v1 acked at 10 and TRY v2 in flight at 20 give {v1, v2}; had v2 been acked,
        // only v2 would be allowed. An acked delete gives <absent>.
        QStringList allowed{lastAcked >= 0 ? stateOf(ops[lastAcked]) : initial.value(key, absent)};
        // Unanswered operations before the last acknowledged one are not allowed, because the
        // acknowledged one came later.
        for (qsizetype i = lastAcked + 1; i < ops.size(); ++i)
            allowed << stateOf(ops[i]); // in flight when its writer died
        if (!allowed.contains(actual))
            problems << QStringLiteral("%1 holds '%2', expected one of '%3'").arg(key, actual, allowed.join(QStringLiteral("', '")));
    }
    return problems;
}
