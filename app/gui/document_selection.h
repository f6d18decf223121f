#pragma once
// What the tag list of the selected documents, the pool's drop and
// double-click and the metadata editor need from the document list.
// Paths are the file system's bytes: the folder ends in '/', a document's
// path is the folder followed by its file name.

#include <string>
#include <vector>

namespace app {

class DocumentSelection {
public:
    virtual ~DocumentSelection() = default;

    // The folder the list shows, ending in '/'; "" when none.
    virtual std::string currentFolder() const = 0;
    // Full paths of the selected documents, in list order.
    virtual std::vector<std::string> selectedPaths() const = 0;
    // Full path of the current (focused) document; "" when none.
    virtual std::string currentPath() const = 0;
    // Selects the first document when none is selected.
    virtual void selectFirstIfNone() = 0;
    // Reloads the rows and their tags from the index, then selects `paths`
    // and makes `current` the current row, provided the list still shows
    // `folder`. The tag list is not recomputed by this selection.
    virtual void refreshAndReselect(const std::string& folder, const std::vector<std::string>& paths,
                                    const std::string& current) = 0;
};

}  // namespace app
