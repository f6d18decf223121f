#include "platform/memory_settings.h"

#include <mutex>  // first: it tells whether the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void FixHeapThresholds() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kLargeBlock = 1 << 20;
        ::mallopt(M_MMAP_THRESHOLD, kLargeBlock);
        ::mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlock);
    });
#endif
}

}  // namespace platform
