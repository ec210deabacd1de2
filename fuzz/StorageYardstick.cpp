#include "StorageYardstick.h"

#include <QDataStream>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>
#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fuzzing {

namespace {

QByteArray quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

Row rowOf(sqlite3_stmt *st)
{
    Row row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        Cell cell;
        cell.type = sqlite3_column_type(st, c);
        if (cell.type == SQLITE_INTEGER)
            cell.value = QByteArray::number(sqlite3_column_int64(st, c));
        else if (cell.type == SQLITE_FLOAT)
            cell.value = QByteArray::number(sqlite3_column_double(st, c), 'g', 17);
        else if (cell.type == SQLITE_BLOB)
            cell.value = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        if (cell.type != SQLITE_NULL && cell.type != SQLITE_BLOB)
            cell.text = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        if (cell.type == SQLITE_TEXT)
            cell.value = cell.text;
        row.append(cell);
    }
    return row;
}

// The storage reads an overflow page past the end of the file as a page of
// zeros, without an error: a text with a zero byte in it may be made up so.
bool zeroFilled(const Row &row)
{
    return std::any_of(row.begin(), row.end(), [](const Cell &c) { return c.type == SQLITE_TEXT && c.value.contains('\0'); });
}

bool stepOk(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

sqlite3 *openKeyed(const QString &path, const QString &key, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    // Without the check a cell pointer past the end of its page has the
    // storage read whatever memory lies there, and call it a row.
    sqlite3_exec(db, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
    return db;
}

} // namespace

QMap<QString, QMap<qint64, Row>> storageReadable(const QString &path, const QString &key)
{
    QMap<QString, QMap<qint64, Row>> tables;
    sqlite3 *db = openKeyed(path, key, SQLITE_OPEN_READONLY);
    if (!db)
        return tables;
    QStringList names;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND rootpage > 1", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &table : std::as_const(names)) {
        if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        // Most tables read through in one go: a scan that ends without an
        // error, with nothing failed in its read transaction, read every row.
        QMap<qint64, Row> scanned;
        QSet<qint64> twice;
        bool whole = false;
        if (stepOk(db, "BEGIN")) {
            const QByteArray all = "SELECT rowid, * FROM " + quoted(table);
            int rc = SQLITE_ERROR;
            if (sqlite3_prepare_v2(db, all.constData(), -1, &st, nullptr) == SQLITE_OK) {
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    const qint64 id = sqlite3_column_int64(st, 0);
                    if (scanned.contains(id))
                        twice.insert(id);
                    Row row = rowOf(st);
                    row.removeFirst();
                    if (!zeroFilled(row))
                        scanned.insert(id, row);
                }
            }
            whole = rc == SQLITE_DONE && stepOk(db, "SELECT count(*) FROM sqlite_master");
            sqlite3_finalize(st);
            stepOk(db, "ROLLBACK");
        }
        if (whole) {
            for (qint64 id : std::as_const(twice))
                scanned.remove(id);
            tables.insert(table, scanned);
            continue;
        }
        QSet<qint64> ids;
        for (const char *order : {"", " ORDER BY rowid DESC"}) {
            QSet<qint64> seen;
            const QByteArray sql = "SELECT rowid FROM " + quoted(table) + order;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    const qint64 id = sqlite3_column_int64(st, 0);
                    if (seen.contains(id))
                        twice.insert(id);
                    seen.insert(id);
                }
            }
            sqlite3_finalize(st);
            ids.unite(seen);
        }
        const QByteArray one = "SELECT * FROM " + quoted(table) + " WHERE rowid = ?";
        for (qint64 id : std::as_const(ids)) {
            if (twice.contains(id) || !stepOk(db, "BEGIN"))
                continue;
            if (sqlite3_prepare_v2(db, one.constData(), -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_int64(st, 1, id);
                if (sqlite3_step(st) == SQLITE_ROW) {
                    const Row row = rowOf(st);
                    if (stepOk(db, "SELECT count(*) FROM sqlite_master") && !zeroFilled(row))
                        tables[table].insert(id, row);
                }
            }
            sqlite3_finalize(st);
            stepOk(db, "ROLLBACK");
        }
    }
    sqlite3_close(db);
    return tables;
}

