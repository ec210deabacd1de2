/*
 * Keeps one storage reader process alive behind a function-local Reader: askStorageReadable sends
 * it a path and key, the caller works on, and storageReadable takes the rows it read. After a
 * failed write or read, the Reader kills the process, and the next send starts a new one.
 * refusedBy opens the database with SQLite under the key, inserts the row's fields into the table
 * inside a transaction, rolls it back, and reports whether a constraint refused the insert.
 */
#include "StorageYardstick.h"

#include <QDataStream>
#include <QFile>

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fuzzing {

namespace {

QByteArray quoted(const QString &name)
{
    QString q = name;
    // Doubles embedded quotes so that any name is a single quoted identifier: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

bool stepOk(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // A failed prepare leaves its own code in rc, which is neither ROW nor DONE, so it counts as a
    // failure.
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The storage reader, started once (a process per input would cost more than
// the input) and again after a file crashed it. A request is answered while
// the caller goes on with its own work; an answer nobody took is read and
// dropped before the next request.
class Reader {
public:
    ~Reader() { stop(); }

    void send(const QByteArray &request)
    {
        // Keeps requests and answers one to one on the pipe, so the next answer read belongs to
        // this request.
        if (m_waiting)
            receive();
        if (m_pid <= 0 && !start())
            return;
        // A failed write means the child is gone; stopping it lets the next send start a fresh
        // one.
        m_waiting = writeMessage(m_toChild, request);
        if (!m_waiting)
            stop();
    }

    std::optional<QByteArray> receive()
    {
        if (!m_waiting)
            return std::nullopt;
        // Cleared before reading, so a failed read is never read again, and receive without a
        // pending request gives nothing.
        m_waiting = false;
        std::optional<QByteArray> answer = readMessage(m_fromChild);
        if (!answer)
            stop();
        return answer;
    }

private:
    bool start()
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return false;
        }
        ::signal(SIGPIPE, SIG_IGN);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], STDIN_FILENO);
            ::dup2(fromChild[1], STDOUT_FILENO);
            // If exec fails, the child exits with 127; its pipe ends close, and the parent's first
            // read fails and stops it.
            const char *program = VELMORA_STORAGE_READER;
            ::execl(program, program, static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // Room for a whole answer: the reader is done with a file before it is asked for its rows.
        ::fcntl(fromChild[0], F_SETPIPE_SZ, 1 << 20);
        m_toChild = toChild[1];
        m_fromChild = fromChild[0];
        // A fork that failed sets m_pid to -1, so this returns false and send gives up on this
        // request.
        return m_pid > 0;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::close(m_toChild);
        ::close(m_fromChild);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // -1 marks no process, which makes the next send start one.
        m_pid = -1;
    }

    pid_t m_pid = -1;
    bool m_waiting = false;
    int m_toChild = -1;
    int m_fromChild = -1;
};

Reader &reader()
{
    // Made on first use; its destructor kills the child when the program exits.
    static Reader r;
    return r;
}

} // namespace

void askStorageReadable(const QString &path, const QString &key)
{
    QByteArray request;
    QDataStream requestStream(&request, QIODevice::WriteOnly);
    // The key goes as UTF-8 bytes, in the order the reader reads them: path, then key.
    requestStream << path << key.toUtf8();
    reader().send(request);
}

Tables storageReadable(bool *unavailable)
{
    const std::optional<QByteArray> answer = reader().receive();
    *unavailable = !answer;
    return answer ? fromBytes(*answer) : Tables();
}

bool refusedBy(const QString &path, const QString &key, const QString &table, qint64 rowid, const Row &row)
{
    sqlite3 *db = nullptr;
    // The handle is closed even when open fails, as SQLite may still have made one.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    QByteArrayList columns{"rowid"};
    QByteArrayList marks{"?"};
    sqlite3_stmt *st = nullptr;
    const QByteArray info = "PRAGMA table_info(" + quoted(table) + ")";
    if (sqlite3_prepare_v2(db, info.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW && columns.size() <= row.size()) {
            columns << quoted(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
            marks << "?";
        }
    sqlite3_finalize(st);
    int rc = SQLITE_ERROR;
    const QByteArray insert = "INSERT INTO " + quoted(table) + " (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")";
    if (stepOk(db, "BEGIN") && sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, rowid);
        // Binds fields from position 2; a Null cell is left unbound, which SQLite binds as NULL.
        for (int i = 0; i + 1 < columns.size(); ++i) {
            const Cell &c = row.at(i);
            if (c.type == SQLITE_INTEGER)
                sqlite3_bind_int64(st, i + 2, c.value.toLongLong());
            else if (c.type == SQLITE_FLOAT)
                sqlite3_bind_double(st, i + 2, c.value.toDouble());
            else if (c.type == SQLITE_TEXT)
                sqlite3_bind_text(st, i + 2, c.value.constData(), int(c.value.size()), SQLITE_TRANSIENT);
            else if (c.type == SQLITE_BLOB)
                sqlite3_bind_blob(st, i + 2, c.value.constData(), int(c.value.size()), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // Rolled back whether or not the insert ran, so nothing is stored.
    stepOk(db, "ROLLBACK");
    sqlite3_close(db);
    // Masking keeps the primary code of extended codes, e.g. SQLITE_CONSTRAINT_UNIQUE (2067) gives
    // 19, SQLITE_CONSTRAINT.
    return (rc & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace fuzzing
