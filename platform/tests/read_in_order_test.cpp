#include "platform/read_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::ReadInOrder;
using platform::ReadInOrderEnd;
using platform::ReadInOrderPlainly;
using platform::ReadInOrderPlan;

namespace {

using Add = std::function<bool(std::vector<int>&)>;
using List = std::function<void(const Add&)>;

// A list of `count` items handed out in runs of the given sizes in turn (an
// empty run among them), as a folder-by-folder listing hands them out.
List ListInRuns(int count, std::vector<int> runs) {
    return [count, runs](const Add& add) {
        std::vector<int> run;
        for (int i = 0, r = 0; i < count;) {
            run.clear();
            for (int n = 0; n < runs[size_t(r) % runs.size()] && i < count; ++n) run.push_back(i++);
            ++r;
            if (!add(run)) return;
        }
    };
}

// What the record step saw, in its order.
struct Recorded {
    std::vector<int> items;
    std::vector<std::string> results;
};

ReadInOrderPlan Plan(unsigned readers, size_t readAhead, size_t batch) {
    ReadInOrderPlan plan;
    plan.readers = plan.maxReaders = readers;
    plan.readAhead = readAhead;
    plan.batch = batch;
    return plan;
}

// The two versions over int items, named so that a macro's arguments hold no template commas.
template <class Result>
ReadInOrderEnd RunPlainly(const List& list, const std::function<Result(int&)>& read,
                          const std::function<bool(int&, Result&)>& record) {
    return ReadInOrderPlainly<int, Result>(list, read, record);
}
template <class Result>
ReadInOrderEnd RunInParallel(const List& list, const std::function<Result(int&)>& read,
                             const std::function<bool(int&, Result&)>& record, const std::function<bool()>& cancelled,
                             const ReadInOrderPlan& plan) {
    return ReadInOrder<int, Result>(list, read, record, cancelled, plan);
}

}  // namespace

// Every item is read once and recorded once, in list order, with the result
// the plain version gives it, whatever the readers, read-ahead, batch and runs.
TEST(ReadInOrder, RecordsWhatThePlainVersionRecordsInTheSameOrder) {
    struct Case {
        int count;
        std::vector<int> runs;
        ReadInOrderPlan plan;
    };
    const std::vector<Case> cases = {
        {0, {5}, Plan(4, 16, 4)},       {1, {1}, Plan(4, 16, 4)},       {3000, {5, 0, 50}, Plan(2, 64, 16)},
        {3000, {1}, Plan(8, 4, 1)},     {3000, {3000}, Plan(8, 1, 16)}, {5000, {7, 500, 1}, Plan(3, 1024, 16)},
        {2000, {50}, Plan(16, 100, 3)},
    };
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> reads(size_t(c.count));
        const std::function<std::string(int&)> read = [&](int& item) {
            ++reads[size_t(item)];
            return "item " + std::to_string(item * 7);
        };
        Recorded plain, parallel;
        auto recordInto = [](Recorded& into) {
            return std::function<bool(int&, std::string&)>([&into](int& item, std::string& result) {
                into.items.push_back(item);
                into.results.push_back(result);
                return true;
            });
        };
        EXPECT_EQ(RunPlainly(ListInRuns(c.count, c.runs), read, recordInto(plain)), ReadInOrderEnd::Completed);
        for (auto& r : reads) r = 0;
        EXPECT_EQ(RunInParallel(ListInRuns(c.count, c.runs), read, recordInto(parallel), {}, c.plan),
                  ReadInOrderEnd::Completed);
        EXPECT_EQ(parallel.items, plain.items) << c.count << " items, " << c.plan.readers << " readers";
        EXPECT_EQ(parallel.results, plain.results);
        ASSERT_EQ(plain.items.size(), size_t(c.count));
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(reads[size_t(i)], 1) << "item " << i;
    }
}

