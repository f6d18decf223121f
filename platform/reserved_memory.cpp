/*
 * Maps anonymous private memory for the whole limit at construction and unmaps it at destruction.
 */
#include "platform/reserved_memory.h"

#include <sys/mman.h>

namespace platform {

ReservedMemory::ReservedMemory(size_t limit) {
    if (limit == 0) return;
    // MAP_NORESERVE keeps the kernel from setting aside swap for the full limit, so a large limit
    // can still be mapped.
    void* p = ::mmap(nullptr, limit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // On failure, or a zero limit, data_ stays null.
    if (p == MAP_FAILED) return;
    data_ = static_cast<uint8_t*>(p);
    limit_ = limit;
}

ReservedMemory::~ReservedMemory() {
    if (data_) ::munmap(data_, limit_);
}

}  // namespace platform
