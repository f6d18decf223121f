#pragma once
// An ordered parallel map over a list that grows while it is read: the items
// come from a listing, are read on several threads at once, and are recorded
// on the calling thread in list order. ReadInOrderPlainly is the plain
// version beside it, the reference its tests compare against: the whole list
// first, then each item read and recorded in turn on the calling thread.
//
// The four steps:
//   list(add)          hands the items in list order, a run at a time, to
//                      add(std::vector<Item>&) (which may take them out of the
//                      vector); add returns false when the listing is to stop.
//   read(item)         returns the item's Result; called on the reading
//                      threads, several items at once.
//   record(item, res)  on the calling thread, in list order; false ends the run.
//   cancelled()        may be empty; asked about every 50 ms while the
//                      recording waits for an item still being read (or
//                      listed); true ends the run. The plain version never
//                      waits, so never asks.
// An exception from read passes to the caller when the recording reaches its
// item (the items before it recorded); one from list after every item listed
// before it is recorded (the plain version: before any is recorded). When the
// run ends early, no further item is started, the ones being read finish and
// are dropped, and no thread of the run is left when the call returns.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

enum class ReadInOrderEnd { Completed, Stopped, Cancelled };

struct ReadInOrderPlan {
    unsigned readers = 2;     // reading threads started as the first items come
    unsigned maxReaders = 2;  // more are started, up to this, while reads wait for the disk
    size_t readAhead = 1024;  // items read at most ahead of the one recorded next
    size_t batch = 16;        // items a reader claims at a time (fewer when fewer are listed)
    int readerNiceSteps = 5;  // the readers' priority below the recording thread's
};

// Reading threads for the files below `folder` on every core: one per core
// to start with (more slow a warm run down: a reader that holds the next item
// to record loses its core to another), and, while reads wait for the disk,
// up to two per core on a rotating disk (or one the system cannot tell) and
// four per core on a solid-state one, where more reads in flight keep it
// busier; never more than `limit`.
struct ReaderCounts {
    unsigned start = 1, max = 1;
};
ReaderCounts ReadersForFiles(const std::string& folder, unsigned limit);

// The reading threads' part of the engine, free of the item types.
namespace read_in_order_detail {

// True when the calling thread waited for the disk since `mark` (blocks read
// from a device or pages faulted in from it); `mark` is then brought up to date.
bool WaitedForDisk(long& mark);
long DiskWaitMark();
void LowerThisThreadsPriority(int steps);

// The threads of one run: started under a lock, all joined by Close, after
// which none is started.
class ReaderThreads {
public:
    ~ReaderThreads() { Close(); }
    // Starts `body` on a new thread while fewer than `limit` run; false when not started.
    bool Start(size_t limit, const std::function<void()>& body);
    size_t Count();
    void Close();

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    bool closed_ = false;
};

}  // namespace read_in_order_detail

// The plain version: the list, then each item read and recorded in turn.
template <class Item, class Result>
ReadInOrderEnd ReadInOrderPlainly(const std::function<void(const std::function<bool(std::vector<Item>&)>&)>& list,
                                  const std::function<Result(Item&)>& read,
                                  const std::function<bool(Item&, Result&)>& record) {
    std::vector<Item> all;
    list([&all](std::vector<Item>& items) {
        for (Item& item : items) all.push_back(std::move(item));
        return true;
    });
    for (Item& item : all) {
        Result result = read(item);
        if (!record(item, result)) return ReadInOrderEnd::Stopped;
    }
    return ReadInOrderEnd::Completed;
}

template <class Item, class Result>
class OrderedReading;

// The parallel version (see the top of the file). The listing runs on a
// thread of its own, the readers on plan.readers threads and more (up to
// plan.maxReaders) while their reads wait for the disk.
template <class Item, class Result>
ReadInOrderEnd ReadInOrder(const std::function<void(const std::function<bool(std::vector<Item>&)>&)>& list,
                           const std::function<Result(Item&)>& read, const std::function<bool(Item&, Result&)>& record,
                           const std::function<bool()>& cancelled, const ReadInOrderPlan& plan) {
    OrderedReading<Item, Result> reading(read, plan);
    return reading.Run(list, record, cancelled);
}

