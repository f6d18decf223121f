#pragma once
// What the result grid does with a document: open it, open its folder, or go
// to its folder on the Organize tab. Each works on the document's full path
// exactly as indexed and checks that the file or folder is still there.

#include <string>

#include "app/core/document_opener.h"

namespace app {

enum class ResultActionFailure {
    None,
    FileGone,     // the document no longer exists: nothing launched
    FolderGone,   // its folder no longer exists
    OutsideRoot,  // its folder is not below the root folder
    OpenFailed,   // the desktop refused to open it
};

// The document's folder with its trailing "/".
std::string ResultFolder(const std::string& path);

ResultActionFailure OpenResultDocument(const std::string& path, DocumentOpener& opener);
ResultActionFailure OpenResultFolder(const std::string& path, DocumentOpener& opener);
// Whether the document's folder can be shown on the Organize tab: it exists
// and lies in the root folder or below it.
ResultActionFailure CheckNavigate(const std::string& path, const std::string& rootFolder);

}  // namespace app
