#pragma once
// The Find tab's rules written for one document at a time: the readable
// reference of the versions the tab uses (find_search.cpp, find_filter.cpp,
// result_rows.cpp), which read many documents at once and combine sets of
// document IDs, and the oracle their tests compare them with. Each walks
// every document of the index through the catalog's lookups of one row.
// The window does not use them: over a large index they are slow.

#include <string>
#include <vector>

#include "app/core/find_filter.h"
#include "app/core/result_rows.h"
#include "app/index/catalog.h"

namespace app {

// SearchTag: the documents that carry the tag S, or whose path holds S.
std::vector<std::string> SearchTagOneByOne(const Catalog& catalog, const std::string& S);
// FilterResults: each document passes or fails the choice on its own.
FilterOutcome FilterResultsOneByOne(const Catalog& catalog, const FilterChoice& choice);
// ResultRows: the row of one path.
ResultRow ResultRowOf(const Catalog& catalog, const std::string& path);

}  // namespace app
