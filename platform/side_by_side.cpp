/*
 * Runs independent jobs side by side, each but the last on its own std::thread and the rest on the
 * calling thread, then joins them all before any exception leaves. RunInRanges turns a count into
 * near-equal index ranges, one job per range, and hands them to RunSideBySide.
 * LowerThisThreadsPriority raises the nice value of the calling thread alone, named by its thread
 * id.
 */
#include "platform/side_by_side.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void RunSideBySide(std::span<const std::function<void()>> jobs) {
    if (jobs.empty()) return;
    std::vector<std::exception_ptr> errors(jobs.size());
    auto run = [&](size_t i) {
        try {
            jobs[i]();
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    // Room first: nothing may fail to allocate once threads run.
    std::vector<std::thread> threads;
    // One thread fewer than there are jobs, because the last job runs on the calling thread in
    // every case.
    threads.reserve(jobs.size() - 1);
    std::vector<size_t> here;
    here.reserve(jobs.size());
    for (size_t i = 0; i + 1 < jobs.size(); ++i) {
        try {
            // A thread the system refuses throws std::system_error; its job then joins `here` and
            // runs on the calling thread, and the reserve above keeps this push_back from
            // allocating.
            threads.emplace_back(run, i);
        } catch (const std::system_error&) {
            here.push_back(i);
        }
    }
    here.push_back(jobs.size() - 1);
    // Jobs in `here` run one after another in index order, while the started threads run.
    for (size_t i : here) run(i);
    for (auto& t : threads) t.join();
    // Rethrown only after every thread is joined, so no joinable std::thread is destroyed; the
    // lowest-numbered failing job's exception is the one thrown.
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

void RunInRanges(size_t count, size_t parts, const std::function<void(size_t part, size_t from, size_t to)>& work) {
    // Zero parts counts as one, so a single job covers [0, count).
    parts = std::max<size_t>(parts, 1);
    std::vector<std::function<void()>> jobs;
    jobs.reserve(parts);
    for (size_t p = 0; p < parts; ++p)
        jobs.push_back([&work, p, from = count * p / parts, to = count * (p + 1) / parts] { work(p, from, to); });
    RunSideBySide(jobs);
}

void LowerThisThreadsPriority(int steps) {
    // On Linux the nice value that PRIO_PROCESS names by a thread's id is that thread's alone.
    const id_t self = id_t(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    // getpriority can rightly return -1, so only errno, cleared before the call, marks a failure.
    if (now == -1 && errno != 0) return;
    ::setpriority(PRIO_PROCESS, self, std::min(now + std::max(steps, 0), 19));
}

}  // namespace platform