namespace {

void write(QDataStream &out, const QMap<QString, QMap<qint64, Row>> &tables)
{
    out << qint64(tables.size());
    for (auto table = tables.begin(); table != tables.end(); ++table) {
        out << table.key() << qint64(table->size());
        for (auto row = table->begin(); row != table->end(); ++row) {
            out << row.key() << qint64(row->size());
            for (const Cell &c : *row)
                out << c.type << c.value << c.text;
        }
    }
}

QMap<QString, QMap<qint64, Row>> read(QDataStream &in)
{
    QMap<QString, QMap<qint64, Row>> tables;
    qint64 tableCount = 0;
    in >> tableCount;
    for (qint64 t = 0; t < tableCount && in.status() == QDataStream::Ok; ++t) {
        QString name;
        qint64 rowCount = 0;
        in >> name >> rowCount;
        QMap<qint64, Row> &rows = tables[name];
        for (qint64 r = 0; r < rowCount && in.status() == QDataStream::Ok; ++r) {
            qint64 id = 0, cells = 0;
            in >> id >> cells;
            Row row;
            for (qint64 c = 0; c < cells && in.status() == QDataStream::Ok; ++c) {
                Cell cell;
                in >> cell.type >> cell.value >> cell.text;
                row.append(cell);
            }
            rows.insert(id, row);
        }
    }
    return tables;
}

} // namespace

namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool readAll(int fd, char *to, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::read(fd, to + done, size_t(size - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A process of its own that reads files through the storage on request, made
// once (a fork per input would cost more than the input) and made again when
// a file crashed it. Requests and answers are a 64-bit length and the bytes.
class Reader {
public:
    ~Reader() { stop(); }

    std::optional<QByteArray> ask(const QByteArray &request)
    {
        if (m_pid <= 0 && !start())
            return std::nullopt;
        qint64 size = request.size();
        QByteArray answer;
        if (writeAll(m_toChild, QByteArray(reinterpret_cast<const char *>(&size), sizeof size) + request)
            && readAll(m_fromChild, reinterpret_cast<char *>(&size), sizeof size)) {
            answer.resize(size);
            if (readAll(m_fromChild, answer.data(), size))
                return answer;
        }
        stop();
        return std::nullopt;
    }

private:
    bool start()
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0)
            return false;
        if (::pipe(fromChild) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return false;
        }
        ::signal(SIGPIPE, SIG_IGN);
        m_pid = ::fork();
        if (m_pid == 0) {
            // A crash of the storage ends this process alone, silently: the
            // sanitizer's and the fuzzer's handlers belong to the caller.
            for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
                ::signal(signal, SIG_DFL);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            serve(toChild[0], fromChild[1]);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_toChild = toChild[1];
        m_fromChild = fromChild[0];
        return m_pid > 0;
    }

    [[noreturn]] static void serve(int in, int out)
    {
        for (qint64 size = 0; readAll(in, reinterpret_cast<char *>(&size), sizeof size);) {
            QByteArray request(size, Qt::Uninitialized);
            if (!readAll(in, request.data(), size))
                break;
            QString path, key;
            QDataStream requestStream(request);
            requestStream >> path >> key;
            QByteArray answer;
            QDataStream stream(&answer, QIODevice::WriteOnly);
            write(stream, storageReadable(path, key));
            size = answer.size();
            if (!writeAll(out, QByteArray(reinterpret_cast<const char *>(&size), sizeof size) + answer))
                break;
        }
        ::_exit(0);
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::close(m_toChild);
        ::close(m_fromChild);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

} // namespace

QMap<QString, QMap<qint64, Row>> storageReadableApart(const QString &path, const QString &key, bool *crashed)
{
    static Reader reader;
    QByteArray request;
    QDataStream requestStream(&request, QIODevice::WriteOnly);
    requestStream << path << key;
    const std::optional<QByteArray> answer = reader.ask(request);
    *crashed = !answer;
    if (!answer)
        return {};
    QDataStream in(*answer);
    return read(in);
}

bool sameRow(const Row &a, const Row &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const bool aPlain = a[i].type == SQLITE_NULL || a[i].type == SQLITE_BLOB;
        const bool bPlain = b[i].type == SQLITE_NULL || b[i].type == SQLITE_BLOB;
        if (aPlain || bPlain ? a[i].type != b[i].type || a[i].value != b[i].value : a[i].text != b[i].text)
            return false;
    }
    return true;
}

bool refusedBy(const QString &path, const QString &key, const QString &table, qint64 rowid, const Row &row)
{
    sqlite3 *db = openKeyed(path, key, SQLITE_OPEN_READWRITE);
    if (!db)
        return false;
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
    stepOk(db, "ROLLBACK");
    sqlite3_close(db);
    return (rc & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace fuzzing
