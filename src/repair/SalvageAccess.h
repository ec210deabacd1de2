#pragma once
// Inside the repair only: the file storage's openers that the compaction and
// the repair use.

#include "filestorage/FileStorage.h"

namespace engine {

class Salvage {
public:
    /// An existing file, without the side lock (a repair holds it exclusively)
    /// and without the quick check.
    static std::unique_ptr<Database> openUnchecked(const QString &path, const QString &password)
    {
        FileStorage::OpenOptions options;
        options.takeLock = false;
        options.checkPages = false;
        options.quickCheck = false;
        return FileStorage::open(path, password, options);
    }

    /// The repair's copy: checked, without the side lock.
    static std::unique_ptr<Database> openCopy(const QString &path, const QString &password)
    {
        FileStorage::OpenOptions options;
        options.takeLock = false;
        return FileStorage::open(path, password, options);
    }

    /// A new file, created exclusively and readable by its maker only.
    static std::unique_ptr<Database> createDestination(const QString &path, const QString &password)
    {
        return FileStorage::create(path, password, false, 0600);
    }
};

} // namespace engine
