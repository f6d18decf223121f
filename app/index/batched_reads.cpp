#include "app/index/batched_reads.h"

#include <thread>

namespace app {

size_t BatchedReads::Threads(size_t items) const {
    constexpr size_t kMaxThreads = 8;
    const size_t wanted = rows_ < rowsForThreads_ ? 1 : items / std::max<size_t>(rowsForThreads_ / 64, 1);
    if (wanted <= 1) return 1;
    // Asking for the cores reads a file of the system: once.
    static const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    return std::min(wanted, cores);
}

}  // namespace app
