#pragma once

// Timing helpers shared by the benchmarks: every figure runs the project's
// code and its reference alternately, so both see the same caches and the
// same load on the machine, and reports medians.

#include <QElapsedTimer>
#include <QtGlobal>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace bench {

/// Timed runs of each side of a figure: BENCH_RUNS, at least 5.
inline const int g_runs = std::max(5, qEnvironmentVariableIntValue("BENCH_RUNS"));

/// Wall and CPU time of one side of a figure, in ms.
struct Times {
    double wall = 0;
    double cpu = 0;
};

/// Medians of the project's runs (`ours`) and of the reference's (`raw`).
struct Figure {
    Times ours, raw;
};

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// CPU time of this thread in ms: the load other programs put on a shared
/// machine does not count against either side, as it does in wall time.
inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// Bytes allocated on the heap now (freed memory of earlier runs would hide
/// growth of the resident size).
inline size_t allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

inline Times timed(const std::function<void()> &work)
{
    QElapsedTimer wall;
    const double cpu = cpuMs();
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpu};
}

/// Runs `raw` and `ours` alternately g_runs times after one warm-up run of
/// each; `prepare` (may be empty) runs untimed before every run of either side.
inline Figure compare(const std::function<void()> &raw, const std::function<void()> &ours,
                      const std::function<void()> &prepare = {})
{
    auto run = [&prepare](const std::function<void()> &side) {
        if (prepare)
            prepare();
        return timed(side);
    };
    run(raw);
    run(ours);
    std::vector<double> rw, rc, ow, oc;
    for (int i = 0; i < g_runs; ++i) {
        const Times r = run(raw);
        const Times o = run(ours);
        rw.push_back(r.wall);
        rc.push_back(r.cpu);
        ow.push_back(o.wall);
        oc.push_back(o.cpu);
    }
    return {{median(ow), median(oc)}, {median(rw), median(rc)}};
}

/// The figure divided by `n` (operations per run).
inline Figure perOperation(Figure f, int n)
{
    for (Times *t : {&f.ours, &f.raw}) {
        t->wall /= n;
        t->cpu /= n;
    }
    return f;
}

inline double ratio(double ours, double raw)
{
    return raw > 0 ? ours / raw : 0;
}

/// One line per figure: wall times and their ratio, the CPU ratio, peak memory.
inline void report(const char *name, const Figure &f)
{
    std::printf("%-44s ours %10.3f ms  ref %10.3f ms  ratio %5.2f  (cpu ratio %5.2f)  peak %7ld kB\n", name,
                f.ours.wall, f.raw.wall, ratio(f.ours.wall, f.raw.wall), ratio(f.ours.cpu, f.raw.cpu), peakKb());
    std::fflush(stdout);
}

} // namespace bench
