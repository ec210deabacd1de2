// libFuzzer target: the find-criteria parser.
#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Checks the bytes as they are; an empty problem means the parser passed the check.
    const QString problem = fuzzing::checkCriteria(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "criteria: %s\n", problem.toUtf8().constData());
        // Aborting makes libFuzzer save this input as a crash.
        std::abort();
    }
    return 0;
}
