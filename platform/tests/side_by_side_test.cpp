#include "platform/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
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
            if (i == 4) throw std::logic_error("fourth");
        });
    try {
        RunSideBySide(jobs);
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_EQ(ran, std::vector<int>(6, 1));
    RunSideBySide({});
}
