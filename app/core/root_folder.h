#pragma once
// The root folder of the document collection as the user types it, picks it
// in a dialog, or finds it stored in config.ini: made absolute and checked
// before it becomes the root.

#include <string>
#include <string_view>

namespace app {

enum class RootFolderStatus {
    Found,       // an existing folder
    Empty,       // nothing typed
    Unstorable,  // holds a line break (CR, LF) or a NUL, which config.ini cannot hold
    Missing,     // nothing of that name
    NotAFolder,  // a file or something else of that name
};

struct RootFolderCheck {
    RootFolderStatus status = RootFolderStatus::Empty;
    // The absolute folder, cleaned and ending in '/' (Found, Missing,
    // NotAFolder); empty otherwise.
    std::string folder;
};

// Makes `text` absolute: "~" and "~/..." start in `home`, another relative
// path in `base` (both absolute, ending in '/'); "." and ".." steps and
// doubled delimiters are taken out. Then checks what it names.
RootFolderCheck CheckRootFolder(std::string_view text, const std::string& base, const std::string& home);

// The absolute form of `text` as CheckRootFolder makes it, ending in '/'.
std::string AbsoluteFolder(std::string_view text, const std::string& base, const std::string& home);

}  // namespace app
