#pragma once

// How the failures of a PostgreSQL server become the engine's errors: the
// number the windows act on, and the server's own words in the description.

#include "engine/Error.h"

#include <QString>

struct pg_conn;
struct pg_result;

namespace engine::server {

/// A connection to `address` (shown without its password) that could not be
/// made: 3031 when the server refused the login, 3151 when it has no such
/// database, 3043 when it could not be reached or is not accepting
/// connections. `secret` is removed from the server's words.
Error connectError(pg_conn *conn, const QString &address, const QString &secret);

/// A failed statement: the number that matches its SQLSTATE (3218 for a
/// statement stopped by statement_timeout, lock_timeout or a deadlock, 3078
/// for a table that is not there, 3075 for a text the server rejects, 3027
/// for a change the role may not make, 3026 for a full disk, 3043 for a
/// server going down), the server's message as description.
Error statementError(pg_conn *conn, const pg_result *result, const QString &secret);

/// The connection broke while a change was being made: whether the server
/// kept it is not known.
Error lostError(pg_conn *conn, const QString &secret);

/// The SQLSTATE of a failed result or connection message; empty when none.
QString sqlState(const pg_result *result);

} // namespace engine::server
