// velmora-mkdb <data-dir> <output-path or server URI>
//
// Makes the shipped database from the text sources in <data-dir>. An existing
// file at <output-path> is kept as it is: it may hold the user's data. A
// database on a server (postgresql://...) gets the tables when it has none.

#include "ShippedDatabase.h"

#include "ToolMain.h"
#include "engine/ServerAddress.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: velmora-mkdb <data-dir> <output-path | postgresql://...>\n");
        return 2;
    }
    const QString &dataDir = args.at(1);
    const QString &target = args.at(2);
    const QString output = engine::withoutPassword(target);

    return tools::run("velmora-mkdb", [&] {
        ShippedDatabase::Counts counts;
        if (ShippedDatabase::build(dataDir, target, &counts) == ShippedDatabase::Outcome::Kept)
            return QStringLiteral("%1 exists; kept as it is").arg(output);
        return QStringLiteral("created %1 (%2 Thai and %3 English postal codes, %4 labels)")
            .arg(output)
            .arg(counts.thai)
            .arg(counts.english)
            .arg(counts.labels);
    });
}
