// libFuzzer target: opening, reading and compacting a database file.
//
// Inputs are whole encrypted files. The first corpus folder on the command
// line receives a small healthy database, seed.mdb, when it has none. Most mutations go
// through the page cipher: a page is decrypted, its plain bytes mutated and
// encrypted again, so the storage gets past the page check and parses what the
// mutation made; the rest change raw bytes (damaged pages, torn files).
#include "FuzzChecks.h"
#include "PageCipher.h"

#include "engine/DefaultPassword.h"

#include <openssl/crypto.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);
// glibc's own allocator, beneath the sanitizer's.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

namespace {

QTemporaryDir &workFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-fuzz-XXXXXX"));
    return dir;
}

fuzzing::PageCipher &cipher()
{
    static fuzzing::PageCipher c{QByteArray(engine::kDefaultPasswordUtf8)};
    return c;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Every open derives the key with 64,000 HMAC rounds, and the crypto
    // library allocates in each of them: through the sanitizer's allocator that
    // costs most of a second per open. The library is not instrumented anyway,
    // so its memory goes straight to glibc.
    CRYPTO_set_mem_functions([](size_t n, const char *, int) { return __libc_malloc(n); },
                             [](void *p, size_t n, const char *, int) { return __libc_realloc(p, n); },
                             [](void *p, const char *, int) { __libc_free(p); });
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
    constexpr size_t page = fuzzing::PageCipher::kPageSize;
    std::minstd_rand rng(seed);
    if (size >= page && size % page == 0 && rng() % 5 != 0) {
        const size_t pages = size / page;
        for (int tries = 0; tries < 4; ++tries) {
            const int pgno = int(1 + rng() % pages);
            uint8_t plain[page];
            if (!cipher().decrypt(data, size, pgno, plain))
                continue;
            const size_t start = pgno == 1 ? fuzzing::PageCipher::kSaltSize : 0;
            const size_t length = page - fuzzing::PageCipher::kReserve - start;
            const size_t kept = LLVMFuzzerMutate(plain + start, length, length);
            if (kept < length)
                std::memset(plain + start + kept, 0, length - kept);
            cipher().encrypt(data, size, pgno, plain);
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
