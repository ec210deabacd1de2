#pragma once

#include <QString>

/// Builds the database that ships with the program from the text sources of
/// the data folder: zipcode_th.tsv (table ZipCode), zipcode_en.tsv (table
/// ZipCodeE) and labels.tsv (table FormLabel).
class ShippedDatabase {
public:
    enum class Outcome { Created, Kept };

    struct Counts {
        qsizetype thai = 0;
        qsizetype english = 0;
        qsizetype labels = 0;
    };

    /// Creates `outputPath`, encrypted with the default password, unless
    /// something already stands at that path: an existing database holds the
    /// user's data, so it is left as it is (not even opened) and Kept is
    /// returned. The file is made as "<outputPath>.new" and renamed into place
    /// only once it is complete, so a failed or interrupted build never leaves
    /// a half-made database at `outputPath`.
    /// Throws std::runtime_error for a faulty source file and engine::Error
    /// for a failure of the storage; nothing is left at `outputPath` then.
    ///
    /// `outputPath` may be a PostgreSQL connection URI instead: the database
    /// there must exist; it gets the tables, filled in one transaction, unless
    /// it has any of them already (Kept). The password comes from libpq's own
    /// sources (PGPASSWORD, ~/.pgpass, a service file), never from the URI
    /// that is shown.
    static Outcome build(const QString &dataDir, const QString &outputPath, Counts *counts = nullptr);
};
