#include "ScriptStackLimit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

// Kept free below the limit: enough for a message box or a Qt call made from the deepest script call.
constexpr std::ptrdiff_t kReserve = 512 * 1024;
// Assumed when the thread's stack cannot be asked for: the smallest default among the platforms.
constexpr std::ptrdiff_t kAssumedSize = 1024 * 1024;

const char *computeLimit()
{
    // Positions on the stack as numbers: nothing keeps a pointer into this frame.
    const char here = 0;
    const auto top = reinterpret_cast<std::uintptr_t>(&here);
    std::uintptr_t bottom = top - kAssumedSize;
#if defined(__linux__)
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address)
            bottom = reinterpret_cast<std::uintptr_t>(address);
        pthread_attr_destroy(&attributes);
    }
#endif
    // Small stacks keep at least a quarter of what is left for the reserve.
    const auto available = static_cast<std::ptrdiff_t>(top - bottom);
    return reinterpret_cast<const char *>(bottom + std::min(kReserve, available / 4));
}

} // namespace

const char *ScriptStackLimit::current()
{
    thread_local const char *const limit = computeLimit();
    return limit;
}
