#pragma once
// The index files: one per table, named after it with ".dat", holding the
// table's stream as raw DEFLATE. The four are saved together or not at all,
// and a table that cannot be loaded starts empty, together with the tables
// whose rows point into it.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "app/core/catalog.h"
#include "app/core/catalog_file_cache.h"

namespace app {

// Dir + the table's name + ".dat"; Dir ends with the path delimiter.
std::string CatalogFilePath(const std::string& Dir, std::string_view TableName);
std::string CatalogFilePath(const std::string& Dir, CatalogTable table);

// Writes the four index files into Dir. Each is written to a temporary file
// beside it first; only when all four were written are they renamed into
// place. Throws platform::IoError on failure, with the old files unchanged.
void SaveCatalog(const Catalog& catalog, const std::string& Dir);
// As above, taking unchanged pieces over from the files the cache knows (when
// they are still the files it knows) instead of deflating them again; the
// files are the same as without the cache. Afterwards the cache knows the new
// files. Returns how many pieces were taken over and how many deflated.
CatalogSaveCounts SaveCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache& cache);

// Which tables came from their files (in the order of CatalogTableNames).
using CatalogLoadResult = std::array<bool, 4>;

// Loads the four tables from Dir. A missing, unreadable or damaged file gives
// an empty, defined table. When TDoks or TTags starts empty, so does TMatch;
// when TGroups does, every tag loses its category (GroupID null).
CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir);
// As above; the cache then knows each file that was loaded (and nothing of the others).
CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir, CatalogFileCache& cache);

// Loads one table from the bytes of its index file / from its inflated
// stream. Throws (platform::TableError, DecompressError) for data it refuses,
// including a stream whose fields are not the table's; the table is then unchanged.
void LoadCatalogTable(Catalog& catalog, CatalogTable table, std::span<const uint8_t> fileBytes);
void LoadCatalogStream(Catalog& catalog, CatalogTable table, std::span<const uint8_t> stream);

}  // namespace app
