#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

// One libFuzzer program per target: FONDALIA_FUZZ_TARGET names the entry point it drives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzTargets::Entry entry = FuzzTargets::find(FONDALIA_FUZZ_TARGET);
    entry(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
