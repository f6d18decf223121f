/*
 * Carries out the result grid's actions on a document path: opening the document or its folder
 * through a DocumentOpener, and checking whether its folder may be shown under the root folder.
 * Each check of existence comes first, so a vanished file or folder is reported apart from the
 * opener's refusal.
 */
#include "app/core/result_actions.h"

#include "platform/file_ops.h"

namespace app {

std::string ResultFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The folder keeps its trailing '/': "/a/b.txt" gives "/a/". A path without '/' gives "",
    // which callers report as FolderGone.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

ResultActionFailure OpenResultDocument(const std::string& path, DocumentOpener& opener) {
    if (!platform::FileExists(path)) return ResultActionFailure::FileGone;
    return opener.OpenPath(path) ? ResultActionFailure::None : ResultActionFailure::OpenFailed;
}

ResultActionFailure OpenResultFolder(const std::string& path, DocumentOpener& opener) {
    const std::string folder = ResultFolder(path);
    if (folder.empty() || !platform::DirectoryExists(folder)) return ResultActionFailure::FolderGone;
    return opener.OpenPath(folder) ? ResultActionFailure::None : ResultActionFailure::OpenFailed;
}

ResultActionFailure CheckNavigate(const std::string& path, const std::string& rootFolder) {
    const std::string folder = ResultFolder(path);
    if (folder.empty() || !platform::DirectoryExists(folder)) return ResultActionFailure::FolderGone;
    if (rootFolder.empty()) return ResultActionFailure::OutsideRoot;
    const std::string root = platform::IncludeTrailingPathDelimiter(rootFolder);
    // Below the root by its text, with no step up or aside on the way.
    if (folder.compare(0, root.size(), root) != 0) return ResultActionFailure::OutsideRoot;
    // The leading "/" lets a ".." or "." right after the root be caught too: root "/r/" and folder
    // "/r/../x/" give "/../x/".
    const std::string rest = "/" + folder.substr(root.size());
    if (rest.find("/../") != std::string::npos || rest.find("/./") != std::string::npos)
        return ResultActionFailure::OutsideRoot;
    return ResultActionFailure::None;
}

}  // namespace app
