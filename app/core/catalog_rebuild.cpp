#include "app/core/catalog_rebuild.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "app/core/metadata_io.h"
#include "app/core/status_text.h"
#include "app/core/text_template.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/memory_settings.h"
#include "platform/text_compare.h"

namespace app {

std::vector<std::string> ListCatalogFiles(const std::string& Root, bool IncludeSubs) {
    // The listing also clears away what interrupted writes of Morvel left.
    std::vector<std::string> files =
        platform::ListFiles(Root, ReadableFileMasks(), IncludeSubs, platform::StaleTemporaries::Remove);
    // Sorted by CompareText, ties in byte order. A path of plain ASCII folds to
    // its lower case, so for two such paths comparing their lower-case forms
    // (folded once per path rather than once per comparison) gives the same order.
    struct SortKey {
        bool ascii;
        std::string folded;  // lower case of an ASCII path
        std::string* path;
    };
    std::vector<SortKey> keys;
    keys.reserve(files.size());
    for (std::string& f : files) {
        const bool ascii = std::all_of(f.begin(), f.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        keys.push_back({ascii, ascii ? platform::LowerAscii(f) : std::string(), &f});
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        const int c = a.ascii && b.ascii ? a.folded.compare(b.folded) : platform::CompareText(*a.path, *b.path);
        return c != 0 ? c < 0 : *a.path < *b.path;
    });
    std::vector<std::string> sorted;
    sorted.reserve(files.size());
    for (SortKey& k : keys) sorted.push_back(std::move(*k.path));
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

// What reading one document gave.
struct ReadOutcome {
    formats::Info Info;             // a fresh record: nothing of another document carries over
    bool Failed = false;            // the reader raised a std::exception
    std::exception_ptr Unexpected;  // anything else it raised, passed on in list order
};

ReadOutcome ReadOne(const ReadFn& read, const std::string& path) {
    ReadOutcome r;
    try {
        read(path, r.Info);
    } catch (const std::exception&) {
        r.Failed = true;
    } catch (...) {
        r.Unexpected = std::current_exception();
    }
    return r;
}

// Reads the documents of a list on a number of threads and hands them out in
// list order. A reader claims a run of documents at a time, reads them and
// hands them over together; the caller takes every document that is ready in
// one go. The readers run at most a window of documents ahead of the caller,
// so the records waiting to be taken stay few. Without threads, Take reads the
// document itself on the calling thread.
class OrderedReader {
public:
    OrderedReader(const std::vector<std::string>& paths, ReadFn read, unsigned threads)
        : paths_(paths), read_(std::move(read)), window_(std::max<size_t>(64, size_t(threads) * 64)) {
        if (threads == 0) return;
        slots_.resize(window_);
        ready_.assign(window_, 0);
        try {
            for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~OrderedReader() { Stop(); }
    OrderedReader(const OrderedReader&) = delete;
    OrderedReader& operator=(const OrderedReader&) = delete;

    // Document i, which must be the one after the last taken. False when
    // `cancelled` said so while the document was still being read.
    bool Take(size_t i, ReadOutcome& out, const std::function<bool()>& cancelled) {
        if (threads_.empty()) {
            out = ReadOne(read_, paths_[i]);
            return true;
        }
        if (takenFirst_ + taken_.size() <= i) {
            if (!TakeReady(i, cancelled)) return false;
        }
        out = std::move(taken_[i - takenFirst_]);
        return true;
    }

    // No further document is started; the ones being read finish, and the threads end.
    void Stop() {
        stopping_ = true;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        roomFreed_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    // Documents a reader claims at a time.
    static constexpr size_t kRun = 16;

    // Waits for document i, then moves it and every ready one after it out of the window.
    bool TakeReady(size_t i, const std::function<bool()>& cancelled) {
        taken_.clear();
        takenFirst_ = i;
        std::unique_lock lock(mutex_);
        while (!ready_[i % window_]) {
            if (documentRead_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout && cancelled) {
                lock.unlock();
                const bool stop = cancelled();
                lock.lock();
                if (stop) return false;
            }
        }
        for (size_t k = i; k < paths_.size() && ready_[k % window_]; ++k) {
            taken_.push_back(std::move(slots_[k % window_]));
            slots_[k % window_] = ReadOutcome{};
            ready_[k % window_] = 0;
        }
        freed_ += taken_.size();
        // Waiting readers are woken once a good part of the window is free
        // again, not for every slot, so they do not wake only to sleep again.
        const bool wake = waiting_ > 0 && freed_ >= window_ / 4;
        if (wake) freed_ = 0;
        takenCount_ += taken_.size();
        lock.unlock();
        if (wake) roomFreed_.notify_all();
        return true;
    }

    void Work() {
        std::vector<ReadOutcome> run;
        for (;;) {
            size_t first, count;
            {
                std::unique_lock lock(mutex_);
                while (!stop_ && next_ < paths_.size() && next_ >= takenCount_ + window_) {
                    ++waiting_;
                    roomFreed_.wait(lock);
                    --waiting_;
                }
                if (stop_ || next_ >= paths_.size()) return;
                first = next_;
                count = std::min({kRun, paths_.size() - next_, takenCount_ + window_ - next_});
                next_ += count;
            }
            run.clear();
            for (size_t k = 0; k < count; ++k) {
                if (stopping_.load(std::memory_order_relaxed)) return;  // the rest of the run is not started
                run.push_back(ReadOne(read_, paths_[first + k]));
            }
            {
                std::lock_guard lock(mutex_);
                for (size_t k = 0; k < count; ++k) {
                    slots_[(first + k) % window_] = std::move(run[k]);
                    ready_[(first + k) % window_] = 1;
                }
            }
            documentRead_.notify_one();
        }
    }

    const std::vector<std::string>& paths_;
    const ReadFn read_;
    const size_t window_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};  // Stop was called: a reader checks it between documents

    // The caller's side: the documents taken last, from number takenFirst_ on.
    std::vector<ReadOutcome> taken_;
    size_t takenFirst_ = 0;

    std::mutex mutex_;  // guards everything below
    std::condition_variable documentRead_, roomFreed_;
    std::vector<ReadOutcome> slots_;  // document i waits in slot i % window_
    std::vector<uint8_t> ready_;
    size_t next_ = 0;        // the next document to claim
    size_t takenCount_ = 0;  // documents taken so far
    size_t freed_ = 0;       // slots freed since readers were last woken
    size_t waiting_ = 0;     // readers waiting for room
    bool stop_ = false;
};

unsigned ReaderThreads(int readers, size_t documents) {
    if (readers == 1 || documents < 2) return 0;
    const size_t wanted = readers > 1 ? size_t(readers) : std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::min(wanted, documents));
}

}  // namespace

RebuildResult BuildCatalog(Catalog& catalog, const std::string& Root, const platform::IniFile& Settings,
                           const RebuildCallbacks& callbacks, int Readers) {
    const auto start = std::chrono::steady_clock::now();
    RebuildResult result;
    std::vector<std::string> documents = ListCatalogFiles(Root, Settings.Read(platform::settings::kIncludeSubs));
    std::erase_if(documents, [&Root](const std::string& path) { return SkippedByRebuild(Root, path); });
    catalog.Clear();
    platform::FixHeapThresholds();

    ReadFn read = callbacks.ReadDocument;
    if (!read) read = [&Settings](const std::string& path, formats::Info& info) { ReadMetaData(path, info, Settings); };
    OrderedReader reader(documents, std::move(read), ReaderThreads(Readers, documents.size()));
    for (size_t i = 0; i < documents.size(); ++i) {
        const std::string& path = documents[i];
        ReadOutcome doc;
        if (!reader.Take(i, doc, callbacks.Cancelled)) {
            result.Cancelled = true;
            break;
        }
        ++result.Count;
        if (callbacks.Progress) callbacks.Progress(path, result.Count);
        if (doc.Unexpected) std::rethrow_exception(doc.Unexpected);
        bool indexed = false;
        if (!doc.Failed) {
            try {
                catalog.AddFileToCatalog(path, doc.Info);
                indexed = true;
            } catch (const std::exception&) {
            }
        }
        if (indexed) {
            ++result.Indexed;
        } else {
            ++result.Failures;
            result.FailedFiles.push_back(path);
        }
        if (callbacks.Cancelled && callbacks.Cancelled()) {
            result.Cancelled = true;
            break;
        }
    }
    reader.Stop();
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
