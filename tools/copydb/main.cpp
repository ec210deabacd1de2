// velmora-copydb <from> <to>
//
// Copies a Velmora database between storages: an encrypted file to a
// PostgreSQL database (postgresql://...) or back. Row ids are kept. A file is
// opened with the password in the environment variable VELMORA_DB_PASSWORD,
// or else the shipped default; a server takes its password from libpq's own
// sources (PGPASSWORD, ~/.pgpass, a service file).

#include "DatabaseCopy.h"

#include "ToolMain.h"
#include "engine/DefaultPassword.h"
#include "engine/ServerAddress.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: velmora-copydb <file | postgresql://...> <file | postgresql://...>\n");
        return 2;
    }
    const QByteArray fromEnvironment = qgetenv("VELMORA_DB_PASSWORD");
    const QString password =
        fromEnvironment.isEmpty() ? QString::fromUtf8(engine::kDefaultPasswordUtf8) : QString::fromUtf8(fromEnvironment);
    return tools::run("velmora-copydb", [&] {
        const QList<DatabaseCopy::Copied> copied = DatabaseCopy::run(args.at(1), args.at(2), password);
        QStringList counts;
        for (const DatabaseCopy::Copied &c : copied)
            counts << QStringLiteral("%1 %2").arg(c.rows).arg(c.table);
        return QStringLiteral("copied %1 to %2: %3")
            .arg(engine::withoutPassword(args.at(1)), engine::withoutPassword(args.at(2)), counts.join(QStringLiteral(", ")));
    });
}
