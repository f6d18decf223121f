/*
 * Tests for RunSideBySide, RunInRanges and LowerThisThreadsPriority. The first test checks that
 * the jobs truly run at the same time, and that every job finishes before the error of the
 * earliest throwing job is rethrown. The second checks that the ranges cover each item exactly
 * once. The third checks that lowering the priority affects only the calling thread and stops at
 * nice 19.
 */
#include "platform/side_by_side.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::RunSideBySide;

// Every job runs once, on several threads at once, and the exception of the
// first job in order that threw comes out after all have ended.
TEST(SideBySide, RunsEveryJobOnSeveralThreadsAndThrowsTheFirstError) {
    std::atomic<int> waiting{0};
    std::vector<int> ran(6, 0);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < ran.size(); ++i)
        jobs.push_back([&, i] {
            ++waiting;
            while (waiting < int(ran.size())) std::this_thread::yield();  // ends only when all run at once
            ++ran[i];
            if (i == 2) throw std::runtime_error("second");
            // Only runtime_error is caught below, so this logic_error escaping instead of job 2's
            // error would fail the test.
            if (i == 4) throw std::logic_error("fourth");
        });
    try {
        RunSideBySide(jobs);
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_EQ(ran, std::vector<int>(6, 1));
    // An empty job list must return without throwing.
    RunSideBySide({});
}

// The ranges of RunInRanges cover every item once, whatever the count and parts.
TEST(SideBySide, RangesCoverEveryItemOnce) {
    for (size_t count : {0, 1, 7, 1000})
        for (size_t parts : {0, 1, 3, 8}) {
            std::vector<std::atomic<int>> seen(count);
            // Zero parts counts as one part.
            std::vector<int> partsRun(std::max<size_t>(parts, 1), 0);
            platform::RunInRanges(count, parts, [&](size_t part, size_t from, size_t to) {
                ++partsRun[part];
                for (size_t i = from; i < to; ++i) ++seen[i];
            });
            for (size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << count << " in " << parts << " at " << i;
            EXPECT_EQ(partsRun, std::vector<int>(std::max<size_t>(parts, 1), 1)) << count << " in " << parts;
        }
}

TEST(SideBySide, APriorityLoweredOnOneThreadIsThatThreadsAlone) {
    const auto niceOf = [](pid_t thread) {
        // errno is cleared because -1 is a valid nice value returned by getpriority.
        errno = 0;
        return ::getpriority(PRIO_PROCESS, id_t(thread));
    };
    const int mine = niceOf(::gettid());
    int before = 0, after = 0, capped = 0;
    std::thread helper([&] {
        before = niceOf(::gettid());
        platform::LowerThisThreadsPriority(3);
        after = niceOf(::gettid());
        platform::LowerThisThreadsPriority(100);
        capped = niceOf(::gettid());
    });
    helper.join();
    EXPECT_EQ(before, mine);
    // The nice value is capped at 19, so with mine at 17 this expects 19, not 20.
    EXPECT_EQ(after, std::min(mine + 3, 19));
    EXPECT_EQ(capped, 19);
    EXPECT_EQ(niceOf(::gettid()), mine) << "the calling thread keeps its priority";
    std::thread later([&] { after = niceOf(::gettid()); });
    later.join();
    // This reuses `after`: a thread created after the helper's change still starts at the
    // process's nice value.
    EXPECT_EQ(after, mine) << "a new thread starts at the process's priority";
}
