#include "ScriptStackLimit.h"

#include <algorithm>
#include <cstddef>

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
    const char here = 0;
    const char *top = &here;
    const char *bottom = top - kAssumedSize;
#if defined(__linux__)
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address)
            bottom = static_cast<const char *>(address);
        pthread_attr_destroy(&attributes);
    }
#endif
    // Small stacks keep at least a quarter of what is left for the reserve.
    const std::ptrdiff_t available = top - bottom;
    return bottom + std::min(kReserve, available / 4);
}

} // namespace

const char *ScriptStackLimit::current()
{
    thread_local const char *const limit = computeLimit();
    return limit;
}
