#pragma once
// What every command-line tool of the project does around its work: says
// what it did on stdout, or why it failed on stderr, each line led by the
// tool's name; exit status 0 when done, 1 when the work failed.

#include "engine/Error.h"

#include <QString>
#include <cstdio>
#include <exception>
#include <functional>

namespace tools {

inline void say(std::FILE *stream, const char *tool, const QString &text)
{
    std::fprintf(stream, "%s: %s\n", tool, text.toLocal8Bit().constData());
    std::fflush(stream);
}

/// Runs `work`, which returns what was done, and says it.
inline int run(const char *tool, const std::function<QString()> &work)
{
    try {
        say(stdout, tool, work());
        return 0;
    } catch (const engine::Error &e) {
        say(stderr, tool, QStringLiteral("%1 (error %2)").arg(e.description()).arg(e.number()));
    } catch (const std::exception &e) {
        say(stderr, tool, QString::fromStdString(e.what()));
    }
    return 1;
}

} // namespace tools
