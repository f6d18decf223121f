#pragma once
// The main window's globals: the tag separator in force, the interface
// language, the internal tag clipboard and the documents cut for moving.

#include <string>

namespace app {

struct MainState {
    char TagSeparator = '\0';
    std::string CurrentLanguage = "en";
    std::string ClipboardTags;
    std::string CutFiles;
};

}  // namespace app
