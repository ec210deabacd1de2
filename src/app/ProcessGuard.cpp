#include "app/ProcessGuard.h"

#include "engine/ServerAddress.h"
#include "engine/Wipe.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace processguard {

void keepMemoryPrivate()
{
    const struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

int hidePasswordsInArguments(int argc, char **argv)
{
    int changed = 0;
    for (int i = 1; i < argc; ++i) {
        // The address may stand alone or after "--database=".
        char *start = std::strstr(argv[i], "postgres");
        if (!start || !(std::strncmp(start, "postgresql://", 13) == 0 || std::strncmp(start, "postgres://", 11) == 0))
            continue;
        const size_t room = std::strlen(start);
        QString address = QString::fromLocal8Bit(start, qsizetype(room));
        const QString shown = engine::withoutPassword(address);
        const bool carried = shown != address;
        engine::wipe(address);
        if (!carried)
            continue;
        // Never longer than what it replaces; the rest of the argument's memory is cleared.
        const QByteArray replacement = shown.toLocal8Bit();
        std::memset(start, 0, room);
        std::memcpy(start, replacement.constData(), qMin(room, size_t(replacement.size())));
        ++changed;
    }
    return changed;
}

} // namespace processguard
