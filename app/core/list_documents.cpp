/*
 * Lists one folder non-recursively through platform::ListFiles with the readable masks, attaches
 * each file's joined tags from the catalog, and sorts the rows by DocumentNameLess.
 */
#include "app/core/list_documents.h"

#include <algorithm>

#include "app/core/catalog_rebuild.h"
#include "app/core/metadata_io.h"
#include "formats/tag_list.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "platform/text_compare.h"

namespace app {

bool DocumentNameLess(const std::string& a, const std::string& b) { return platform::TextSortsBefore(a, b); }

DocumentListing ListDocuments(const std::string& Folder, const Catalog& catalog) {
    DocumentListing listing;
    const std::string folder = platform::IncludeTrailingPathDelimiter(Folder);
    const auto files = platform::ListFiles(folder, ReadableFileMasks(), false);
    // Counted before lock files are skipped, so matchingFiles can exceed rows.size().
    listing.matchingFiles = int(files.size());
    listing.rows.reserve(files.size());
    for (const auto& path : files) {
        std::string name = platform::ExtractFileName(path);
        if (name.starts_with("~$")) continue;
        DocumentRow row;
        // Tags are looked up by full path, which is why the folder's trailing '/' is ensured
        // above.
        row.tags = catalog.JoinedMatches(folder + name, false);
        row.kind = DocumentKindOf(name);
        row.name = std::move(name);
        listing.rows.push_back(std::move(row));
    }
    std::sort(listing.rows.begin(), listing.rows.end(),
              [](const DocumentRow& a, const DocumentRow& b) { return DocumentNameLess(a.name, b.name); });
    return listing;
}

}  // namespace app
