#pragma once
// File-system services, the general part: the errors all of them throw
// (IoError, FileChangedError), what a path names (exists, size, identity,
// the same file), the parts of a path, creating and removing folders and
// files, the read-only attribute (the owner's write bit), unique folders,
// the program's own paths and the hook through which tests make a step fail.
//
// The rest, each with a header of its own:
//   platform/file_reading.h  whole files and pieces of them, memory maps
//   platform/safe_replace.h  replacing a document whole, temporary files
//   platform/file_moves.h    copies that keep time stamps, moves, renames
//   platform/file_listing.h  listing files by masks, also sorted
//   platform/open_folder.h   a folder open for reading its entries
//
// A file that another program changes, cuts short, removes or replaces while
// it is read gives FileChangedError (or, when it is gone, an IoError with
// ENOENT), never a crash.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/file_steps.h"

namespace platform {

// `path` is what refused: the file, or the folder when it was the folder
// (creating a file in it, removing or renaming one of its entries).
class IoError : public std::runtime_error {
public:
    IoError(const std::string& what, const std::string& path, int err = 0);
    const std::string& path() const { return path_; }
    int error() const { return err_; }

private:
    std::string path_;
    int err_;
};

// Another program changed, cut short or replaced the file while it was read,
// or after it was read and before it was to be replaced.
class FileChangedError : public IoError {
public:
    explicit FileChangedError(const std::string& path, const std::string& what = "another program changed the file");
};

bool FileExists(const std::string& path);  // a regular file (symbolic links followed)
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);     // anything, also a dangling link
int64_t FileSizeOf(const std::string& path);  // -1 when missing
// The identity of the file `path` names (links followed); unknown when none.
FileIdentity IdentityOf(const std::string& path);
// True when both paths name the same file or folder (links followed).
bool SameFile(const std::string& a, const std::string& b);
// The absolute path with symbolic links, "." and ".." resolved; "" when the
// path names nothing.
std::string CanonicalPath(const std::string& path);

// Creates the folder and any missing parents.
void ForceDirectories(const std::string& path);
void DeleteFileAt(const std::string& path);
// Deletes a folder with everything below it; symbolic links are removed, not followed.
void RemoveTree(const std::string& path);
// Whether this process may create and remove entries in the folder: 0, or
// the error number the system gave.
int FolderWriteError(const std::string& path);
// Removes a folder only when it is empty: 0, or the error number the system
// gave (ENOTEMPTY or EEXIST: something is in it).
int RemoveEmptyFolder(const std::string& path);

// The read-only attribute is the owner's write permission.
bool IsReadOnly(const std::string& path);
void SetReadOnly(const std::string& path, bool readOnly);

std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);  // without the trailing '/'
std::string ExtractFileExt(const std::string& path);  // with the dot, "" when none
// The same as a view into the path, for lists of many paths.
std::string_view FileExtOf(std::string_view path);
std::string IncludeTrailingPathDelimiter(const std::string& path);

// For tests: the hook that runs at each step of the file services
// (platform/file_steps.h); none by default.
void SetFileStepHook(FileStepHook hook);

// A fresh, uniquely named folder inside `parent`, created with mode 0700.
std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix);

std::string ExecutablePath();
std::string ExecutableName();  // file name without extension
std::string ExecutableDir();   // ending in '/'
std::string CurrentDir();      // ending in '/'

}  // namespace platform
