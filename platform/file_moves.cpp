// Copies that keep time stamps, moves and renames that never replace a file
// (platform/file_moves.h).

#include "platform/file_moves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_ops_parts.h"
#include "platform/open_folder.h"
#include "platform/safe_replace.h"

namespace platform {

using namespace file_detail;

namespace {

// True when the folder lists an entry named exactly `name` (byte for byte,
// whatever case the file system ignores).
bool HasEntryNamed(const std::string& folder, const std::string& name) {
    OpenFolder d(folder.empty() ? std::string(".") : folder);
    while (const dirent* e = d.next())
        if (name == e->d_name) return true;
    return false;
}

// Throws, with the folder and the reason, when this process may not remove
// `path` from its folder.
void CheckRemovable(const std::string& path) {
    const std::string dir = FolderOf(path);
    if (!MayChangeFolder(dir)) throw IoError("cannot remove a file from", dir, errno);
    // In a folder with the sticky bit, only the owner of the file or of the
    // folder may remove it.
    struct stat ds, fs;
    const uid_t me = ::geteuid();
    if (me != 0 && ::stat(dir.c_str(), &ds) == 0 && (ds.st_mode & S_ISVTX) && ::lstat(path.c_str(), &fs) == 0 &&
        fs.st_uid != me && ds.st_uid != me)
        throw IoError("cannot remove a file from", dir, EPERM);
}

}  // namespace

void CopyFileKeepTimes(const std::string& from, const std::string& to) {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) throw IoError("cannot open", from, errno);
    AtomicFileWriter w(to);
    w.copyFrom(from, 0, uint64_t(st.st_size));
    w.keepModeAndTimes(st.st_mode, st.st_atim, st.st_mtim);
    w.commit();
}

void MoveFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    const int err = errno;
    if (err != EXDEV) throw IoError("cannot move", RefusingPath(from, to, err), err);
    // Across file systems: a complete copy at the target, then the source
    // goes. A file the copy replaces stays reachable (a second link beside
    // it) until the source is gone, so that a source that will not go
    // leaves both places as they were.
    CheckRemovable(from);
    std::string replaced;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        replaced = TemporaryPathBeside(to);
        if (::link(to.c_str(), replaced.c_str()) != 0) replaced.clear();
    }
    try {
        CopyFileKeepTimes(from, to);
    } catch (...) {
        if (!replaced.empty()) ::unlink(replaced.c_str());
        throw;
    }
    if (::unlink(from.c_str()) != 0) {
        const int removeErr = errno;
        if (!replaced.empty())
            ::rename(replaced.c_str(), to.c_str());
        else
            ::unlink(to.c_str());
        throw IoError("cannot remove the moved file", RefusingPath(from, removeErr), removeErr);
    }
    if (!replaced.empty()) ::unlink(replaced.c_str());
}

void RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int err = errno;
    struct stat sf, st;
    if (err == EEXIST && ::lstat(from.c_str(), &sf) == 0 && ::lstat(to.c_str(), &st) == 0 && sf.st_dev == st.st_dev &&
        sf.st_ino == st.st_ino) {
        // Another spelling of the same name on a file system that ignores case.
        // (A link to `from` is a file of its own: it is not the same entry.)
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int renameErr = errno;
            throw IoError("cannot rename", RefusingPath(from, renameErr), renameErr);
        }
        // Two hard links of one file: rename(2) leaves both in place and
        // reports success, so the old name is looked for by its exact bytes.
        if (HasEntryNamed(ExtractFileDir(from), ExtractFileName(from))) throw IoError("cannot rename", from, EEXIST);
        return;
    }
    if (err != EINVAL && err != ENOSYS) throw IoError("cannot rename", RefusingPath(from, to, err), err);
    // A file system without RENAME_NOREPLACE: check first.
    if (PathExists(to)) throw IoError("cannot rename", from, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int renameErr = errno;
        throw IoError("cannot rename", RefusingPath(from, to, renameErr), renameErr);
    }
}

}  // namespace platform
