/*
 * Answers the Find tab's searches with document IDs from the catalog, turning them into paths
 * through CatalogReads::SortedPaths. It also lists the tags and categories, sorted with
 * SortUniqueTexts.
 */
#include "app/core/find_search.h"

#include <algorithm>

#include "app/index/catalog_reads.h"
#include "platform/text_order.h"

namespace app {

void SortUniqueTexts(std::vector<std::string>& texts) {
    platform::SortTexts(texts);
    // The sort places exact duplicates next to each other, so std::unique, which drops only
    // adjacent equals, removes every one of them; "A" and "a" both stay.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

std::vector<std::string> PathsOfDocIDs(const Catalog& catalog, const std::vector<int32_t>& ids) {
    return CatalogReads(catalog).SortedPaths(ids);
}

std::vector<std::string> SearchTag(const Catalog& catalog, const std::string& S) {
    if (S.empty()) return {};
    const CatalogReads reads(catalog);
    // The documents of the tag, and those whose path holds S.
    std::vector<int32_t> ids = catalog.DocIDsOfTag(S);
    const std::vector<int32_t> byPath =
        reads.DocIDsWhosePath([&](std::string_view path) { return path.find(S) != std::string_view::npos; });
    // A document found both by tag and by path is in ids twice when it reaches SortedPaths.
    ids.insert(ids.end(), byPath.begin(), byPath.end());
    return reads.SortedPaths(ids);
}

std::vector<std::string> CategoryResults(const Catalog& catalog, const std::string& Group) {
    return PathsOfDocIDs(catalog, catalog.DocIDsOfCategory(Group));
}

std::vector<std::string> TagsInIdOrder(const Catalog& catalog) { return catalog.AllTags(); }

std::vector<std::string> IndexedTags(const Catalog& catalog) {
    auto tags = catalog.AllTags();
    SortUniqueTexts(tags);
    return tags;
}

std::vector<std::string> IndexedCategories(const Catalog& catalog) {
    auto groups = catalog.AllCategories();
    SortUniqueTexts(groups);
    return groups;
}

}  // namespace app
