#pragma once
// The main window's globals: the tag separator in force, the interface
// language, the internal tag clipboard and the documents cut for moving.

#include <string>
#include <vector>

namespace app {

struct MainState {
    char TagSeparator = '\0';
    std::string CurrentLanguage = "en";
    std::string ClipboardTags;
    // Full paths of the documents cut for moving, in list order; a path may
    // hold any byte but NUL, and paths differing only in case are distinct.
    std::vector<std::string> CutFiles;
};

}  // namespace app
