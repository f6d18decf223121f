#pragma once
// Hands a document, a folder or a web address to the desktop, which opens it
// with the program registered for it. Tests script it.

#include <string>

namespace app {

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // A local file or folder, by its full path (never through a shell).
    // False when the desktop refused it.
    virtual bool OpenPath(const std::string& path) = 0;
    // An https:// or mailto: address. False when the desktop refused it.
    virtual bool OpenAddress(const std::string& address) = 0;
};

}  // namespace app
