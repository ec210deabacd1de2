/*
 * Turns libpq failures into the engine's Error values, with the server's own words added to each
 * message. A failed login's SQLSTATE is read from the verbose error text that
 * ServerConnection::open sets up, while a failed statement's comes from the result's diagnostic
 * fields. The state picks the error code and the wording. Every text passes through hidden first,
 * so a password the server might echo is masked. statementError hands a server going away, or any
 * state while the connection is broken, to lostError, so a dropped link is reported one way.
 */
#include "serverstorage/ServerErrors.h"

#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

namespace engine::server {

namespace {

// Passwords of a few letters would blank out ordinary words: the server
// never repeats a password anyway, this only makes sure.
constexpr qsizetype kShortestHiddenSecret = 4;

QString hidden(QString text, const QString &secret)
{
    // Secrets shorter than four characters stay in the text. A password of eight letters becomes
    // "****" wherever it occurs.
    if (secret.size() >= kShortestHiddenSecret)
        text.replace(secret, QStringLiteral("****"));
    return text;
}

// libpq's text of a failed connection, made with the verbose setting so that
// it carries the server's SQLSTATE: "...: FATAL:  3D000: database ...\n
// LOCATION: ...". The state is read by sqlStateIn; the user sees the rest.
QString connectionWords(pg_conn *conn)
{
    QString text = QString::fromUtf8(PQerrorMessage(conn));
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Drops blank lines and the LOCATION line that the verbose setting adds, then joins the
        // rest on one line.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("LOCATION:")))
            continue;
        lines << trimmed;
    }
    static const QRegularExpression code(QStringLiteral("(FATAL|ERROR):  [0-9A-Z]{5}: "));
    // Strips the state that verbose mode places after the severity. "FATAL:  3D000: database"
    // becomes "FATAL: database", matching the default wording.
    return lines.join(u' ').replace(code, QStringLiteral("\\1: "));
}

QString sqlStateIn(pg_conn *conn)
{
    // Uses the same pattern as connectionWords, but captures the five-character state. It is empty
    // when the text holds none, as when no server answered.
    static const QRegularExpression code(QStringLiteral("(?:FATAL|ERROR):  ([0-9A-Z]{5}): "));
    const QRegularExpressionMatch match = code.match(QString::fromUtf8(PQerrorMessage(conn)));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString resultWords(pg_conn *conn, const pg_result *result)
{
    // With no result object, only the connection's own message is left.
    if (!result)
        return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    QString text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    // Falls back to the whole message when the primary field is empty.
    if (text.isEmpty())
        text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    const QString detail = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text;
}

// Class 08 (connection exception) and the states a server going down sends.
bool serverGone(const QString &state)
{
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
           || state == QLatin1String("57P03") || state == QLatin1String("53300");
}

} // namespace

QString sqlState(const pg_result *result)
{
    return result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
}

Error connectError(pg_conn *conn, const QString &address, const QString &secret)
{
    const QString state = sqlStateIn(conn);
    const QString words = hidden(connectionWords(conn), secret);
    // Class 28 is a refused authorization. A login that needed a password and had none carries no
    // state, so libpq's PQconnectionNeedsPassword decides that case.
    if (state.startsWith(QLatin1String("28")) || (state.isEmpty() && PQconnectionNeedsPassword(conn)))
        return Error(ErrNotValidPassword,
                     QStringLiteral("The database server of '%1' refused the login: %2").arg(address, words));
    if (state == QLatin1String("3D000"))
        return Error(ErrServerDatabaseNotFound, QStringLiteral("Cannot open database '%1': %2").arg(address, words));
    return Error(ErrIo, QStringLiteral("Cannot reach the database server of '%1': %2").arg(address, words));
}

Error statementError(pg_conn *conn, const pg_result *result, const QString &secret)
{
    const QString state = sqlState(result);
    const QString words = hidden(resultWords(conn, result), secret);
    // A non-empty state on a broken connection also counts as lost, whatever the state says.
    if (serverGone(state) || (!state.isEmpty() && PQstatus(conn) == CONNECTION_BAD))
        return lostError(conn, secret);
    if (state == QLatin1String("57014"))
        return Error(ErrBusy, QStringLiteral("The database server stopped the work after the time allowed: %1").arg(words));
    if (state == QLatin1String("55P03"))
        return Error(ErrBusy, QStringLiteral("The database server is busy: another session holds the row or table "
                                             "this needs, and the wait was given up: %1")
                                  .arg(words));
    if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        return Error(ErrBusy, QStringLiteral("The database server is busy with other copies' changes: %1").arg(words));
    if (state == QLatin1String("42P01"))
        return Error(ErrTableNotFound, words);
    // This runs before the class 42 check below; otherwise 42501 would be reported as a syntax
    // error.
    if (state == QLatin1String("42501") || state == QLatin1String("25006"))
        return Error(ErrReadOnly, QStringLiteral("Changes cannot be saved: %1").arg(words));
    if (state == QLatin1String("53100"))
        return Error(ErrDiskFull, QStringLiteral("There is not enough space on the disk of the database server: %1").arg(words));
    // Any other class 42 state, such as a syntax error or an unknown column, lands here.
    if (state.startsWith(QLatin1String("42")))
        return Error(ErrSyntax, words);
    return Error(ErrInternal, words);
}

Error lostError(pg_conn *conn, const QString &secret)
{
    const QString words = hidden(QString::fromUtf8(PQerrorMessage(conn)).simplified(), secret);
    // Empty words leave no parentheses: "...was lost. What was being done...".
    return Error(ErrIo, QStringLiteral("The connection to the database server was lost%1. What was being done may not "
                                       "have been saved; the next action connects again.")
                            .arg(words.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(words)));
}

} // namespace engine::server
