// The reading threads of ReadInOrder (platform/read_in_order.h).

#include "platform/read_in_order.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "platform/side_by_side.h"

namespace platform::read_in_order_detail {

long DiskWaitMark() {
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    // Blocks read from a device for this thread, and pages it waited to have faulted in.
    return usage.ru_inblock + usage.ru_majflt;
}

bool WaitedForDisk(long& mark) {
    const long now = DiskWaitMark();
    const bool waited = now > mark;
    mark = now;
    return waited;
}

void LowerThisThreadsPriority(int steps) { platform::LowerThisThreadsPriority(steps); }

bool ReaderThreads::Start(size_t limit, const std::function<void()>& body) {
    std::lock_guard lock(mutex_);
    if (closed_ || threads_.size() >= limit) return false;
    threads_.emplace_back(body);
    return true;
}

size_t ReaderThreads::Count() {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void ReaderThreads::Close() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
}

}  // namespace platform::read_in_order_detail

namespace platform {

namespace {

// 1 for a rotating disk, 0 for a solid-state one, -1 when the system does not
// tell (a file system without a block device of its own, no /sys).
int RotatingDisk(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || major(st.st_dev) == 0) return -1;
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // A partition's queue is its disk's, one folder up.
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream in(device + queue);
        int rotational = -1;
        if (in >> rotational) return rotational != 0 ? 1 : 0;
    }
    return -1;
}

}  // namespace

ReaderCounts ReadersForFiles(const std::string& folder, unsigned limit) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned perCore = RotatingDisk(folder) == 0 ? 4 : 2;
    limit = std::max(1u, limit);
    return {std::min(cores, limit), std::min(perCore * cores, limit)};
}

}  // namespace platform
