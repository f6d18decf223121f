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

namespace {

using ReadFn = std::function<void(const std::string& Path, formats::Info& Info)>;

// What reading one document gave: only what the index records of it, so that
// the documents read ahead of the index take little room.
struct ReadOutcome {
    DocumentEntry Entry;
    bool Failed = false;            // the reader raised a std::exception
    std::exception_ptr Unexpected;  // anything else it raised, passed on in list order
};

ReadOutcome ReadOne(const ReadFn& read, const std::string& path) {
    ReadOutcome r;
    try {
        formats::Info info;  // a fresh record: nothing of another document carries over
        read(path, info);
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
// documents ahead of the caller, so the records waiting to be taken stay few.
// The threads start as the first documents come.
class ParallelReader {
public:
    ParallelReader(ReadFn read, unsigned threads)
            : read_(std::move(read)), wanted_(threads), window_(std::max<size_t>(64, size_t(threads) * 64)) {
        slots_.resize(window_);
        ready_.assign(window_, 0);
    }
    ~ParallelReader() { Stop(); }
    ParallelReader(const ParallelReader&) = delete;
    ParallelReader& operator=(const ParallelReader&) = delete;

    // The documents that follow in the list (the lister's thread only).
    void Add(std::vector<std::string>& paths) {
        if (paths.empty()) return;
        size_t count;
        bool wake;
        {
            std::lock_guard lock(mutex_);
            for (std::string& p : paths) paths_.push_back(std::move(p));
            count = paths_.size();
            wake = waiting_ > 0;
        }
        if (wake) workAdded_.notify_all();
        while (threads_.size() < std::min<size_t>(wanted_, count)) threads_.emplace_back([this] { Work(); });
    }
    // The list is complete.
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            listed_ = true;
        }
        workAdded_.notify_all();
    }
    // Documents in the list so far (the lister's thread only).
    size_t Count() const { return paths_.size(); }
    // Document i of the list (the lister's thread only).
    const std::string& Path(size_t i) const { return paths_[i]; }

    // The documents from number i on (i being the one after the last taken)
    // that are read, moved into `out` in list order; none when i is not read
    // yet. With `wait`, waits for document i first (the list must hold it);
    // false when `cancelled` said so while it was still being read.
    bool Take(size_t i, std::vector<ReadOutcome>& out, bool wait, const std::function<bool()>& cancelled) {
        out.clear();
        std::unique_lock lock(mutex_);
        while (!ready_[i % window_]) {
            if (!wait) return true;
            ++callerWaiting_;
            const bool timedOut =
                documentRead_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout;
            --callerWaiting_;
            if (timedOut && cancelled) {
                lock.unlock();
                const bool stop = cancelled();
                lock.lock();
                if (stop) return false;
            }
        }
        for (size_t k = i; k < paths_.size() && ready_[k % window_]; ++k) {
            out.push_back(std::move(slots_[k % window_]));
            slots_[k % window_] = ReadOutcome{};
            ready_[k % window_] = 0;
        }
        freed_ += out.size();
        // Readers waiting for room are woken once a good part of the window
        // is free again, not for every slot, so they do not wake only to sleep again.
        const bool wake = waiting_ > 0 && freed_ >= window_ / 4;
        if (wake) freed_ = 0;
        taken_ += out.size();
        lock.unlock();
        if (wake) workAdded_.notify_all();
        return true;
    }

    // No further document is started; the ones being read finish, and the threads end.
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

    void Work() {
        std::vector<const std::string*> claimed;
        std::vector<ReadOutcome> run;
        for (;;) {
            size_t first;
            {
                std::unique_lock lock(mutex_);
                for (;;) {
                    if (stop_) return;
                    const bool more = next_ < paths_.size();
                    if (more && next_ < taken_ + window_) break;
                    if (!more && listed_) return;
                    ++waiting_;
                    workAdded_.wait(lock);
                    --waiting_;
                }
                first = next_;
                const size_t count = std::min({kRun, paths_.size() - next_, taken_ + window_ - next_});
                next_ += count;
                // The paths stay where they are while the list grows (a deque).
                claimed.clear();
                for (size_t k = 0; k < count; ++k) claimed.push_back(&paths_[first + k]);
            }
            run.clear();
            for (const std::string* path : claimed) {
                if (stopping_.load(std::memory_order_relaxed)) return;  // the rest of the run is not started
                run.push_back(ReadOne(read_, *path));
            }
            bool wake;
            {
                std::lock_guard lock(mutex_);
                for (size_t k = 0; k < run.size(); ++k) {
                    slots_[(first + k) % window_] = std::move(run[k]);
                    ready_[(first + k) % window_] = 1;
                }
                wake = callerWaiting_ > 0;
            }
            if (wake) documentRead_.notify_one();
        }
    }

    const ReadFn read_;
    const size_t wanted_;
    const size_t window_;
    std::vector<std::thread> threads_;   // the lister's thread only
    std::atomic<bool> stopping_{false};  // Stop was called: a reader checks it between documents

    std::mutex mutex_;  // guards everything below; the lister reads paths_ without it (only it changes the list)
    std::condition_variable documentRead_, workAdded_;
    std::deque<std::string> paths_;
    std::vector<ReadOutcome> slots_;  // document i waits in slot i % window_
    std::vector<uint8_t> ready_;
    bool listed_ = false;
    size_t next_ = 0;           // the next document to claim
    size_t taken_ = 0;          // documents taken so far
    size_t freed_ = 0;          // slots freed since readers were last woken
    size_t waiting_ = 0;        // readers waiting for documents or room
    size_t callerWaiting_ = 0;  // the caller waits for a document
    bool stop_ = false;
};

unsigned ReaderThreads(int readers) {
    if (readers == 1) return 0;
    return readers > 1 ? unsigned(readers) : std::max(1u, std::thread::hardware_concurrency());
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

RebuildResult BuildCatalog(Catalog& catalog, const std::string& Root, const platform::IniFile& Settings,
                           const RebuildCallbacks& callbacks, int Readers) {
    const auto start = std::chrono::steady_clock::now();
    RebuildResult result;
    const bool includeSubs = Settings.Read(platform::settings::kIncludeSubs);
    catalog.Clear();
    platform::FixHeapThresholds();
    ReadFn read = callbacks.ReadDocument;
    if (!read)
        read = [options = ReadOptionsOf(Settings)](const std::string& path, formats::Info& info) {
            ReadMetaData(path, info, options);
        };
    Recorder recorder(catalog, callbacks, result);

    if (const unsigned threads = ReaderThreads(Readers); threads == 0) {
        // One reader: the list first, then each document on this thread.
        std::vector<std::string> documents = ListCatalogFiles(Root, includeSubs);
        std::erase_if(documents, [&Root](const std::string& path) { return SkippedByRebuild(Root, path); });
        for (const std::string& path : documents) {
            ReadOutcome doc = ReadOne(read, path);
            if (!recorder.Record(path, doc)) break;
        }
    } else {
        // The documents are read while the listing goes on: it hands them out
        // in list order as soon as their place is certain, and between folders
        // this thread records the ones that are read.
        ParallelReader reader(std::move(read), threads);
        std::vector<ReadOutcome> taken;
        size_t next = 0;  // the next document to record
        bool ended = false;
        auto recordTaken = [&] {
            for (ReadOutcome& doc : taken) {
                if (!recorder.Record(reader.Path(next++), doc)) {
                    ended = true;
                    return;
                }
            }
        };
        platform::ListFilesSorted(
            Root, ReadableFileMasks(), includeSubs, platform::StaleTemporaries::Remove,
            [&](std::vector<std::string>& files) {
                std::erase_if(files, [&Root](const std::string& path) { return SkippedByRebuild(Root, path); });
                reader.Add(files);
                if (next < reader.Count()) {
                    reader.Take(next, taken, false, callbacks.Cancelled);
                    recordTaken();
                }
                return !ended;
            });
        reader.Finish();
        while (!ended && next < reader.Count()) {
            if (!reader.Take(next, taken, true, callbacks.Cancelled)) {
                result.Cancelled = true;
                break;
            }
            recordTaken();
        }
        reader.Stop();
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
