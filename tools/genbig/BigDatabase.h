#pragma once

#include <QString>
#include <functional>

/// A database in the shipped format (same tables, indexes, labels and
/// password) grown to many rows for measuring: the shipped postal codes come
/// first, then made-up rows built from the real districts and sub-districts,
/// with village numbers ("Mu 1".."Mu 20" / "หมู่ 1".."หมู่ 20"). Row i of
/// ZipCode and row i of ZipCodeE describe the same place.
///
/// The provinces get very different shares: the k-th largest (by its number of
/// shipped codes) gets a share proportional to k^-0.6, so the largest holds
/// about 8% of the rows and the smallest about 0.6%. The same seed always
/// gives the same file.
class BigDatabase {
public:
    enum class Outcome { Created, Kept };

    /// Makes `outputPath` with `rows` rows in each postal-code table, unless a
    /// database with that many rows in both already stands there (Kept). Any
    /// other file at the path is replaced. The file is made beside it and
    /// renamed into place only when complete. `progress` (may be empty) is
    /// told the rows written so far, every 100,000 rows.
    /// Throws std::runtime_error for faulty sources, engine::Error for storage failures.
    static Outcome build(const QString &dataDir, const QString &outputPath, qint64 rows,
                         const std::function<void(qint64)> &progress = {});

    /// True when `path` opens with the default password and both postal-code tables hold `rows` rows.
    static bool holds(const QString &path, qint64 rows);
};
