/*
 * Recognizes libpq connection URIs by their prefix and handles the password such a URI may carry.
 * The password can sit in the user part ("user:pass@") or in a "password" query parameter.
 * withoutPassword() and passwordIn() read both places through the same prefix and '@' helpers.
 * takeServerPassword() runs them in that order: it reads the password first, then strips it from
 * the address.
 */
#include "engine/ServerAddress.h"

#include <QStringList>
#include <QUrl>

namespace engine {

namespace {

// libpq's two URI designators; it matches them with their letter case.
qsizetype prefixLength(const QString &address)
{
    for (const QLatin1String prefix : {QLatin1String("postgresql://"), QLatin1String("postgres://")}) {
        if (address.startsWith(prefix))
            return prefix.size();
    }
    return -1;
}

// Where the user part ends ('@'), as libpq reads it: the first '@' before
// any '/'. -1 when there is no user part.
qsizetype userEnd(const QString &address, qsizetype from)
{
    for (qsizetype p = from; p < address.size(); ++p) {
        if (address.at(p) == u'/')
            return -1;
        if (address.at(p) == u'@')
            return p;
    }
    return -1;
}

QString decoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

bool isServerAddress(const QString &path)
{
    return prefixLength(path) > 0;
}

QString withoutPassword(const QString &address)
{
    const qsizetype start = prefixLength(address);
    if (start < 0)
        return address;
    QString result = address;
    const qsizetype at = userEnd(result, start);
    if (at >= 0) {
        const qsizetype colon = result.indexOf(u':', start);
        if (colon >= 0 && colon < at)
            result.remove(colon, at - colon);
    }
    const qsizetype query = result.indexOf(u'?', start);
    if (query < 0)
        return result;
    QStringList kept;
    for (const QString &parameter : result.mid(query + 1).split(u'&')) {
        // The parameter name is percent-decoded before it is compared, so an encoded spelling of
        // the name is removed as well.
        if (decoded(QStringView(parameter).left(parameter.indexOf(u'='))) != QLatin1String("password"))
            kept << parameter;
    }
    result.truncate(query);
    // When every parameter was a password, the '?' goes too.
    if (!kept.isEmpty())
        result += u'?' + kept.join(u'&');
    return result;
}

QString passwordIn(const QString &address)
{
    const qsizetype start = prefixLength(address);
    if (start < 0)
        return {};
    QString password;
    const qsizetype at = userEnd(address, start);
    if (at >= 0) {
        const qsizetype colon = address.indexOf(u':', start);
        if (colon >= 0 && colon < at)
            password = decoded(QStringView(address).mid(colon + 1, at - colon - 1));
    }
    const qsizetype query = address.indexOf(u'?', at >= 0 ? at : start);
    if (query >= 0) {
        for (const QString &parameter : address.mid(query + 1).split(u'&')) {
            const qsizetype equals = parameter.indexOf(u'=');
            // The name must not be empty. Each match overwrites the last one, so the last password
            // parameter wins, and any parameter wins over the user-part password read above.
            if (equals > 0 && decoded(QStringView(parameter).left(equals)) == QLatin1String("password"))
                password = decoded(QStringView(parameter).mid(equals + 1));
        }
    }
    return password;
}

QString takeServerPassword(QString &address, const QString &setting)
{
    const QString own = passwordIn(address);
    address = withoutPassword(address);
    // An empty password in the address also falls back to `setting`.
    return own.isEmpty() ? setting : own;
}

} // namespace engine
