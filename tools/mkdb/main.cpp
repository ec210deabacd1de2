// velmora-mkdb <data-dir> <output-path or server URI>
//
// Makes the shipped database from the text sources in <data-dir>. An existing
// file at <output-path> is kept as it is: it may hold the user's data. A
// database on a server (postgresql://...) gets the tables when it has none.

#include "ShippedDatabase.h"

#include "engine/Error.h"
#include "engine/ServerAddress.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

namespace {

void say(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "velmora-mkdb: %s\n", text.toLocal8Bit().constData());
}

} // namespace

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

    try {
        ShippedDatabase::Counts counts;
        if (ShippedDatabase::build(dataDir, target, &counts) == ShippedDatabase::Outcome::Kept) {
            say(stdout, QStringLiteral("%1 exists; kept as it is").arg(output));
        } else {
            say(stdout, QStringLiteral("created %1 (%2 Thai and %3 English postal codes, %4 labels)")
                            .arg(output)
                            .arg(counts.thai)
                            .arg(counts.english)
                            .arg(counts.labels));
        }
        return 0;
    } catch (const engine::Error &e) {
        say(stderr, QStringLiteral("%1 (error %2)").arg(e.description()).arg(e.number()));
    } catch (const std::exception &e) {
        say(stderr, QString::fromStdString(e.what()));
    }
    return 1;
}
