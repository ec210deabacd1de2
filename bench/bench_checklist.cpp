// bench_checklist <velmora> <shipped database> [folder]: velmora check-list
// on 100,000 generated addresses (tools/gen-data/bench-list.mjs: Thai and
// English forms, every second one with a part swapped for a wrong one),
// against thai-address-universal's splitAddress over the same addresses in
// the same run (node; skipped, saying why, without it):
//
//  one core   the command held to one processor: addresses a second (wall
//             and CPU), peak memory; the peer's rate (node runs on one thread)
//             and the ratio of the rates. Goal: 5,000 a second or more, and
//             ahead of the peer.
//  all cores  the same, the command on every processor it may use.
//  100 MB     the list repeated to 100 MB: the rate and the peak memory,
//             which stays that of the small list (the list is streamed).
//
// Each figure is the median of BENCH_RUNS runs (at least 3).
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int g_listRuns = std::max(3, qEnvironmentVariableIntValue("BENCH_RUNS"));

struct Child {
    double wall = 0, cpu = 0; // s
    long peakKb = 0;
    int status = -1;
    QString lastLine; // of its standard error
};

// Runs `program` with `arguments` (on processor 0 alone when `oneCore`),
// its standard error into `errFile`; its own times and peak memory.
Child run(const QString &program, const QStringList &arguments, bool oneCore, const QString &errFile)
{
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString &a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray err = errFile.toLocal8Bit();
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (oneCore) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        const int fd = open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Child c;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    c.wall = double(wall.nsecsElapsed()) / 1e9;
    c.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    c.peakKb = usage.ru_maxrss;
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile file(errFile);
    if (file.open(QIODevice::ReadOnly))
        c.lastLine = QString::fromUtf8(file.readAll()).trimmed().split(u'\n').last();
    return c;
}

// The median run of `runs` by wall time.
Child medianOf(std::vector<Child> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Child &a, const Child &b) { return a.wall < b.wall; });
    return runs[runs.size() / 2];
}

// The peer makes the list and splits its addresses; empty when node cannot be asked.
QJsonObject peer(const QString &list, int addresses)
{
    const QString genData = QStringLiteral(VELMORA_SOURCE_DIR "/tools/gen-data");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty() || !QFileInfo::exists(genData + QStringLiteral("/node_modules/thai-address-universal/package.json")))
        return {};
    QProcess p;
    p.setWorkingDirectory(genData);
    p.start(node, {QStringLiteral("bench-list.mjs"), QStringLiteral("--addresses"), QString::number(addresses),
                   QStringLiteral("--out"), list});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// `list` repeated until it holds `bytes` or more.
void repeatTo(const QString &list, const QString &big, qint64 bytes)
{
    QFile in(list);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> lines = in.readAll().split('\n');
    const QByteArray header = lines.takeFirst() + '\n';
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QFile out(big);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(header);
    while (out.size() < bytes)
        for (const QByteArray &line : std::as_const(lines))
            out.write(line + '\n');
}

// The addresses the command checked, from its last line ("N addresses: ...").
qint64 checkedOf(const Child &c)
{
    return c.lastLine.section(u' ', 0, 0).toLongLong();
}

void line(const char *name, const Child &ours, double peerSeconds, double peerCpu)
{
    const qint64 addresses = checkedOf(ours);
    const double rate = addresses / ours.wall, cpuRate = addresses / ours.cpu;
    std::printf("%-34s %lld addresses: ours %8.0f/s (cpu %8.0f/s) peak %7ld kB", name, static_cast<long long>(addresses),
                rate, cpuRate, ours.peakKb);
    if (peerSeconds > 0) {
        const double peerRate = addresses / peerSeconds, peerCpuRate = addresses / peerCpu;
        std::printf("   splitAddress %8.0f/s (cpu %8.0f/s)   ratio %5.2f (cpu %5.2f)", peerRate, peerCpuRate,
                    bench::ratio(rate, peerRate), bench::ratio(cpuRate, peerCpuRate));
    }
    // The goal counts the time of one core the command had (a shared machine
    // gives it less than a core's wall time).
    std::printf("   %s 5,000/s of one core\n", cpuRate >= 5000 ? "within" : "UNDER");
    std::printf("%-34s   %s\n", "", qPrintable(ours.lastLine));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_checklist <velmora> <shipped database> [folder]\n");
        return 2;
    }
    const QString velmora = QString::fromLocal8Bit(argv[1]);
    const QString database = QString::fromLocal8Bit(argv[2]);
    const QDir folder(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath());
    const QString list = folder.filePath(QStringLiteral("list-100k.csv"));
    const QString out = folder.filePath(QStringLiteral("list-100k-checked.csv"));
    const QString err = folder.filePath(QStringLiteral("check-list.err"));
    constexpr int kAddresses = 100000;

    std::vector<double> peerWall, peerCpu;
    for (int i = 0; i < g_listRuns; ++i) {
        const QJsonObject p = peer(list, kAddresses);
        if (p.isEmpty()) {
            std::printf("%-34s skipped: node or tools/gen-data's packages are not there (npm ci in tools/gen-data)\n",
                        "checklist");
            return 0;
        }
        peerWall.push_back(p.value(u"seconds").toDouble());
        peerCpu.push_back(p.value(u"cpuSeconds").toDouble());
    }
    const QStringList arguments{QStringLiteral("check-list"), QStringLiteral("--database"), database,
                                QStringLiteral("-o"), out, list};
    for (const bool oneCore : {true, false}) {
        std::vector<Child> runs;
        for (int i = 0; i < g_listRuns; ++i)
            runs.push_back(run(velmora, arguments, oneCore, err));
        line(oneCore ? "checklist: one core" : "checklist: all cores", medianOf(runs),
             bench::median(peerWall), bench::median(peerCpu));
    }

    const QString big = folder.filePath(QStringLiteral("list-100mb.csv"));
    repeatTo(list, big, 100LL << 20);
    const Child huge = run(velmora,
                           {QStringLiteral("check-list"), QStringLiteral("--database"), database, QStringLiteral("-o"),
                            folder.filePath(QStringLiteral("list-100mb-checked.csv")), big},
                           false, err);
    line("checklist: a 100 MB list, all cores", huge, 0, 0);
    QFile::remove(big);
    QFile::remove(folder.filePath(QStringLiteral("list-100mb-checked.csv")));
    return 0;
}
