#pragma once
// The main window's globals: the interface language, the internal tag
// clipboard and the documents cut for moving. (The tag separator in force is
// the session's: Session::tagSeparator.)

#include <string>
#include <vector>

namespace app {

struct MainState {
    std::string CurrentLanguage = "en";
    std::string ClipboardTags;
    // Full paths of the documents cut for moving, in list order; a path may
    // hold any byte but NUL, and paths differing only in case are distinct.
    std::vector<std::string> CutFiles;
};

}  // namespace app