// One run of ReadInOrder. Items wait in `unclaimed_` until a reader claims a
// batch; results wait in a ring of plan.readAhead slots until recorded. A
// waiting reader is woken only for a batch no reader woken before will take
// (one wake-up per batch, handed to that reader), and the recording thread
// only by the reader of the item it waits for.
template <class Item, class Result>
class OrderedReading {
public:
    OrderedReading(const std::function<Result(Item&)>& read, const ReadInOrderPlan& plan)
            : read_(read), plan_(plan), window_(std::max<size_t>(1, plan.readAhead)), slots_(window_) {}
    ~OrderedReading() { Stop(); }
    OrderedReading(const OrderedReading&) = delete;
    OrderedReading& operator=(const OrderedReading&) = delete;

    ReadInOrderEnd Run(const std::function<void(const std::function<bool(std::vector<Item>&)>&)>& list,
                       const std::function<bool(Item&, Result&)>& record, const std::function<bool()>& cancelled) {
        std::exception_ptr listingFailed;
        std::thread lister([&] {
            try {
                list([this](std::vector<Item>& items) { return Add(items); });
            } catch (...) {
                listingFailed = std::current_exception();
            }
            Finish();
        });
        struct JoinLister {
            OrderedReading& reading;
            std::thread& lister;
            ~JoinLister() {
                reading.StopListing();
                if (lister.joinable()) lister.join();
                reading.Stop();
            }
        } joinLister{*this, lister};
        const ReadInOrderEnd end = RecordAll(record, cancelled);
        if (end == ReadInOrderEnd::Completed) {
            lister.join();  // it has ended: Completed comes after Finish
            if (listingFailed) std::rethrow_exception(listingFailed);
        }
        return end;
    }

private:
    struct Slot {
        std::optional<Item> item;
        std::optional<Result> result;
        std::exception_ptr failed;
        bool ready = false;
    };

    ReadInOrderEnd RecordAll(const std::function<bool(Item&, Result&)>& record,
                             const std::function<bool()>& cancelled) {
        std::vector<Slot> taken;
        for (size_t next = 0;;) {
            if (const Taken t = Take(next, taken, cancelled); t != Taken::Some)
                return t == Taken::AllDone ? ReadInOrderEnd::Completed : ReadInOrderEnd::Cancelled;
            for (Slot& s : taken) {
                ++next;
                if (s.failed) std::rethrow_exception(s.failed);
                if (!record(*s.item, *s.result)) return ReadInOrderEnd::Stopped;
            }
        }
    }

