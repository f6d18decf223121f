#pragma once
// The documents of one folder as the document list shows them: the files
// directly in it that match the index's masks, office lock files ("~$...")
// left out, each with its tags from the index.

#include <string>
#include <vector>

#include "app/core/metadata_io.h"
#include "app/index/catalog.h"

namespace app {

struct DocumentRow {
    std::string name;  // file name, bytes as on disk
    std::string tags;  // JoinedMatches(folder + name), joined with the tag separator
    DocumentKind kind = DocumentKind::Other;
};

struct DocumentListing {
    // Sorted by name without regard to case, ties in byte order.
    std::vector<DocumentRow> rows;
    // Files that match the masks, lock files included.
    int matchingFiles = 0;
};

// `Folder` ends in '/'. A folder that cannot be read gives an empty listing.
DocumentListing ListDocuments(const std::string& Folder, const Catalog& catalog);

// Name order of the document list: without regard to case, ties in byte order.
bool DocumentNameLess(const std::string& a, const std::string& b);

}  // namespace app
