#include "app/core/find_search.h"

#include <algorithm>
#include <functional>
#include <thread>

#include "platform/side_by_side.h"
#include "platform/text_compare.h"

namespace app {

using platform::RowId;

void SortUniqueTexts(std::vector<std::string>& texts) {
    platform::SortTexts(texts);
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

namespace {

std::vector<std::string> Copies(const std::vector<std::string_view>& views) {
    // The texts of a long list may lie anywhere in memory: a few ahead are
    // fetched while one is copied.
    constexpr size_t kAhead = 8;
    std::vector<std::string> copies;
    copies.reserve(views.size());
    for (size_t i = 0; i < views.size(); ++i) {
        if (i + kAhead < views.size()) __builtin_prefetch(views[i + kAhead].data());
        copies.emplace_back(views[i]);
    }
    return copies;
}

}  // namespace

std::vector<std::string> PathsOfDocIDs(const Catalog& catalog, const std::vector<int32_t>& ids) {
    return Copies(catalog.SortedPathsOfDocIDs(ids));
}

namespace {

// Below this many rows the paths lie in the caches and the calling thread
// looks through them sooner than several threads start (measured: 100,000).
constexpr size_t kRowsForThreads = 256 * 1024;
constexpr size_t kMaxSearchThreads = 8;

// The IDs of the documents whose path holds S. A large index is looked
// through in ranges of rows on several threads; the table is only read
// meanwhile, and the order of the IDs does not matter to the caller.
void AddDocIDsOfPathsHolding(const platform::MemoryTable& doks, const std::string& S, size_t rowsForThreads,
                             std::vector<int32_t>& ids) {
    auto scan = [&](RowId from, RowId to, std::vector<int32_t>& found) {
        for (RowId r = from; r < to; ++r)
            if (doks.IsLive(r) && doks.GetText(r, Catalog::dokFile).find(S) != std::string::npos)
                found.push_back(doks.GetInt(r, Catalog::dokID));
    };
    const RowId rows = doks.RowSlots();
    const size_t threads =
        rows < rowsForThreads ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxSearchThreads);
    if (threads == 1) return scan(0, rows, ids);
    std::vector<std::vector<int32_t>> found(threads);
    std::vector<std::function<void()>> jobs;
    const size_t step = (rows + threads - 1) / threads;
    for (size_t t = 0; t < threads; ++t)
        jobs.push_back([&, t] {
            scan(RowId(std::min<size_t>(rows, t * step)), RowId(std::min<size_t>(rows, (t + 1) * step)), found[t]);
        });
    platform::RunSideBySide(jobs);
    for (const auto& part : found) ids.insert(ids.end(), part.begin(), part.end());
}

}  // namespace

std::vector<std::string> SearchTag(const Catalog& catalog, const std::string& S) {
    return SearchTag(catalog, S, kRowsForThreads);
}

std::vector<std::string> SearchTag(const Catalog& catalog, const std::string& S, size_t rowsForThreads) {
    if (S.empty()) return {};
    std::vector<int32_t> ids = catalog.DocIDsOfTag(S);
    AddDocIDsOfPathsHolding(catalog.TDoks, S, rowsForThreads, ids);
    return Copies(catalog.SortedPathsOfDocIDs(ids));
}

std::vector<std::string> CategoryResults(const Catalog& catalog, const std::string& Group) {
    return PathsOfDocIDs(catalog, catalog.DocIDsOfCategory(Group));
}

namespace {

std::vector<std::string> TextsOf(const platform::MemoryTable& table, int field) {
    std::vector<std::string> texts;
    texts.reserve(table.RecordCount());
    table.ForEachRow([&](RowId r) { texts.push_back(table.GetText(r, field)); });
    return texts;
}

}  // namespace

std::vector<std::string> TagsInIdOrder(const Catalog& catalog) {
    // Rows stay in ascending ID order (appends only, and a loaded file's order).
    return TextsOf(catalog.TTags, Catalog::tagTag);
}

std::vector<std::string> IndexedTags(const Catalog& catalog) {
    auto tags = TextsOf(catalog.TTags, Catalog::tagTag);
    SortUniqueTexts(tags);
    return tags;
}

std::vector<std::string> IndexedCategories(const Catalog& catalog) {
    auto groups = TextsOf(catalog.TGroups, Catalog::groupGroup);
    SortUniqueTexts(groups);
    return groups;
}

}  // namespace app
