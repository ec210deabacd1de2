/*
 * Grows the shipped database into a large one for measuring. build first asks holds whether the
 * target already has the wanted row count. If not, it makes the shipped database at "<path>.new"
 * through ShippedDatabase, and grow appends made-up rows until each postal-code table reaches the
 * count. The file is then checked for integrity and renamed into place. grow uses the fixed-seed
 * Random to pick a province by weight from provinces, then a district, a sub-district and a
 * village, and writes matching rows to ZipCode and ZipCodeE. On any failure the work file and its
 * side files are removed before the exception is rethrown.
 */
#include "BigDatabase.h"

#include "ShippedDatabase.h"

#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// With a fixed seed, the same sources and row count always give the same rows.
constexpr quint64 kSeed = 0x5eed1189;
constexpr int kVillages = 20;
// Province k, counted from 1 with the largest first, weighs k^-0.6: province 1 weighs 1, province
// 2 about 0.66, province 10 about 0.25.
constexpr double kShareExponent = 0.6;
// below(4) returns 0 one time in four, and those rows keep a NULL note.
constexpr int kNoteless = 4; // one row in this many has no note

QString password()
{
    return QString::fromUtf8(engine::kDefaultPasswordUtf8);
}

// splitmix64: a small generator whose sequence is the same on every platform.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // Each call adds the constant to the state and then mixes the sum, so the state alone
        // fixes the whole sequence.
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    /// Uniform in [0, n).
    quint64 below(quint64 n) { return next() % n; }
    /// Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    quint64 m_state;
};

struct Place {
    QString code, city, state, note; // note: the sub-districts, ", "-separated
};

struct District {
    // The same shipped row from both tables. Index i of thaiSubs and of englishSubs names the same
    // sub-district.
    Place thai, english;
    QStringList thaiSubs, englishSubs;
};

// Reading in rowid order keeps row i of ZipCode lined up with row i of ZipCodeE.
QList<Place> readPlaces(engine::Database &db, const QString &table)
{
    // `table` is one of two literals of this file.
    engine::Statement st = db.prepare(
        QStringLiteral("SELECT ZipCode, City, State, Note FROM %1 ORDER BY rowid").arg(table));
    QList<Place> places;
    while (st.step())
        places.append(Place{st.text(0), st.text(1), st.text(2), st.text(3)});
    return places;
}

// The districts grouped by province, the provinces from the one with the most
// shipped codes down (ties in order of first appearance).
std::vector<std::vector<District>> provinces(engine::Database &db)
{
    const QList<Place> thai = readPlaces(db, QStringLiteral("ZipCode"));
    const QList<Place> english = readPlaces(db, QStringLiteral("ZipCodeE"));
    // Rows are paired by position, so the sizes must match, and the weighting needs at least one
    // province.
    if (thai.size() != english.size() || thai.isEmpty())
        throw std::runtime_error("the shipped tables differ in size or are empty");

    std::vector<std::vector<District>> groups;
    // Maps an English province name to its place in groups, so each province's rows gather in one
    // group in the order first seen.
    QHash<QString, size_t> index;
    for (qsizetype i = 0; i < thai.size(); ++i) {
        District d{thai.at(i), english.at(i), thai.at(i).note.split(QStringLiteral(", ")),
                   english.at(i).note.split(QStringLiteral(", "))};
        // Sub-districts are later picked by one shared index, so both lists must be the same
        // length.
        if (d.thaiSubs.size() != d.englishSubs.size())
            throw std::runtime_error("a shipped row lists its sub-districts differently in the two languages");
        auto it = index.find(d.english.state);
        if (it == index.end()) {
            it = index.insert(d.english.state, groups.size());
            groups.emplace_back();
        }
        groups[it.value()].push_back(std::move(d));
    }
    // stable_sort keeps the first-seen order among provinces of equal size, so the ranking, and
    // with it the output, is the same on every run.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return a.size() > b.size(); });
    return groups;
}

struct Row {
    QVariant code, city, state, postoffice, note;
};

// Binds positions 1..5 in the column order of both INSERTs; reset makes the statement ready for
// the next row.
void bindRow(engine::Statement &st, const Row &row)
{
    st.bind(1, row.code).bind(2, row.city).bind(3, row.state).bind(4, row.postoffice).bind(5, row.note);
    st.run();
    st.reset();
}

// Removes the database, its journal and the engine's lock file; a file that is not there is
// skipped.
void removeFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(engine::Database::lockFilePath(path));
}

