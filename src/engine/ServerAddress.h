#pragma once

#include <QString>

namespace engine {

/// True when `path` names a database on a PostgreSQL server rather than a
/// file: a libpq connection URI, "postgresql://..." or "postgres://...".
bool isServerAddress(const QString &path);

/// `address` without the password it may carry (after the user name, or as a
/// "password" parameter): the form that may be shown, saved in the settings
/// or put in a message. Any other text comes back unchanged.
QString withoutPassword(const QString &address);

/// The password `address` carries, decoded; empty when it carries none.
/// A "password" parameter wins over one after the user name, as in libpq.
QString passwordIn(const QString &address);

/// For the start-up, with a server address: strips the address of its
/// password in place and returns the password to connect with, the
/// address's own or else `setting`.
QString takeServerPassword(QString &address, const QString &setting);

} // namespace engine
