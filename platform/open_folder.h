#pragma once
// A folder open for reading its entries (opendir/readdir), owned by one
// object that closes it when it goes: also on an early return or an
// exception while the entries are read. Movable, not copyable.
//
//     OpenFolder folder(path);
//     if (!folder.isOpen()) return;   // folder.error() says why
//     while (const dirent* e = folder.next()) ...

#include <dirent.h>

#include <string>

namespace platform {

class OpenFolder {
public:
    explicit OpenFolder(const std::string& path);
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return dir_ != nullptr; }
    // The error number the opening failed with; 0 when the folder is open.
    int error() const { return error_; }
    // The next entry, "." and ".." among them; nullptr after the last (or
    // when the folder is not open). An entry stays valid until the next call.
    const dirent* next();
    // The folder's descriptor, for looking entries up relative to it
    // (fstatat); -1 when it is not open.
    int descriptor() const;
    // Whether an entry of this folder is a folder, symbolic links followed:
    // the entry's own type where the file system gives one, else looked up
    // from the folder.
    bool isFolder(const dirent& entry) const;

private:
    void close();

    DIR* dir_ = nullptr;
    int error_ = 0;
};

}  // namespace platform
