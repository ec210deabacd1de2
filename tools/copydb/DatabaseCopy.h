#pragma once

#include <QList>
#include <QString>

/// Copies every row of the three tables of a database to another storage:
/// an encrypted file to a PostgreSQL server or back (or file to file, server
/// to server). Row ids are kept, and the labels travel with the postal codes.
class DatabaseCopy {
public:
    struct Copied {
        QString table;
        qint64 rows = 0;
    };

    /// Copies `from` to `to`. Each is a file path or a connection URI; a
    /// file is opened with `filePassword`, a server with libpq's own
    /// password sources (or the URI's). A target file must not exist; a
    /// target database on a server must exist and hold none of the tables,
    /// or hold them all empty. All rows go in one transaction: a failure
    /// leaves the target as it was (a new file is removed). Throws
    /// engine::Error, or std::runtime_error when the target is not empty.
    static QList<Copied> run(const QString &from, const QString &to, const QString &filePassword);
};