    // The listing's side (its own thread).
    bool Add(std::vector<Item>& items) {
        if (items.empty()) return !stopListing_.load(std::memory_order_relaxed);
        size_t wake, listed;
        {
            std::lock_guard lock(mutex_);
            for (Item& item : items) unclaimed_.push_back(std::move(item));
            listed_ += items.size();
            listed = listed_;
            wake = ReadersToWake();
        }
        for (size_t k = 0; k < wake; ++k) workAdded_.notify_one();
        while (threads_.Count() < std::min<size_t>(plan_.readers, listed))
            if (!threads_.Start(plan_.readers, [this] { Work(); })) break;
        return !stopListing_.load(std::memory_order_relaxed);
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            listEnded_ = true;
        }
        workAdded_.notify_all();
        itemRead_.notify_all();
    }
    void StopListing() { stopListing_ = true; }

    enum class Taken { Some, AllDone, Cancelled };
    // The items from `i` on that are read, moved into `out` in list order,
    // after waiting for item i. AllDone when the list ended before item i;
    // Cancelled when `cancelled` said so while item i was being read (or listed).
    Taken Take(size_t i, std::vector<Slot>& out, const std::function<bool()>& cancelled) {
        out.clear();
        std::unique_lock lock(mutex_);
        while (!slots_[i % window_].ready) {
            if (listEnded_ && i >= listed_) return Taken::AllDone;
            recorderWaitsFor_ = i;
            const bool timedOut = itemRead_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout;
            recorderWaitsFor_ = kNobody;
            if (timedOut && cancelled) {
                lock.unlock();
                const bool stop = cancelled();
                lock.lock();
                if (stop) return Taken::Cancelled;
            }
        }
        for (size_t k = i; k < listed_ && slots_[k % window_].ready; ++k) {
            out.push_back(std::move(slots_[k % window_]));
            slots_[k % window_] = Slot{};
        }
        taken_ += out.size();
        freed_ += out.size();
        // Readers waiting for room are woken once a good part of the window
        // is free again, not for every slot, so that they do not wake only to sleep again.
        size_t wake = 0;
        if (freed_ >= window_ / 4) {
            freed_ = 0;
            wake = ReadersToWake();
        }
        lock.unlock();
        for (size_t k = 0; k < wake; ++k) workAdded_.notify_one();
        return Taken::Some;
    }

    void Stop() {
        stopping_ = true;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workAdded_.notify_all();
        threads_.Close();
    }

    size_t Claimable() const { return std::min(unclaimed_.size(), taken_ + window_ - next_); }
    size_t Batch() const { return std::max<size_t>(1, plan_.batch); }

    // How many waiting readers to wake for what can be claimed now (under the
    // lock): one per batch that no reader woken before will take.
    size_t ReadersToWake() {
        const size_t batches = (Claimable() + Batch() - 1) / Batch();
        const size_t wake = batches > wakeups_ ? std::min(idle_, batches - wakeups_) : 0;
        idle_ -= wake;
        wakeups_ += wake;
        return wake;
    }

    void WaitForWork(std::unique_lock<std::mutex>& lock) {
        ++idle_;
        workAdded_.wait(lock, [this] { return wakeups_ > 0 || (listEnded_ && unclaimed_.empty()) || stop_; });
        if (wakeups_ > 0)
            --wakeups_;  // the one who handed it out counted this reader off idle_
        else
            --idle_;
    }

    // Claims the next batch (under no lock); false when the reader is to end.
    bool Claim(size_t& first, std::vector<Item>& claimed) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stop_) return false;
            const bool more = !unclaimed_.empty();
            if (more && next_ < taken_ + window_) break;
            if (!more && listEnded_) return false;
            WaitForWork(lock);
        }
        first = next_;
        const size_t count = std::min({Batch(), unclaimed_.size(), taken_ + window_ - next_});
        next_ += count;
        claimed.clear();
        for (size_t k = 0; k < count; ++k) {
            claimed.push_back(std::move(unclaimed_.front()));
            unclaimed_.pop_front();
        }
        return true;
    }

    void Hand(size_t first, std::vector<Slot>& run) {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            for (size_t k = 0; k < run.size(); ++k) {
                run[k].ready = true;
                slots_[(first + k) % window_] = std::move(run[k]);
            }
            wake = recorderWaitsFor_ >= first && recorderWaitsFor_ < first + run.size();
        }
        if (wake) itemRead_.notify_one();
    }

    void Work() {
        // Below the recording thread: otherwise it gets no more of a core than
        // any one reader, falls behind them and finishes the run on its own.
        read_in_order_detail::LowerThisThreadsPriority(plan_.readerNiceSteps);
        long diskMark = read_in_order_detail::DiskWaitMark();
        std::vector<Item> claimed;
        std::vector<Slot> run;
        size_t first = 0;
        while (Claim(first, claimed)) {
            run.clear();
            for (Item& item : claimed) {
                if (stopping_.load(std::memory_order_relaxed)) return;  // the rest is not started
                Slot& s = run.emplace_back();
                try {
                    s.result.emplace(read_(item));
                } catch (...) {
                    s.failed = std::current_exception();
                }
                s.item.emplace(std::move(item));
            }
            Hand(first, run);
            // A reader that waited for the disk starts another, so that reads stay in flight.
            if (read_in_order_detail::WaitedForDisk(diskMark)) StartAnother();
        }
    }

    void StartAnother() {
        try {
            threads_.Start(plan_.maxReaders, [this] { Work(); });
        } catch (const std::exception&) {
            // The system refuses a thread: the readers there are go on.
        }
    }

    static constexpr size_t kNobody = size_t(-1);
    const std::function<Result(Item&)>& read_;
    const ReadInOrderPlan plan_;
    const size_t window_;
    read_in_order_detail::ReaderThreads threads_;
    std::atomic<bool> stopping_{false}, stopListing_{false};

    std::mutex mutex_;  // guards everything below
    std::condition_variable itemRead_, workAdded_;
    std::deque<Item> unclaimed_;
    std::vector<Slot> slots_;  // item i waits in slot i % window_
    bool listEnded_ = false, stop_ = false;
    size_t listed_ = 0, next_ = 0, taken_ = 0, freed_ = 0;
    size_t idle_ = 0, wakeups_ = 0;
    size_t recorderWaitsFor_ = kNobody;
};

}  // namespace platform
