/*
 * Registers a copy of SQLite's default file layer under its own name, not as the default. Only
 * opening is replaced: openFile() opens through the default layer, then gives a newly opened main
 * journal its database's group.
 */
#include "engine/StorageVfs.h"

#include "engine/SharedFiles.h"

#include <QByteArray>

#include <sqlite3.h>
#include <unistd.h>

namespace engine {

namespace {

sqlite3_vfs g_vfs;
sqlite3_vfs *g_base = nullptr;

int openFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = g_base->xOpen(g_base, name, file, flags, outFlags);
    // Root's journals already get the database's owner and group from the storage.
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && ::geteuid() != 0) {
        const QByteArray journal(name);
        // chopped(8) removes "-journal", so "a.db-journal" yields the database path "a.db".
        if (journal.endsWith("-journal"))
            sharedfiles::followDatabaseGroup(journal, journal.chopped(int(sizeof "-journal") - 1));
    }
    return rc;
}

} // namespace

const char *storageVfsName()
{
    // Runs once. g_base is set before g_vfs is registered, so openFile() never sees it null.
    static const char *const name = []() -> const char * {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base)
            return nullptr;
        g_vfs = *g_base;
        // SQLite links registered layers through pNext. The 0 below registers this layer without
        // making it the default, and a failure yields null.
        g_vfs.pNext = nullptr;
        g_vfs.zName = "velmora";
        g_vfs.xOpen = openFile;
        return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK ? g_vfs.zName : nullptr;
    }();
    return name;
}

} // namespace engine
