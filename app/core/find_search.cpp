#include "app/core/find_search.h"

#include <algorithm>
#include <functional>
#include <span>
#include <thread>

#include "platform/side_by_side.h"
#include "platform/text_compare.h"

namespace app {

using platform::RowId;

void SortUniqueTexts(std::vector<std::string>& texts) {
    platform::SortTexts(texts);
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

size_t FindThreads(size_t rows, size_t rowsForThreads, size_t items) {
    constexpr size_t kMaxThreads = 8;
    const size_t wanted = rows < rowsForThreads ? 1 : items / std::max<size_t>(rowsForThreads / 64, 1);
    if (wanted <= 1) return 1;
    // Asking for the cores reads a file of the system: once.
    static const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    return std::min(wanted, cores);
}

std::vector<std::string> PathsOfDocIDs(const Catalog& catalog, const std::vector<int32_t>& ids) {
    return PathsOfDocIDs(catalog, ids, kFindRowsForThreads);
}

std::vector<std::string> PathsOfDocIDs(const Catalog& catalog, const std::vector<int32_t>& ids, size_t rowsForThreads) {
    // The paths are read a stretch of rows at a time, whose texts stay in the
    // caches until copied. Over a large index the rows lie all over memory,
    // and so do their texts: a long list is read and copied in ranges on
    // several threads, each waiting for its own (the table is only read).
    const std::vector<RowId> rows = catalog.SortedPathRowsOfDocIDs(ids);
    const auto& doks = catalog.TDoks;
    std::vector<std::string> paths(rows.size());
    platform::RunInRanges(rows.size(), FindThreads(doks.RowSlots(), rowsForThreads, rows.size()),
                          [&](size_t, size_t begin, size_t end) {
        constexpr size_t kStretch = 4096;
        std::vector<std::string_view> texts;
        for (size_t from = begin; from < end; from += kStretch) {
            const size_t count = std::min(kStretch, end - from);
            doks.TextsOf(std::span<const RowId>(rows).subspan(from, count), Catalog::dokFile, texts);
            // A few texts ahead are fetched while one is copied.
            constexpr size_t kAhead = 8;
            for (size_t i = 0; i < count; ++i) {
                if (i + kAhead < count) __builtin_prefetch(texts[i + kAhead].data());
                paths[from + i].assign(texts[i]);
            }
        }
    });
    return paths;
}

namespace {

// The IDs of the documents whose path holds S. A large index is looked
// through in ranges of rows on several threads; the table is only read
// meanwhile, and the order of the IDs does not matter to the caller.
void AddDocIDsOfPathsHolding(const platform::MemoryTable& doks, const std::string& S, size_t rowsForThreads,
                             std::vector<int32_t>& ids) {
    const RowId rows = doks.RowSlots();
    const size_t threads = FindThreads(rows, rowsForThreads, rows);
    std::vector<std::vector<int32_t>> found(threads);
    platform::RunInRanges(rows, threads, [&](size_t part, size_t from, size_t to) {
        for (RowId r = RowId(from); r < to; ++r)
            if (doks.IsLive(r) && doks.GetText(r, Catalog::dokFile).find(S) != std::string::npos)
                found[part].push_back(doks.GetInt(r, Catalog::dokID));
    });
    for (const auto& part : found) ids.insert(ids.end(), part.begin(), part.end());
}

}  // namespace

std::vector<std::string> SearchTag(const Catalog& catalog, const std::string& S) {
    return SearchTag(catalog, S, kFindRowsForThreads);
}

std::vector<std::string> SearchTag(const Catalog& catalog, const std::string& S, size_t rowsForThreads) {
    if (S.empty()) return {};
    std::vector<int32_t> ids = catalog.DocIDsOfTag(S);
    AddDocIDsOfPathsHolding(catalog.TDoks, S, rowsForThreads, ids);
    return PathsOfDocIDs(catalog, ids, rowsForThreads);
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
