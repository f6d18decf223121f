#pragma once
// The searches of the Find tab and the key lists it offers. Results are
// document paths, sorted without regard to case (ties in byte order), with
// only exact duplicates dropped, so A.pdf and a.pdf are both listed.

#include <cstdint>
#include <string>
#include <vector>

#include "app/index/catalog.h"

namespace app {

// Sorts without regard to case (ties in byte order) and drops exact duplicates.
void SortUniqueTexts(std::vector<std::string>& texts);
// The paths of the documents, sorted as above.
std::vector<std::string> PathsOfDocIDs(const Catalog& catalog, const std::vector<int32_t>& ids);

// The documents that carry the tag S exactly, together with those whose full
// path contains S (same case). Nothing for an empty S.
std::vector<std::string> SearchTag(const Catalog& catalog, const std::string& S);
// The documents that carry a tag of the category; nothing for an unknown one.
std::vector<std::string> CategoryResults(const Catalog& catalog, const std::string& Group);

// Every indexed tag in the index's order (ascending ID): the Find tab's completion.
std::vector<std::string> TagsInIdOrder(const Catalog& catalog);
// Every indexed tag and every indexed category, sorted as above: tags that
// differ only in case stay apart.
std::vector<std::string> IndexedTags(const Catalog& catalog);
std::vector<std::string> IndexedCategories(const Catalog& catalog);

}  // namespace app
