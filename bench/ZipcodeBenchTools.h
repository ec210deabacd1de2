/*
 * Gives bench_zipcode its reference side and its event-loop probe. Raw holds a SQLCipher
 * connection that it never closes and runs hand-written statements on it; prepare stops the
 * process on any failure, and bind and text convert between QString and UTF-8. cursor, states and
 * stateRows repeat the reads the window makes, and they feed the text into g_sink so the compiler
 * keeps them. Probe counts the paint events of a progress bar and runs one operation inside its
 * own event loop with a timer ticking, so a long gap between ticks shows how long the loop was
 * blocked. reportProbe prints the medians of several Probe results.
 */
#pragma once

// What bench_zipcode measures against and with: raw SQLCipher statements on
// the window's own file (the reference), and the probe of the event loop.
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include <sqlite3.h>

namespace zipbench {

constexpr int kTickMs = 10; // the event-loop probe's interval

// Each read adds its text length here, so the reads are kept when the code is optimised. Because
// it is inline, every translation unit shares one variable.
inline volatile qint64 g_sink = 0;

// ---- The raw side -----------------------------------------------------------

class Raw {
public:
    explicit Raw(sqlite3 *db) : m_db(db) {}

    sqlite3_stmt *prepare(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        // qFatal ends the process, so a caller always gets a prepared statement back and must
        // finalize it.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("prepare failed: %s", sqlite3_errmsg(m_db));
        return st;
    }

    static void bind(sqlite3_stmt *st, int index, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because `utf8` is destroyed when bind
        // returns.
        sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }

    static QString text(sqlite3_stmt *st, int column)
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        // A NULL column becomes a null QString. The length comes from sqlite3_column_bytes, which
        // is called after sqlite3_column_text and so counts the UTF-8 bytes.
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, column)) : QString();
    }

    void exec(const char *sql) const
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s failed: %s", sql, sqlite3_errmsg(m_db));
    }

    /// The row ids of `table` in `order`, then the first row's fields: what a
    /// keyset cursor needs to open.
    void cursor(const QString &table, const QString &order) const
    {
        // Ties in `order` are broken by rowid, which gives a total order that is the same on every
        // run.
        sqlite3_stmt *ids = prepare(QStringLiteral("SELECT rowid FROM %1 ORDER BY %2, rowid").arg(table, order));
        std::vector<qint64> keys;
        while (sqlite3_step(ids) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_finalize(ids);
        sqlite3_stmt *row = prepare(
            QStringLiteral("SELECT rowid, ZipCode, City, State, Postoffice, Note FROM %1 WHERE rowid = ?").arg(table));
        // Only the first key is fetched, because a keyset cursor opens on its first record.
        sqlite3_bind_int64(row, 1, keys.front());
        if (sqlite3_step(row) == SQLITE_ROW)
            readRow(row);
        sqlite3_finalize(row);
    }

    QStringList states(const QString &table) const
    {
        sqlite3_stmt *st = prepare(QStringLiteral("SELECT DISTINCT State FROM %1 ORDER BY State").arg(table));
        QStringList values;
        while (sqlite3_step(st) == SQLITE_ROW)
            values << text(st, 0);
        sqlite3_finalize(st);
        return values;
    }

    /// The list of one state: city, code and note of its rows in City order.
    qsizetype stateRows(const QString &table, const QString &state) const
    {
        sqlite3_stmt *st = prepare(
            QStringLiteral("SELECT City, ZipCode, Note FROM %1 WHERE State = ? ORDER BY City, rowid").arg(table));
        bind(st, 1, state);
        // The rows are copied into QStrings, as a list would hold them, although only their count
        // is returned.
        std::vector<std::array<QString, 3>> rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({text(st, 0), text(st, 1), text(st, 2)});
        sqlite3_finalize(st);
        return qsizetype(rows.size());
    }

    static void readRow(sqlite3_stmt *st)
    {
        // Reads columns 1 to 5 and skips the rowid in column 0, matching the column layout of the
        // row statement in cursor.
        for (int c = 1; c <= 5; ++c)
            g_sink = g_sink + text(st, c).size();
    }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db;
};

// ---- The event-loop probe ---------------------------------------------------

/// Runs an operation inside the event loop with a timer ticking every kTickMs
/// and reports the longest time between two event-loop visits (the start and
/// end of the operation count as visits), and how often the progress bar was
/// painted meanwhile.
class Probe : public QObject {
public:
    // The filter sees every event sent to the bar, and eventFilter counts the Paint events among
    // them.
    explicit Probe(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }

    struct Result {
        double totalMs = 0;
        double longestGapMs = 0;
        int ticks = 0;
        int barPaints = 0;
        int barValues = 0;
    };

    Result run(const std::function<void()> &operation)
    {
        Result result;
        QElapsedTimer clock;
        // `last` starts at 0, so the first gap is measured from the moment the clock starts.
        qint64 last = 0;
        QTimer ticker;
        ticker.setInterval(kTickMs);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            result.longestGapMs = std::max(result.longestGapMs, double(now - last) / 1e6);
            last = now;
            ++result.ticks;
        });
        // The connection is kept so it can be dropped after the run; otherwise a later
        // valueChanged would write into this finished `result`.
        const auto values = QObject::connect(m_bar, &QProgressBar::valueChanged, [&] { ++result.barValues; });
        m_paints = 0;
        QEventLoop loop;
        // A zero-delay single shot starts the operation only once loop.exec() is running. Ticks
        // then fire only when the operation hands control back to the event loop. For example, an
        // operation of 55 ms that never does so gets no ticks, and its longest gap is 55 ms.
        QTimer::singleShot(0, &loop, [&] {
            ticker.start();
            clock.start();
            operation();
            const qint64 now = clock.nsecsElapsed();
            // This closes the last gap, from the final tick (or the start) to the end of the
            // operation.
            result.longestGapMs = std::max(result.longestGapMs, double(now - last) / 1e6);
            result.totalMs = double(now) / 1e6;
            ticker.stop();
            loop.quit();
        });
        loop.exec();
        QObject::disconnect(values);
        result.barPaints = m_paints;
        return result;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint)
            ++m_paints;
        return QObject::eventFilter(watched, event);
    }

private:
    QProgressBar *m_bar;
    int m_paints = 0;
};

inline void reportProbe(const char *name, const std::vector<Probe::Result> &runs)
{
    std::vector<double> total, gap;
    int paints = 0, values = 0;
    for (const auto &r : runs) {
        total.push_back(r.totalMs);
        gap.push_back(r.longestGapMs);
        paints += r.barPaints;
        values += r.barValues;
    }
    // The per-run paint and value counts are integer averages; `worst` is the largest gap of any
    // run.
    std::printf("%-44s took %9.1f ms  longest gap %7.1f ms  (worst %7.1f)  PrgLoad paints %d, values %d per run\n",
                name, bench::median(total), bench::median(gap), *std::max_element(gap.begin(), gap.end()),
                paints / int(runs.size()), values / int(runs.size()));
    std::fflush(stdout);
}

} // namespace zipbench