// A record that says stop ends the run there, in both versions alike; no
// item is read after the call returns, and the readers stay a bounded
// distance ahead of the record.
TEST(ReadInOrder, ARecordThatSaysStopEndsTheRunAndNoReadFollows) {
    constexpr int kCount = 20000, kStopAt = 10;
    constexpr size_t kReadAhead = 64;
    std::atomic<int> started{0}, inRead{0};
    const std::function<int(int&)> read = [&](int& item) {
        ++started;
        ++inRead;
        const int result = item + 1;
        --inRead;
        return result;
    };
    for (const bool parallel : {false, true}) {
        started = 0;
        std::vector<int> recorded;
        const std::function<bool(int&, int&)> record = [&](int& item, int& result) {
            EXPECT_EQ(result, item + 1);
            recorded.push_back(item);
            return item != kStopAt;
        };
        const ReadInOrderEnd end =
            parallel ? RunInParallel(ListInRuns(kCount, {3}), read, record, {}, Plan(4, kReadAhead, 4))
                     : RunPlainly(ListInRuns(kCount, {3}), read, record);
        EXPECT_EQ(end, ReadInOrderEnd::Stopped);
        ASSERT_EQ(recorded.size(), size_t(kStopAt + 1)) << parallel;
        for (int i = 0; i <= kStopAt; ++i) EXPECT_EQ(recorded[size_t(i)], i);
        EXPECT_EQ(inRead.load(), 0);
        const int afterReturn = started.load();
        // The recording takes up to a read-ahead of read items at once, and the
        // readers read up to a read-ahead beyond what it took.
        EXPECT_LE(afterReturn, kStopAt + 1 + 2 * int(kReadAhead)) << "read no further than the read-ahead allows";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(started.load(), afterReturn) << "no reader is left running";
    }
}

// A cancel asked while the recording waits for a slow item ends the run
// without taking that item; what came before it is recorded.
TEST(ReadInOrder, ACancelWhileTheNextItemIsReadEndsTheRunWithoutIt) {
    std::atomic<bool> slowStarted{false}, release{false};
    const std::function<int(int&)> read = [&](int& item) {
        if (item == 3) {
            slowStarted = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return item;
    };
    std::vector<int> recorded;
    const std::function<bool(int&, int&)> record = [&](int& item, int&) {
        recorded.push_back(item);
        return true;
    };
    int asked = 0;
    const std::function<bool()> cancelled = [&] {
        ++asked;
        if (!slowStarted) return false;
        release = true;  // the slow item may end now; the run must not take it
        return true;
    };
    EXPECT_EQ(RunInParallel(ListInRuns(100, {10}), read, record, cancelled, Plan(2, 16, 1)), ReadInOrderEnd::Cancelled);
    EXPECT_EQ(recorded, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(asked, 1);
}

// An exception from read passes to the caller when the recording reaches its
// item, after the items before it; one from the listing after every item
// listed before it (the plain version lists first, so records none).
TEST(ReadInOrder, ExceptionsFromReadAndFromTheListingPassOnInListOrder) {
    const std::function<int(int&)> read = [](int& item) {
        if (item == 500) throw std::runtime_error("item 500");
        return item;
    };
    for (const bool parallel : {false, true}) {
        std::vector<int> recorded;
        const std::function<bool(int&, int&)> record = [&](int& item, int&) {
            recorded.push_back(item);
            return true;
        };
        try {
            if (parallel)
                RunInParallel(ListInRuns(2000, {7}), read, record, {}, Plan(4, 32, 4));
            else
                RunPlainly(ListInRuns(2000, {7}), read, record);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 500");
        }
        ASSERT_EQ(recorded.size(), 500u) << parallel;
        EXPECT_EQ(recorded.back(), 499);
    }
    const List failingList = [](const Add& add) {
        ListInRuns(300, {30})(add);
        throw std::logic_error("listing");
    };
    const std::function<int(int&)> identity = [](int& item) { return item; };
    for (const bool parallel : {false, true}) {
        int recorded = 0;
        const std::function<bool(int&, int&)> record = [&](int&, int&) { return ++recorded > 0; };
        EXPECT_THROW(parallel ? RunInParallel(failingList, identity, record, {}, Plan(3, 16, 4))
                              : RunPlainly(failingList, identity, record),
                     std::logic_error);
        EXPECT_EQ(recorded, parallel ? 300 : 0);
    }
}

// Readers that wait for the disk may start more, up to maxReaders, and the
// counts chosen for a folder start at one per core and never pass the limit.
TEST(ReadInOrder, ReaderCountsStayWithinTheLimit) {
    const platform::ReaderCounts counts = platform::ReadersForFiles("/", 64);
    EXPECT_GE(counts.start, 1u);
    EXPECT_LE(counts.start, counts.max);
    EXPECT_LE(counts.max, 64u);
    const platform::ReaderCounts one = platform::ReadersForFiles("/no/such/folder", 1);
    EXPECT_EQ(one.start, 1u);
    EXPECT_EQ(one.max, 1u);
}
