#include "app/core/catalog_rebuild.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>
#include <thread>

#include "app/core/metadata_io.h"
#include "app/core/text_template.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/text_compare.h"

namespace app {

std::vector<std::string> ListCatalogFiles(const std::string& Root, bool IncludeSubs) {
    std::vector<std::string> masks;
    for (const auto& m : formats::SplitDelimited(kCatalogMasks, ';')) masks.push_back(m);
    std::vector<std::string> files = platform::ListFiles(Root, masks, IncludeSubs);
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

bool SkippedByRebuild(const std::string& Path) {
    return Path.find(".backup") != std::string::npos || platform::ExtractFileName(Path).starts_with("~$");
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
// list order. The readers run at most a window of documents ahead of the one
// taken last, so the records waiting to be taken stay few. Without threads,
// Take reads the document itself on the calling thread.
// A damaged document may make its reader allocate a lot before it gives up
// (a package part that unpacks to its size limit). The C library then keeps
// such blocks in the reading thread's heap, one heap per thread, and raises its
// threshold for handing large blocks back to the system; with a reader per core
// that memory adds up. Failures are rare, so each one hands free memory back.
void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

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
        std::unique_lock lock(mutex_);
        const size_t slot = i % window_;
        while (!ready_[slot]) {
            if (documentRead_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout && cancelled) {
                lock.unlock();
                const bool stop = cancelled();
                lock.lock();
                if (stop) return false;
            }
        }
        out = std::move(slots_[slot]);
        slots_[slot] = ReadOutcome{};
        ready_[slot] = 0;
        ++taken_;
        lock.unlock();
        roomFreed_.notify_all();
        return true;
    }

    // No further document is started; the ones being read finish, and the threads end.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        roomFreed_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void Work() {
        for (;;) {
            size_t i;
            {
                std::unique_lock lock(mutex_);
                roomFreed_.wait(lock, [&] { return stop_ || next_ >= paths_.size() || next_ < taken_ + window_; });
                if (stop_ || next_ >= paths_.size()) return;
                i = next_++;
            }
            ReadOutcome r = ReadOne(read_, paths_[i]);
            if (r.Failed) ReleaseFreeMemory();
            {
                std::lock_guard lock(mutex_);
                slots_[i % window_] = std::move(r);
                ready_[i % window_] = 1;
            }
            documentRead_.notify_one();
        }
    }

    const std::vector<std::string>& paths_;
    const ReadFn read_;
    const size_t window_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;  // guards everything below
    std::condition_variable documentRead_, roomFreed_;
    std::vector<ReadOutcome> slots_;  // document i waits in slot i % window_
    std::vector<uint8_t> ready_;
    size_t next_ = 0;   // the next document to start
    size_t taken_ = 0;  // documents taken so far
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
    std::vector<std::string> documents = ListCatalogFiles(Root, Settings.ReadBool(platform::settings::kIncludeSubs, true));
    std::erase_if(documents, SkippedByRebuild);
    catalog.Clear();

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
        if (!indexed) {
            ++result.Failures;
            result.FailedFiles.push_back(path);
        }
        if (callbacks.Cancelled && callbacks.Cancelled()) {
            result.Cancelled = true;
            break;
        }
    }
    reader.Stop();
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

bool AdoptRebuiltCatalog(Catalog& live, Catalog&& fresh, const RebuildResult& result, platform::IniFile& Settings) {
    if (result.Cancelled) return false;
    live.TDoks = std::move(fresh.TDoks);
    live.TGroups = std::move(fresh.TGroups);
    live.TTags = std::move(fresh.TTags);
    live.TMatch = std::move(fresh.TMatch);
    Settings.WriteBool(platform::settings::kCatalogExists, true);
    return true;
}

std::string FormatSeconds(double Seconds, char DecimalSeparator) {
    // Rounded to 8 significant digits first, then shown with 4 decimals.
    double v = Seconds;
    if (std::isfinite(v) && v != 0) {
        const int digits = int(std::floor(std::log10(std::fabs(v)))) + 1;
        const double scale = std::pow(10.0, 8 - digits);
        v = std::round(v * scale) / scale;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, r.ptr);
    std::replace(s.begin(), s.end(), '.', DecimalSeparator);
    return s;
}

std::string CatalogBuiltText(int Count, double Seconds, char DecimalSeparator, std::string_view Template) {
    return FillTemplate(Template, {std::to_string(Count), FormatSeconds(Seconds, DecimalSeparator)});
}

}  // namespace app
