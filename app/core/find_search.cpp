#include "app/core/find_search.h"

#include <algorithm>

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

std::vector<std::string> SearchTag(const Catalog& catalog, const std::string& S) {
    if (S.empty()) return {};
    std::vector<int32_t> ids = catalog.DocIDsOfTag(S);
    const auto& doks = catalog.TDoks;
    doks.ForEachRow([&](RowId r) {
        if (doks.GetText(r, Catalog::dokFile).find(S) != std::string::npos) ids.push_back(doks.GetInt(r, Catalog::dokID));
    });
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
