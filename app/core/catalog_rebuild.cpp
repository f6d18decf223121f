#include "app/core/catalog_rebuild.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

#include "app/core/metadata_io.h"
#include "app/core/status_text.h"
#include "app/core/text_template.h"
#include "formats/tag_list.h"
#include "platform/file_listing.h"
#include "platform/read_in_order.h"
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
    return std::min(kMaxReadersPerRebuild, std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

using ReadFn = std::function<void(const std::string& Path, formats::Info& Info)>;
using ListFn = std::function<void(const std::function<bool(std::vector<std::string>&)>& add)>;

// What reading one document gave: only what the index records of it, so that
// the documents read ahead of the index take little room.
struct ReadOutcome {
    DocumentEntry Entry;
    bool Failed = false;            // the reader raised a std::exception
    std::exception_ptr Unexpected;  // anything else it raised, passed on in list order
};

// The list: the documents below Root in list order, without those the rebuild passes over.
ListFn ListStep(const std::string& Root, bool includeSubs) {
    return [&Root, includeSubs](const std::function<bool(std::vector<std::string>&)>& add) {
        // The listing also clears away what interrupted writes of Morvel left.
        platform::ListFilesSorted(
            Root, ReadableFileMasks(), includeSubs, platform::StaleTemporaries::Remove,
            [&](std::vector<std::string>& files) {
                std::erase_if(files, [&Root](const std::string& path) { return SkippedByRebuild(Root, path); });
                return add(files);
            });
    };
}

// The read: the callbacks' DocumentIo (none: the formats) with the rules' read options.
std::function<ReadOutcome(std::string&)> ReadStep(const RebuildCallbacks& callbacks, const DocumentRules& rules) {
    const ReadFn read = [&io = callbacks.Io ? *callbacks.Io : FormatsIo(), options = rules.read](
                            const std::string& path, formats::Info& info) { io.Read(path, info, options); };
    return [read = std::move(read)](std::string& path) {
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
    };
}

// The record: each document into the catalog in list order, with the callbacks.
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

// How the documents below Root are read on `Readers` threads (kAllCores: as
// many as the machine and the disk use well).
platform::ReadInOrderPlan RebuildPlan(const std::string& Root, int Readers) {
    platform::ReadInOrderPlan plan;
    if (Readers < 1) {
        const platform::ReaderCounts counts = platform::ReadersForFiles(Root, kMaxReadersPerRebuild);
        plan.readers = counts.start;
        plan.maxReaders = counts.max;
    } else {
        plan.readers = plan.maxReaders = unsigned(std::max(1, Readers));
    }
    plan.readAhead = RebuildReadAhead(plan.maxReaders);
    return plan;
}

}  // namespace

RebuildResult BuildCatalog(Catalog& catalog, const std::string& Root, const DocumentRules& rules,
                           const RebuildCallbacks& callbacks, int Readers) {
    const auto start = std::chrono::steady_clock::now();
    RebuildResult result;
    catalog.Clear();
    const ListFn list = ListStep(Root, rules.includeSubfolders);
    const std::function<ReadOutcome(std::string&)> read = ReadStep(callbacks, rules);
    Recorder recorder(catalog, callbacks, result);
    const std::function<bool(std::string&, ReadOutcome&)> record = [&recorder](std::string& path, ReadOutcome& doc) {
        return recorder.Record(path, doc);
    };
    const platform::ReadInOrderEnd end =
        Readers == 1 ? platform::ReadInOrderPlainly(list, read, record)
                     : platform::ReadInOrder(list, read, record, callbacks.Cancelled, RebuildPlan(Root, Readers));
    if (end == platform::ReadInOrderEnd::Cancelled) result.Cancelled = true;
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
