// bench_startup <shipped database> <large database>: start-up to the first
// painted frame, of the program (with the postal-code window loaded) and of
// startup_reference (open the file, read one row, paint one main window), as
// separate processes on the offscreen platform, alternately. The programs are
// looked for beside this one.
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Start {
    double wallMs = -1;
    double cpuMs = -1;
};

Start startOnce(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Start result;
    QByteArray out;
    while (process.waitForReadyRead(60000) || process.bytesAvailable() > 0) {
        out += process.readAllStandardOutput();
        const qsizetype at = out.indexOf("first-paint cpu-ms=");
        if (at >= 0 && out.indexOf('\n', at) > at) {
            result.wallMs = double(clock.nsecsElapsed()) / 1e6;
            result.cpuMs = out.mid(at + 19, out.indexOf('\n', at) - at - 19).toDouble();
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    if (!process.waitForFinished(60000))
        process.kill();
    if (result.wallMs < 0)
        std::printf("!! %s printed no first-paint marker: %s\n", qPrintable(program),
                    process.readAllStandardError().constData());
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup <shipped database> <large database>\n");
        return 2;
    }
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString program = bin.filePath(QStringLiteral("velmora"));
    const QString reference = bin.filePath(QStringLiteral("startup_reference"));

    bool failed = false;
    for (int i = 1; i <= 2; ++i) {
        const QString database = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        // Settings of their own, naming the database: the user's are never read or written.
        QTemporaryDir config;
        QDir(config.path()).mkpath(QStringLiteral("Velmora"));
        // Settings that name the database and hold no record of a check of it.
        const auto freshSettings = [&config, &database] {
            QFile settings(config.filePath(QStringLiteral("Velmora/Velmora.conf")));
            if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
                qFatal("cannot write the settings");
            settings.write("[Settings]\nDataBaseZ=" + database.toUtf8() + "\n");
        };
        freshSettings();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("VELMORA_BENCH_EXIT_AFTER_PAINT"), QStringLiteral("1"));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        std::vector<double> ow, oc, rw, rc;
        startOnce(program, {}, environment); // warm the file cache for both
        startOnce(reference, {database}, environment);
        for (int run = 0; run < bench::g_runs; ++run) {
            const Start r = startOnce(reference, {database}, environment);
            const Start o = startOnce(program, {}, environment);
            failed = failed || r.wallMs < 0 || o.wallMs < 0;
            rw.push_back(r.wallMs);
            rc.push_back(r.cpuMs);
            ow.push_back(o.wallMs);
            oc.push_back(o.cpuMs);
        }
        const bench::Figure figure{{bench::median(ow), bench::median(oc)}, {bench::median(rw), bench::median(rc)}};
        const QByteArray name = (i == 1 ? QByteArray("start-up to first paint, shipped database")
                                        : QByteArray("start-up to first paint, large database"));
        bench::report(name.constData(), figure);
        if (i == 2) {
            // The first start after the file changed (written by another
            // program, restored from a copy) reads it through once to check it.
            std::vector<double> fw, fc;
            for (int run = 0; run < bench::g_runs; ++run) {
                freshSettings();
                const Start o = startOnce(program, {}, environment);
                failed = failed || o.wallMs < 0;
                fw.push_back(o.wallMs);
                fc.push_back(o.cpuMs);
            }
            bench::report("start-up to first paint, large database changed since its last check",
                          bench::Figure{{bench::median(fw), bench::median(fc)}, {bench::median(rw), bench::median(rc)}});
        }
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        std::printf("  (the report's peak is this driver's; the largest started process so far peaked at %ld kB)\n",
                    children.ru_maxrss);
    }
    return failed ? 1 : 0;
}