void grow(engine::Database &db, qint64 rows, const std::function<void(qint64)> &progress)
{
    const auto groups = provinces(db);
    std::vector<double> cumulative;
    double total = 0;
    // cumulative[k] is the sum of the weights of provinces 0..k; with three provinces it holds 1,
    // 1.66 and 2.18.
    for (size_t k = 0; k < groups.size(); ++k) {
        total += std::pow(double(k + 1), -kShareExponent);
        cumulative.push_back(total);
    }

    // The shipped rows count toward the target, so the loop adds only rows minus have.
    qint64 have = db.rowCount(QStringLiteral("ZipCodeE"));
    if (have > rows)
        throw std::runtime_error("the shipped tables already hold more rows than asked for");

    // Index pages of both tables stay in memory while they grow.
    db.execute(QStringLiteral("PRAGMA cache_size = -1048576"));
    // All inserts happen in one transaction, committed only after the last row.
    engine::WriteTransaction tx(db);
    engine::Statement thai = db.prepare(QStringLiteral(
        "INSERT INTO ZipCode (ZipCode, City, State, Postoffice, Note) VALUES (?, ?, ?, ?, ?)"));
    engine::Statement english = db.prepare(QStringLiteral(
        "INSERT INTO ZipCodeE (ZipCode, City, State, Postoffice, Note) VALUES (?, ?, ?, ?, ?)"));
    Random random(kSeed);
    for (; have < rows; ++have) {
        const double pick = random.unit() * total;
        // upper_bound finds the first sum above pick: with sums 1, 1.66 and 2.18, pick 1.2 gives p
        // = 1, the second-largest province.
        const size_t p = size_t(std::upper_bound(cumulative.cbegin(), cumulative.cend(), pick) - cumulative.cbegin());
        // min caps p at the last province in case upper_bound returns the end.
        const auto &districts = groups[std::min(p, groups.size() - 1)];
        const District &d = districts[random.below(districts.size())];
        // The same s picks the sub-district in both languages, so the two rows stay a pair.
        const qsizetype s = qsizetype(random.below(quint64(d.thaiSubs.size())));
        const int village = 1 + int(random.below(kVillages));
        // Each row always draws five values, whether it gets a note or not, so the sequence never
        // drifts.
        const bool withNote = random.below(kNoteless) != 0;

        const QString mu = QString::number(village);
        // Postoffice is the sub-district plus its village, for example "<sub-district> Mu 7"; the
        // note stays NULL unless withNote is true.
        Row th{d.thai.code, d.thai.city, d.thai.state,
               d.thaiSubs.at(s) + QStringLiteral(" หมู่ ") + mu, QVariant()};
        Row en{d.english.code, d.english.city, d.english.state,
               d.englishSubs.at(s) + QStringLiteral(" Mu ") + mu, QVariant()};
        if (withNote) {
            th.note = QStringLiteral("หมู่ %1 ต.%2 อ.%3 จ.%4 %5")
                          .arg(mu, d.thaiSubs.at(s), d.thai.city, d.thai.state, d.thai.code);
            en.note = QStringLiteral("Mu %1, Tambon %2, Amphoe %3, %4 %5")
                          .arg(mu, d.englishSubs.at(s), d.english.city, d.english.state, d.english.code);
        }
        bindRow(thai, th);
        bindRow(english, en);
        // Reports at every multiple of 100,000 in the total row count, which includes the shipped
        // rows.
        if (progress && (have + 1) % 100000 == 0)
            progress(have + 1);
    }
    tx.commit();
}

} // namespace

// Any engine::Error, such as a wrong password or a missing table, counts as not holding.
bool BigDatabase::holds(const QString &path, qint64 rows)
{
    if (!QFile::exists(path))
        return false;
    try {
        auto db = engine::Database::open(path, password());
        return db->rowCount(QStringLiteral("ZipCode")) == rows && db->rowCount(QStringLiteral("ZipCodeE")) == rows;
    } catch (const engine::Error &) {
        return false;
    }
}

BigDatabase::Outcome BigDatabase::build(const QString &dataDir, const QString &outputPath, qint64 rows,
                                        const std::function<void(qint64)> &progress)
{
    // When the file already holds the rows, nothing is touched.
    if (holds(outputPath, rows))
        return Outcome::Kept;

    const QString work = outputPath + QStringLiteral(".new");
    // Clears what an interrupted run may have left at the work path.
    removeFiles(work);
    try {
        // The work path was just cleared, so this builds a fresh shipped database there.
        ShippedDatabase::build(dataDir, work);
        auto db = engine::Database::open(work, password());
        grow(*db, rows, progress);
        const QString check = db->integrityCheck();
        if (check != QLatin1String("ok"))
            throw std::runtime_error(("the new database fails its integrity check: " + check).toStdString());
        // Closed before the rename so the complete file is on disk.
        db->close();
    } catch (...) {
        removeFiles(work);
        throw;
    }
    // The lock file is named after the work path, so it is removed before the rename.
    QFile::remove(engine::Database::lockFilePath(work));
    // Unlike ShippedDatabase, this replaces whatever stands at outputPath, along with its journal
    // and lock file.
    removeFiles(outputPath);
    if (!QFile::rename(work, outputPath)) {
        removeFiles(work);
        throw std::runtime_error(QStringLiteral("cannot rename %1 to %2").arg(work, outputPath).toStdString());
    }
    return Outcome::Created;
}
