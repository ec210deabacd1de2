#pragma once

namespace engine {
class Database;

/// The shipped database format: the two postal-code tables ZipCode (Thai) and
/// ZipCodeE (English) with their indexes, and the label table FormLabel with its
/// unique index "ID". Text columns compare without regard to ASCII letter case.
namespace schema {
constexpr int kVersion = 1; ///< PRAGMA user_version of the format

/// Creates the tables and indexes on an empty database and sets user_version.
void create(Database &db);
} // namespace schema

} // namespace engine
