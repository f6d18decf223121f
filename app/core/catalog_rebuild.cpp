#include "app/core/catalog_rebuild.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "app/core/metadata_io.h"
#include "app/core/status_text.h"
#include "app/core/text_template.h"
#include "formats/tag_list.h"
#include "platform/file_listing.h"
#include "platform/ini_file.h"
#include "platform/memory_settings.h"
#include "platform/side_by_side.h"
#include "platform/text_compare.h"

namespace app {

std::vector<std::string> ListCatalogFiles(const std::string& Root, bool IncludeSubs) {
    // The listing also clears away what interrupted writes of Morvel left.
    std::vector<std::string> sorted;
    platform::ListFilesSorted(Root, ReadableFileMasks(), IncludeSubs, platform::StaleTemporaries::Remove,
                              [&](std::vector<std::string>& files) {
                                  for (std::string& f : files) sorted.push_back(std::move(f));
                                  return true;
                              });
    return sorted;
}

bool SkippedByRebuild(std::string_view Root, std::string_view Path) {
    const size_t name = Path.rfind('/') + 1;  // 0 when there is no folder
    if (Path.substr(name).starts_with("~$")) return true;
    // The folders between Root and the file name.
    size_t from = Path.starts_with(Root) ? Root.size() : 0;
    while (from < name) {
        const size_t end = Path.find('/', from);
        if (Path.substr(from, end - from) == ".backup") return true;
        from = end + 1;
    }
    return false;
}

size_t RebuildReadAhead(unsigned readers) { return std::max<size_t>(1024, size_t(readers) * 2048); }

unsigned AllCoresReaders() {
    // Two readers per core: while one waits for the disk, the other parses,
    // so a rebuild from a cold disk keeps the disk and the cores busy at once.
    return std::min(kMaxReadersPerRebuild, 2 * std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

using ReadFn = std::function<void(const std::string& Path, formats::Info& Info)>;

// What reading one document gave: only what the index records of it, so that
// the documents read ahead of the index take little room.
struct ReadOutcome {
    std::string Path;
    DocumentEntry Entry;
    bool Failed = false;            // the reader raised a std::exception
    std::exception_ptr Unexpected;  // anything else it raised, passed on in list order
};

ReadOutcome ReadOne(const ReadFn& read, std::string path) {
    ReadOutcome r;
    r.Path = std::move(path);
    try {
        formats::Info info;  // a fresh record: nothing of another document carries over
        read(r.Path, info);
        r.Entry = DocumentEntry::Of(info);
    } catch (const std::exception&) {
        r.Failed = true;
    } catch (...) {
        r.Unexpected = std::current_exception();
    }
    return r;
}

// Reads the documents of a list that grows while the documents are read, on
// a number of threads, and hands them out in list order. The lister adds the
// documents in list order as it finds them; a reader claims a run of them at
// a time, reads them and hands them over together; the caller takes every
// document that is ready in one go. The readers run at most a window of
// documents ahead of the caller (RebuildReadAhead). The threads start as the
// first documents come.
class ParallelReader {
public:
    ParallelReader(ReadFn read, unsigned threads)
            : read_(std::move(read)), wanted_(threads), window_(RebuildReadAhead(threads)) {
        slots_.resize(window_);
        ready_.assign(window_, 0);
    }
    ~ParallelReader() { Stop(); }
    ParallelReader(const ParallelReader&) = delete;
    ParallelReader& operator=(const ParallelReader&) = delete;

    // The documents that follow in the list (the lister's thread only).
    void Add(std::vector<std::string>& paths) {
        if (paths.empty()) return;
        size_t count, wake;
        {
            std::lock_guard lock(mutex_);
            for (std::string& p : paths) unclaimed_.push_back(std::move(p));
            listedCount_ += paths.size();
            count = listedCount_;
            wake = ReadersToWake();
        }
        for (size_t k = 0; k < wake; ++k) workAdded_.notify_one();
        while (threads_.size() < std::min<size_t>(wanted_, count)) threads_.emplace_back([this] { Work(); });
    }
    // The list is complete (the lister's thread only, after its last Add).
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            listed_ = true;
        }
        workAdded_.notify_all();
        documentRead_.notify_all();
    }

    enum class Taken { Some, AllDone, Cancelled };
    // The documents from number i on (i being the one after the last taken)
    // that are read, moved into `out` in list order, after waiting for
    // document i. AllDone when the list is complete and every document of it
    // was taken; Cancelled when `cancelled` said so while document i was
    // still being read (or listed).
    Taken Take(size_t i, std::vector<ReadOutcome>& out, const std::function<bool()>& cancelled) {
        out.clear();
        std::unique_lock lock(mutex_);
        while (!ready_[i % window_]) {
            if (listed_ && i >= listedCount_) return Taken::AllDone;
            callerWaits_ = true;
            callerWaitsFor_ = i;
            const bool timedOut =
                documentRead_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout;
            callerWaits_ = false;
            if (timedOut && cancelled) {
                lock.unlock();
                const bool stop = cancelled();
                lock.lock();
                if (stop) return Taken::Cancelled;
            }
        }
        for (size_t k = i; k < listedCount_ && ready_[k % window_]; ++k) {
            out.push_back(std::move(slots_[k % window_]));
            slots_[k % window_] = ReadOutcome{};
            ready_[k % window_] = 0;
        }
        freed_ += out.size();
        taken_ += out.size();
        // Readers waiting for room are woken once a good part of the window
        // is free again, not for every slot, so they do not wake only to sleep again.
        size_t wake = 0;
        if (freed_ >= window_ / 4) {
            freed_ = 0;
            wake = ReadersToWake();
        }
        lock.unlock();
        for (size_t k = 0; k < wake; ++k) workAdded_.notify_one();
        return Taken::Some;
    }

    // No further document is started; the ones being read finish, and the
    // threads end. Only after the lister's last call.
    void Stop() {
        stopping_ = true;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workAdded_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    // Documents a reader claims at a time.
    static constexpr size_t kRun = 16;
    // How far the readers' priority lies below the recording thread's.
    static constexpr int kReaderNice = 5;

    // The documents a reader may claim now: listed, not claimed, within the window.
    size_t Claimable() const { return std::min(unclaimed_.size(), taken_ + window_ - next_); }

    // How many waiting readers to wake for the documents that can be claimed
    // now (under the lock): one per run of them that no reader woken before
    // will take, and no more than wait. Each is handed a wake-up of its own
    // (wakeups_), so that a reader is never woken for work that another
    // reader woken with it takes, and a reader woken twice does not count twice.
    size_t ReadersToWake() {
        const size_t runs = (Claimable() + kRun - 1) / kRun;
        const size_t wake = runs > wakeups_ ? std::min(idle_, runs - wakeups_) : 0;
        idle_ -= wake;
        wakeups_ += wake;
        return wake;
    }

    // Waits until this reader is handed a wake-up (ReadersToWake), every
    // listed document is claimed and the list is complete, or the run stops
    // (under the lock).
    void WaitForWork(std::unique_lock<std::mutex>& lock) {
        ++idle_;
        workAdded_.wait(lock, [this] { return wakeups_ > 0 || (listed_ && unclaimed_.empty()) || stop_; });
        if (wakeups_ > 0)
            --wakeups_;  // the one who handed it out counted this reader off idle_
        else
            --idle_;
    }

    void Work() {
        // Below the thread that records what the readers read (and the lister
        // and the window): otherwise it gets no more of a core than any one of
        // the readers, falls behind them and finishes the run on its own.
        platform::LowerThisThreadsPriority(kReaderNice);
        std::vector<std::string> claimed;
        std::vector<ReadOutcome> run;
        for (;;) {
            size_t first;
            {
                std::unique_lock lock(mutex_);
                for (;;) {
                    if (stop_) return;
                    const bool more = !unclaimed_.empty();
                    if (more && next_ < taken_ + window_) break;
                    if (!more && listed_) return;
                    WaitForWork(lock);
                }
                first = next_;
                const size_t count = std::min({kRun, unclaimed_.size(), taken_ + window_ - next_});
                next_ += count;
                claimed.clear();
                for (size_t k = 0; k < count; ++k) {
                    claimed.push_back(std::move(unclaimed_.front()));
                    unclaimed_.pop_front();
                }
            }
            run.clear();
            for (std::string& path : claimed) {
                if (stopping_.load(std::memory_order_relaxed)) return;  // the rest of the run is not started
                run.push_back(ReadOne(read_, std::move(path)));
            }
            bool wake;
            {
                std::lock_guard lock(mutex_);
                for (size_t k = 0; k < run.size(); ++k) {
                    slots_[(first + k) % window_] = std::move(run[k]);
                    ready_[(first + k) % window_] = 1;
                }
                // Only the reader of the document the caller waits for wakes it.
                wake = callerWaits_ && callerWaitsFor_ >= first && callerWaitsFor_ < first + run.size();
            }
            if (wake) documentRead_.notify_one();
        }
    }

    const ReadFn read_;
    const size_t wanted_;
    const size_t window_;
    std::vector<std::thread> threads_;   // the lister's thread only, then Stop
    std::atomic<bool> stopping_{false};  // Stop was called: a reader checks it between documents

    std::mutex mutex_;  // guards everything below
    std::condition_variable documentRead_, workAdded_;
    std::deque<std::string> unclaimed_;  // listed, not yet claimed by a reader
    std::vector<ReadOutcome> slots_;     // document i waits in slot i % window_
    std::vector<uint8_t> ready_;
    bool listed_ = false;
    size_t listedCount_ = 0;    // documents listed so far
    size_t next_ = 0;           // the next document to claim
    size_t taken_ = 0;          // documents taken so far
    size_t freed_ = 0;          // slots freed since readers were last woken
    size_t idle_ = 0;           // readers waiting for documents or room, not yet handed a wake-up
    size_t wakeups_ = 0;        // wake-ups handed out and not yet taken by a reader
    bool callerWaits_ = false;  // the caller waits for document callerWaitsFor_
    size_t callerWaitsFor_ = 0;
    bool stop_ = false;
};

unsigned ReaderThreads(int readers) {
    if (readers == 1) return 0;
    return readers > 1 ? unsigned(readers) : AllCoresReaders();
}

// Records the documents in the catalog in list order, with the callbacks.
class Recorder {
public:
    Recorder(Catalog& catalog, const RebuildCallbacks& callbacks, RebuildResult& result)
            : catalog_(catalog), callbacks_(callbacks), result_(result) {}

    // Records one document; false when the run is to end (cancelled).
    bool Record(const std::string& path, ReadOutcome& doc) {
        ++result_.Count;
        if (callbacks_.Progress) callbacks_.Progress(path, result_.Count);
        if (doc.Unexpected) std::rethrow_exception(doc.Unexpected);
        bool indexed = false;
        if (!doc.Failed) {
            try {
                catalog_.AddEntryToCatalog(path, doc.Entry);
                indexed = true;
            } catch (const std::exception&) {}
        }
        if (indexed) {
            ++result_.Indexed;
        } else {
            ++result_.Failures;
            result_.FailedFiles.push_back(path);
        }
        if (callbacks_.Cancelled && callbacks_.Cancelled()) {
            result_.Cancelled = true;
            return false;
        }
        return true;
    }

private:
    Catalog& catalog_;
    const RebuildCallbacks& callbacks_;
    RebuildResult& result_;
};

}  // namespace

RebuildResult BuildCatalog(Catalog& catalog, const std::string& Root, const DocumentRules& rules,
                           const RebuildCallbacks& callbacks, int Readers) {
    const auto start = std::chrono::steady_clock::now();
    RebuildResult result;
    const bool includeSubs = rules.includeSubfolders;
    catalog.Clear();
    platform::FixHeapThresholds();
    const ReadFn read = [&io = callbacks.Io ? *callbacks.Io : FormatsIo(), options = rules.read](
                            const std::string& path, formats::Info& info) { io.Read(path, info, options); };
    Recorder recorder(catalog, callbacks, result);

    if (const unsigned threads = ReaderThreads(Readers); threads == 0) {
        // One reader: the list first, then each document on this thread.
        std::vector<std::string> documents = ListCatalogFiles(Root, includeSubs);
        std::erase_if(documents, [&Root](const std::string& path) { return SkippedByRebuild(Root, path); });
        for (std::string& path : documents) {
            ReadOutcome doc = ReadOne(read, std::move(path));
            if (!recorder.Record(doc.Path, doc)) break;
        }
    } else {
        // The listing runs on a thread of its own and hands the documents out
        // in list order as soon as their place is certain; the readers start
        // on them at once, and this thread records them as they are read.
        ParallelReader reader(std::move(read), threads);
        std::atomic<bool> listingStopped{false};
        std::exception_ptr listingFailed;
        std::thread lister([&] {
            try {
                platform::ListFilesSorted(
                    Root, ReadableFileMasks(), includeSubs, platform::StaleTemporaries::Remove,
                    [&](std::vector<std::string>& files) {
                        std::erase_if(files, [&Root](const std::string& path) { return SkippedByRebuild(Root, path); });
                        reader.Add(files);
                        return !listingStopped.load(std::memory_order_relaxed);
                    });
            } catch (...) {
                listingFailed = std::current_exception();
            }
            reader.Finish();
        });
        // The listing and the readers end before this frame does, whatever ends the run.
        struct EndThreads {
            std::atomic<bool>& listingStopped;
            std::thread& lister;
            ParallelReader& reader;
            ~EndThreads() {
                listingStopped = true;
                if (lister.joinable()) lister.join();
                reader.Stop();
            }
        } endThreads{listingStopped, lister, reader};

        std::vector<ReadOutcome> taken;
        size_t next = 0;  // the next document to record
        for (bool more = true; more;) {
            switch (reader.Take(next, taken, callbacks.Cancelled)) {
                case ParallelReader::Taken::Some:
                    for (ReadOutcome& doc : taken) {
                        ++next;
                        if (!recorder.Record(doc.Path, doc)) {
                            more = false;
                            break;
                        }
                    }
                    break;
                case ParallelReader::Taken::Cancelled:
                    result.Cancelled = true;
                    more = false;
                    break;
                case ParallelReader::Taken::AllDone: more = false; break;
            }
        }
        if (!result.Cancelled) {
            // The listing ended (AllDone waits for it); a listing that failed fails the run.
            listingStopped = true;
            lister.join();
            if (listingFailed) std::rethrow_exception(listingFailed);
        }
    }
    // Lookups and the order of the paths, built once the rows are in.
    if (!result.Cancelled) catalog.PrepareAfterFill();
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::string FormatSeconds(double Seconds, char DecimalSeparator) {
    // Rounded to 8 significant digits first, then shown with 4 decimals.
    return FormatFixed(std::isfinite(Seconds) ? Seconds : 0.0, 4, 8, DecimalSeparator);
}

std::string CatalogBuiltText(int Count, double Seconds, char DecimalSeparator, std::string_view Template) {
    return FillTemplate(Template, {std::to_string(Count), FormatSeconds(Seconds, DecimalSeparator)});
}

}  // namespace app
