// libFuzzer target: opening, reading and compacting a database file.
//
// Inputs are whole encrypted files under a raw key (FuzzChecks.h), so no
// input pays for a key derivation. The first corpus folder on the command
// line receives a small healthy database, seed.mdb, when it has none. Most mutations go
// through the page cipher: a page is decrypted, its plain bytes mutated and
// encrypted again, so the storage gets past the page check and parses what the
// mutation made; the rest change raw bytes (damaged pages, torn files). A
// third of them aim at the schema's own pages (page 1 and the pages it leads
// to), damaged or changed, so the compaction's search for the tables whose
// entries the damage took is fuzzed as well.
// The work files live in /dev/shm where there is one: the storage syncs every
// commit, and a sync on a disk would cost more than the rest of an input.
#include "FuzzChecks.h"

#include "filestorage/PageCipher.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);
// glibc's own allocator, beneath the sanitizer's.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

namespace {

QTemporaryDir &workFolder()
{
    static const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/velmora-fuzz-XXXXXX"));
    return dir;
}

// The schema's pages of a file: page 1 and, when it is an inner page that
// reads, the pages it leads to.
std::vector<quint32> schemaPages(const char *bytes, size_t pages, const engine::PageCipher &cipher)
{
    using engine::PageCipher;
    std::vector<quint32> found{1};
    char plain[PageCipher::kPageSize];
    if (!cipher.decrypt(bytes, 1, plain) || quint8(plain[100]) != 5)
        return found;
    const auto be16 = [&](int at) { return (int(quint8(plain[at])) << 8) | quint8(plain[at + 1]); };
    const auto be32 = [&](int at) {
        return (quint32(quint8(plain[at])) << 24) | (quint32(quint8(plain[at + 1])) << 16)
            | (quint32(quint8(plain[at + 2])) << 8) | quint32(quint8(plain[at + 3]));
    };
    const int cells = be16(103);
    for (int i = 0; i < cells && 112 + 2 * i + 1 < PageCipher::kPageSize; ++i) {
        const int at = be16(112 + 2 * i);
        if (at + 4 <= PageCipher::kPageSize - PageCipher::kReserve)
            found.push_back(be32(at));
    }
    found.push_back(be32(108));
    std::erase_if(found, [pages](quint32 pgno) { return pgno < 1 || pgno > pages; });
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The crypto library and the storage are not instrumented: their memory
    // goes straight to glibc rather than through the sanitizer's allocator,
    // which would record a stack for each of the storage's many small blocks.
    CRYPTO_set_mem_functions([](size_t n, const char *, int) { return __libc_malloc(n); },
                             [](void *p, size_t n, const char *, int) { return __libc_realloc(p, n); },
                             [](void *p, const char *, int) { __libc_free(p); });
    static const sqlite3_mem_methods glibcMemory = {
        [](int n) -> void * {
            auto *block = static_cast<sqlite3_int64 *>(__libc_malloc(size_t(n) + sizeof(sqlite3_int64)));
            if (!block)
                return nullptr;
            *block = n;
            return block + 1;
        },
        [](void *p) { __libc_free(static_cast<sqlite3_int64 *>(p) - 1); },
        [](void *p, int n) -> void * {
            auto *block = static_cast<sqlite3_int64 *>(__libc_realloc(static_cast<sqlite3_int64 *>(p) - 1,
                                                                      size_t(n) + sizeof(sqlite3_int64)));
            if (!block)
                return nullptr;
            *block = n;
            return block + 1;
        },
        [](void *p) { return int(*(static_cast<sqlite3_int64 *>(p) - 1)); },
        [](int n) { return (n + 7) & ~7; },
        [](void *) { return SQLITE_OK; },
        [](void *) {},
        nullptr,
    };
    sqlite3_config(SQLITE_CONFIG_MALLOC, &glibcMemory);
    if (!workFolder().isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::exit(1);
    }
    for (int i = 1; i < *argc; ++i) {
        const char *arg = (*argv)[i];
        if (arg[0] == '-')
            continue;
        QDir corpus(QFile::decodeName(arg));
        if (corpus.exists() && !corpus.exists(QStringLiteral("seed.mdb"))) {
            QFile seed(corpus.filePath(QStringLiteral("seed.mdb")));
            if (seed.open(QIODevice::WriteOnly))
                seed.write(fuzzing::seedDatabase(workFolder().path()));
        }
        break;
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    using engine::PageCipher;
    constexpr size_t page = PageCipher::kPageSize;
    std::minstd_rand rng(seed);
    if (size >= page && size % page == 0 && rng() % 5 != 0) {
        char *bytes = reinterpret_cast<char *>(data);
        const PageCipher cipher(fuzzing::fuzzKey().toUtf8(), QByteArray(bytes, PageCipher::kSaltSize));
        const size_t pages = size / page;
        const std::vector<quint32> schema = rng() % 3 == 0 ? schemaPages(bytes, pages, cipher) : std::vector<quint32>();
        if (!schema.empty() && rng() % 2 == 0) {
            // A schema page that fails its check, the rest of the file whole.
            char *stored = bytes + (schema[rng() % schema.size()] - 1) * page;
            for (unsigned n = 1 + rng() % 8; n > 0; --n)
                stored[PageCipher::kSaltSize + rng() % (page - PageCipher::kSaltSize)] ^= char(1 + rng() % 255);
            return size;
        }
        for (int tries = 0; tries < 4; ++tries) {
            const quint32 pgno = schema.empty() ? quint32(1 + rng() % pages) : schema[rng() % schema.size()];
            char plain[page];
            char *stored = bytes + (pgno - 1) * page;
            if (!cipher.decrypt(stored, pgno, plain))
                continue;
            const size_t start = pgno == 1 ? PageCipher::kSaltSize : 0;
            const size_t length = page - PageCipher::kReserve - start;
            auto *body = reinterpret_cast<uint8_t *>(plain + start);
            const size_t kept = LLVMFuzzerMutate(body, length, length);
            if (kept < length)
                std::memset(body + kept, 0, length - kept);
            cipher.encrypt(plain, pgno, stored);
            return size;
        }
    }
    size_t mutated = LLVMFuzzerMutate(data, size, maxSize);
    // A size that is not a whole number of pages is refused before anything is
    // parsed: keep a few such inputs, round the rest to whole pages.
    if (mutated > page && mutated % page != 0 && rng() % 8 != 0)
        mutated -= mutated % page;
    return mutated;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString problem =
        fuzzing::checkDatabase(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), workFolder().path());
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "database: %s\n", problem.toUtf8().constData());
        std::abort();
    }
    return 0;
}
