// velmora-genbig <data-dir> <output-path> [rows]
//
// Makes a large database in the shipped format for the benchmarks (default
// 1,000,000 rows in each postal-code table). A file at <output-path> that
// already holds that many rows is kept; anything else there is replaced.

#include "BigDatabase.h"

#include "ToolMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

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
    return tools::run("velmora-genbig", [&] {
        QElapsedTimer timer;
        timer.start();
        const auto outcome = BigDatabase::build(args.at(1), output, rows, [](qint64 done) {
            tools::say(stdout, "velmora-genbig", QStringLiteral("%1 rows").arg(done));
        });
        if (outcome == BigDatabase::Outcome::Kept)
            return QStringLiteral("%1 holds %2 rows; kept").arg(output).arg(rows);
        return QStringLiteral("created %1 (%2 rows in each table) in %3 s")
            .arg(output)
            .arg(rows)
            .arg(double(timer.elapsed()) / 1000, 0, 'f', 1);
    });
}
