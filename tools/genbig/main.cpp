// velmora-genbig <data-dir> <output-path> [rows]
//
// Makes a large database in the shipped format for the benchmarks (default
// 1,000,000 rows in each postal-code table). A file at <output-path> that
// already holds that many rows is kept; anything else there is replaced.

#include "BigDatabase.h"

#include "engine/Error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = true;
    const qint64 rows = args.size() > 3 ? args.at(3).toLongLong(&ok) : 1000000;
    if (args.size() < 3 || args.size() > 4 || !ok || rows < 1) {
        std::fprintf(stderr, "usage: velmora-genbig <data-dir> <output-path> [rows]\n");
        return 2;
    }
    const QString output = args.at(2);
    try {
        QElapsedTimer timer;
        timer.start();
        const auto outcome = BigDatabase::build(args.at(1), output, rows, [](qint64 done) {
            std::printf("velmora-genbig: %lld rows\n", static_cast<long long>(done));
            std::fflush(stdout);
        });
        if (outcome == BigDatabase::Outcome::Kept)
            std::printf("velmora-genbig: %s holds %lld rows; kept\n", qPrintable(output), static_cast<long long>(rows));
        else
            std::printf("velmora-genbig: created %s (%lld rows in each table) in %.1f s\n", qPrintable(output),
                        static_cast<long long>(rows), double(timer.elapsed()) / 1000);
        return 0;
    } catch (const engine::Error &e) {
        std::fprintf(stderr, "velmora-genbig: %s (error %d)\n", qPrintable(e.description()), e.number());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmora-genbig: %s\n", e.what());
    }
    return 1;
}
