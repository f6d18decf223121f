#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/text_compare.h"

namespace platform {

namespace {

// True when the folder lists an entry named exactly `name` (byte for byte,
// whatever case the file system ignores).
bool HasEntryNamed(const std::string& folder, const std::string& name) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = ::readdir(d))
        if (name == e->d_name) {
            found = true;
            break;
        }
    ::closedir(d);
    return found;
}

std::string ErrText(int err) { return err ? std::string(": ") + std::strerror(err) : std::string(); }

std::atomic<FileStepHook> gFileStepHook{nullptr};

// The error number a test makes the step fail with; 0 for none.
int StepFault(FileStep step, const std::string& path) {
    const FileStepHook hook = gFileStepHook.load(std::memory_order_acquire);
    return hook ? hook(step, path) : 0;
}

FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modifiedSeconds = int64_t(st.st_mtim.tv_sec);
    id.modifiedNanoseconds = int64_t(st.st_mtim.tv_nsec);
    return id;
}

// The folder that holds `path` ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const std::string dir = ExtractFileDir(path);
    return dir.empty() ? std::string(".") : dir;
}

// True for the error numbers by which a folder refuses a new entry or the
// removal of one.
bool FolderRefuses(int err) { return err == EACCES || err == EPERM || err == EROFS; }

bool MayChangeFolder(const std::string& dir) { return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

// What refused a change of the entry `path` (its removal, or a rename onto or
// away from it) with `err`: its folder when this process may not change the
// folder (permissions, a read-only file system), else the file itself (an
// immutable file, for instance).
std::string RefusingPath(const std::string& path, int err) {
    if (!FolderRefuses(err)) return path;
    const std::string dir = FolderOf(path);
    return err == EROFS || !MayChangeFolder(dir) ? dir : path;
}

// The same for a rename from `from` to `to`.
std::string RefusingPath(const std::string& from, const std::string& to, int err) {
    if (!FolderRefuses(err)) return from;
    if (err != EROFS && MayChangeFolder(FolderOf(from)) && !MayChangeFolder(FolderOf(to))) return FolderOf(to);
    return RefusingPath(from, err);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void WriteAll(int fd, const uint8_t* p, size_t n, const std::string& path) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw IoError("cannot write", path, errno);
        }
        p += w;
        n -= size_t(w);
    }
}

// Reads n bytes at `offset`; false when the file ends first.
bool ReadAllAt(int fd, uint8_t* p, size_t n, uint64_t offset, const std::string& path) {
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, off_t(offset));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw IoError("cannot read", path, errno);
        }
        if (r == 0) return false;
        p += r;
        n -= size_t(r);
        offset += uint64_t(r);
    }
    return true;
}

// The file open as `fd` still is what `identity` says.
void CheckDescriptorUnchanged(int fd, const FileIdentity& identity, const std::string& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0) throw IoError("cannot read", path, errno);
    if (IdentityOfStat(st) != identity) throw FileChangedError(path, "another program changed the file while it was read");
}

std::string RandomSuffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}() ^ uint64_t(::getpid())};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 10; ++i) s.push_back(digits[rng() % 36]);
    return s;
}

// The file a path names, symbolic links resolved, so that a replacement
// lands on the real file rather than replacing the link.
std::string ResolveTarget(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}

// Temporary names: "." + name + kTemporaryMark + pid + "-" + random + ".tmp".
constexpr std::string_view kTemporaryMark = ".~morvel-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr size_t kRandomLength = 10;
// The part of the file's name a temporary name keeps, so that it stays
// within the file system's limit of 255 bytes.
constexpr size_t kNameKept = 120;

// The process id in a temporary name; 0 when the name is none.
pid_t WriterOfTemporaryName(std::string_view name) {
    if (name.size() < 1 + kTemporaryMark.size() + 1 + 1 + kRandomLength + kTemporaryEnd.size() || name[0] != '.' ||
        !name.ends_with(kTemporaryEnd))
        return 0;
    name.remove_suffix(kTemporaryEnd.size());
    const std::string_view random = name.substr(name.size() - kRandomLength);
    for (char c : random)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    name.remove_suffix(kRandomLength);
    if (name.back() != '-') return 0;
    name.remove_suffix(1);
    size_t digits = 0;
    while (digits < name.size() && digits < 10 && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0) return 0;
    const std::string_view number = name.substr(name.size() - digits);
    name.remove_suffix(digits);
    if (!name.ends_with(kTemporaryMark)) return 0;
    long long pid = 0;
    for (char c : number) pid = pid * 10 + (c - '0');
    return pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

bool ProcessIsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporary file `path` when its writer is gone: its process is
// not running and nobody holds its lock (a writer on another machine holds
// it through the file system). A file system without locks keeps it.
bool RemoveIfStale(const std::string& path, pid_t writer) {
    if (writer == ::getpid() || ProcessIsRunning(writer)) return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    return ::unlink(path.c_str()) == 0;
}

// The folders whose stale temporary files this process has removed: each is
// looked through once, at the first write into it.
void RemoveStaleTemporaryFilesOnce(const std::string& folder) {
    static std::mutex mutex;
    static std::unordered_set<std::string> done;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (done.size() >= 100000) done.clear();
        if (!done.insert(folder).second) return;
    }
    RemoveStaleTemporaryFiles(folder);
}

}  // namespace

IoError::IoError(const std::string& what, const std::string& path, int err)
    : std::runtime_error(what + " '" + path + "'" + ErrText(err)), path_(path), err_(err) {}

FileChangedError::FileChangedError(const std::string& path, const std::string& what) : IoError(what, path) {}

void SetFileStepHook(FileStepHook hook) { gFileStepHook.store(hook, std::memory_order_release); }

std::string TemporaryPathBeside(const std::string& path) {
    const std::string dir = ExtractFileDir(path);
    const std::string name = ExtractFileName(path).substr(0, kNameKept);
    return (dir.empty() ? std::string() : IncludeTrailingPathDelimiter(dir)) + "." + name +
           std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + RandomSuffix() +
           std::string(kTemporaryEnd);
}

bool IsTemporaryFileName(const std::string& name) { return WriterOfTemporaryName(name) != 0; }

int RemoveStaleTemporaryFiles(const std::string& folder) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    std::vector<std::pair<std::string, pid_t>> found;
    while (const dirent* e = ::readdir(d))
        if (const pid_t writer = WriterOfTemporaryName(e->d_name)) found.emplace_back(e->d_name, writer);
    ::closedir(d);
    int removed = 0;
    for (const auto& [name, writer] : found)
        if (RemoveIfStale(IncludeTrailingPathDelimiter(dir) + name, writer)) ++removed;
    return removed;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

int64_t FileSizeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return int64_t(st.st_size);
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return IdentityOfStat(st);
}

namespace {

// Opens a regular file for reading and gives its identity; refuses other
// kinds of files and files larger than `maxSize`.
int OpenRegularFile(const std::string& path, uint64_t maxSize, FileIdentity& identity) {
    // Without blocking: a named pipe in place of a document is refused below
    // rather than waited on (reads of a regular file do not heed the flag).
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) throw IoError("cannot open", path, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw IoError("cannot read", path, errno);
    if (!S_ISREG(st.st_mode)) throw IoError("not a regular file", path, S_ISDIR(st.st_mode) ? EISDIR : 0);
    if (uint64_t(st.st_size) > maxSize) throw IoError("file is too large", path, EFBIG);
    identity = IdentityOfStat(st);
    if (const int err = StepFault(FileStep::OpenedForReading, path)) throw IoError("cannot read", path, err);
    return fd.release();
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize) {
    FileIdentity identity;
    Fd fd(OpenRegularFile(path, maxSize, identity));
    std::vector<uint8_t> data(static_cast<size_t>(identity.size));
    if (!ReadAllAt(fd.get(), data.data(), data.size(), 0, path))
        throw FileChangedError(path, "another program cut the file short while it was read");
    CheckDescriptorUnchanged(fd.get(), identity, path);
    return data;
}

namespace {

// `length` bytes of the file, from the offset `at` gives for its size.
template <typename OffsetOfSize>
std::vector<uint8_t> ReadPart(const std::string& path, uint64_t length, OffsetOfSize at, FileIdentity* identity) {
    FileIdentity id;
    Fd fd(OpenRegularFile(path, UINT64_MAX, id));
    const uint64_t size = uint64_t(id.size);
    const uint64_t offset = length > size ? UINT64_MAX : at(size);
    if (offset > size || length > size - offset) throw IoError("file is shorter than expected", path);
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (!ReadAllAt(fd.get(), data.data(), data.size(), offset, path))
        throw FileChangedError(path, "another program cut the file short while it was read");
    CheckDescriptorUnchanged(fd.get(), id, path);
    if (identity) *identity = id;
    return data;
}

}  // namespace

std::vector<uint8_t> ReadFileRange(const std::string& path, uint64_t offset, uint64_t length,
                                   FileIdentity* identity) {
    return ReadPart(path, length, [&](uint64_t) { return offset; }, identity);
}

std::vector<uint8_t> ReadFileTail(const std::string& path, uint64_t length, FileIdentity* identity) {
    return ReadPart(path, length, [&](uint64_t size) { return size - length; }, identity);
}

bool FileContains(const std::string& path, std::string_view text) {
    if (text.empty()) return true;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw IoError("cannot open", path, errno);
    // Each piece starts with the end of the one before, so that a text across
    // two pieces is found.
    const size_t keep = text.size() - 1;
    std::vector<uint8_t> buf(std::max<size_t>(size_t(1) << 20, 2 * text.size()));
    size_t held = 0;
    uint64_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd.get(), buf.data() + held, buf.size() - held, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError("cannot read", path, errno);
        }
        if (n == 0) return false;
        offset += uint64_t(n);
        held += size_t(n);
        if (::memmem(buf.data(), held, text.data(), text.size())) return true;
        const size_t tail = std::min(keep, held);
        std::memmove(buf.data(), buf.data() + held - tail, tail);
        held = tail;
    }
}

void ForceDirectories(const std::string& path) {
    if (path.empty() || DirectoryExists(path)) return;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::string parent = ExtractFileDir(p);
    if (!parent.empty() && parent != p) ForceDirectories(parent);
    if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) {
        const int err = errno;
        throw IoError("cannot create folder", RefusingPath(p, err), err);
    }
}

void DeleteFileAt(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        const int err = errno;
        throw IoError("cannot delete", RefusingPath(path, err), err);
    }
}

void RemoveTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw IoError("cannot remove", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        DIR* d = ::opendir(path.c_str());
        if (!d) throw IoError("cannot open folder", path, errno);
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
        for (const auto& n : names) RemoveTree(path + "/" + n);
        if (::rmdir(path.c_str()) != 0) throw IoError("cannot remove folder", path, errno);
    } else if (::unlink(path.c_str()) != 0) {
        throw IoError("cannot delete", path, errno);
    }
}

void CopyFileKeepTimes(const std::string& from, const std::string& to) {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) throw IoError("cannot open", from, errno);
    AtomicFileWriter w(to);
    w.copyFrom(from, 0, uint64_t(st.st_size));
    w.keepModeAndTimes(st.st_mode, st.st_atim, st.st_mtim);
    w.commit();
}

namespace {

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
        if (!replaced.empty()) ::rename(replaced.c_str(), to.c_str());
        else ::unlink(to.c_str());
        throw IoError("cannot remove the moved file", RefusingPath(from, removeErr), removeErr);
    }
    if (!replaced.empty()) ::unlink(replaced.c_str());
}

void RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int err = errno;
    struct stat sf, st;
    if (err == EEXIST && ::lstat(from.c_str(), &sf) == 0 && ::lstat(to.c_str(), &st) == 0 &&
        sf.st_dev == st.st_dev && sf.st_ino == st.st_ino) {
        // Another spelling of the same name on a file system that ignores case.
        // (A link to `from` is a file of its own: it is not the same entry.)
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int renameErr = errno;
            throw IoError("cannot rename", RefusingPath(from, renameErr), renameErr);
        }
        // Two hard links of one file: rename(2) leaves both in place and
        // reports success, so the old name is looked for by its exact bytes.
        if (HasEntryNamed(ExtractFileDir(from), ExtractFileName(from)))
            throw IoError("cannot rename", from, EEXIST);
        return;
    }
    if (err != EINVAL && err != ENOSYS)
        throw IoError("cannot rename", RefusingPath(from, to, err), err);
    // A file system without RENAME_NOREPLACE: check first.
    if (PathExists(to)) throw IoError("cannot rename", from, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int renameErr = errno;
        throw IoError("cannot rename", RefusingPath(from, to, renameErr), renameErr);
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool IsReadOnly(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0;
}

void SetReadOnly(const std::string& path, bool readOnly) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw IoError("cannot read attributes of", path, errno);
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) throw IoError("cannot change attributes of", path, errno);
}

namespace {

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// `name` against a mask already in lower case, without regard to the case of
// the name. Iterative wildcard match with one backtrack point: linear in practice.
bool MatchesLoweredMask(std::string_view name, std::string_view mask) {
    size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    while (i < name.size()) {
        if (j < mask.size() && (mask[j] == '?' || mask[j] == LowerByte(name[i]))) { ++i; ++j; }
        else if (j < mask.size() && mask[j] == '*') { star = j++; mark = i; }
        else if (star != std::string::npos) { j = star + 1; i = ++mark; }
        else return false;
    }
    while (j < mask.size() && mask[j] == '*') ++j;
    return j == mask.size();
}

// The masks of a listing, each put in lower case once rather than for every name.
class LoweredMasks {
public:
    explicit LoweredMasks(const std::vector<std::string>& masks) {
        for (const std::string& m : masks) masks_.push_back(LowerAscii(m));
    }
    bool Match(std::string_view name) const {
        return std::any_of(masks_.begin(), masks_.end(), [&](const std::string& m) { return MatchesLoweredMask(name, m); });
    }

private:
    std::vector<std::string> masks_;
};

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) { return MatchesLoweredMask(name, LowerAscii(mask)); }

namespace {

using SeenFolders = std::set<std::pair<dev_t, ino_t>>;

// One folder of a listing: its files that match, and its subfolders when the
// listing goes into them. Nothing when the folder was listed before (reached
// again through a link) or cannot be read.
void ListFolder(const std::string& dir, const LoweredMasks& masks, bool recursive, StaleTemporaries stale,
                SeenFolders& seen, std::vector<std::string>& files, std::vector<std::string>& subdirs) {
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0 || !seen.insert({dst.st_dev, dst.st_ino}).second) return;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = dir + "/";
        full += name;
        if (stale == StaleTemporaries::Remove)
            if (const pid_t writer = WriterOfTemporaryName(name); writer != 0 && RemoveIfStale(full, writer)) continue;
        if (full.size() >= PATH_MAX) continue;  // a path the system cannot look up
        const bool matches = masks.Match(name);
        // The entry's type spares the lookups of regular files and folders: a
        // regular file (no link) is listed when it matches, a folder goes on
        // the list of subfolders (its own listing looks it up). Links, and
        // entries of a file system that gives no type, are looked up from the
        // folder rather than by the whole path.
        if (e->d_type == DT_REG) {
            if (matches) files.push_back(std::move(full));
            continue;
        }
        if (e->d_type == DT_DIR) {
            if (recursive) subdirs.push_back(std::move(full));
            continue;
        }
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (recursive) subdirs.push_back(std::move(full));
        } else if (S_ISREG(st.st_mode) && matches) {
            files.push_back(std::move(full));
        }
    }
    ::closedir(d);
}

void ListInto(const std::string& dir, const LoweredMasks& masks, bool recursive, StaleTemporaries stale,
              SeenFolders& seen, std::vector<std::string>& out) {
    std::vector<std::string> subdirs;
    ListFolder(dir, masks, recursive, stale, seen, out, subdirs);
    for (const auto& s : subdirs) ListInto(s, masks, recursive, stale, seen, out);
}

std::string ListingBase(const std::string& dir) {
    std::string base = dir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

// The primary part of a text's compare key (platform::CompareKey): the base
// letters, folded, in which TextSortsBefore orders texts first.
std::string PrimaryKey(std::string_view text) {
    std::string key = CompareKey(text);
    if (const size_t zero = key.find('\0'); zero != std::string::npos) key.resize(zero);
    return key;
}

// True when every text whose primary key begins with `bound` sorts after
// `text`: their keys differ inside `bound`, the text's being lower there, or
// the text's key ends first.
bool SortsBeforeAllUnder(std::string_view text, std::string_view bound) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string made;
    if (!ascii) made = PrimaryKey(text);
    const size_t size = ascii ? text.size() : made.size();
    const size_t n = std::min(size, bound.size());
    for (size_t i = 0; i < n; ++i) {
        const auto k = static_cast<unsigned char>(ascii ? LowerByte(text[i]) : made[i]);
        const auto b = static_cast<unsigned char>(bound[i]);
        if (k != b) return k < b;
    }
    return size < bound.size();
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& dir, const std::vector<std::string>& masks,
                                   bool recursive, StaleTemporaries stale) {
    SeenFolders seen;
    std::vector<std::string> out;
    ListInto(ListingBase(dir), LoweredMasks(masks), recursive, stale, seen, out);
    return out;
}

void ListFilesSorted(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                     StaleTemporaries stale, const std::function<bool(std::vector<std::string>& files)>& found) {
    // The folders are listed depth first, each one's subfolders in the order
    // of their paths, so that the files mostly come in their final order. A
    // file is handed out once it is the first in that order of the files found
    // and not handed out, and sorts before every path below the folders still
    // to be listed: each such folder is held as the primary key of its path
    // with "/", and a file whose key is lower inside the least of those keys
    // sorts before anything found later.
    const LoweredMasks lowered(masks);
    SeenFolders seen;
    struct Folder {
        std::string path, bound;
    };
    std::vector<Folder> toList{{ListingBase(dir), {}}};
    std::multiset<std::string> bounds;
    // The files found and not handed out: runs sorted in themselves, merged
    // through a heap ordered by each run's next file.
    struct Run {
        std::vector<std::string> files;
        size_t next = 0;
    };
    std::vector<Run> runs;
    auto later = [&](size_t a, size_t b) {
        return TextSortsBefore(runs[b].files[runs[b].next], runs[a].files[runs[a].next]);
    };
    std::vector<size_t> heap, freeRuns;
    std::vector<std::string> batch, files, subdirs;
    while (!toList.empty()) {
        const Folder folder = std::move(toList.back());
        toList.pop_back();
        if (!folder.bound.empty()) bounds.erase(bounds.find(folder.bound));
        files.clear();
        subdirs.clear();
        ListFolder(folder.path, lowered, recursive, stale, seen, files, subdirs);
        // The subfolders go on the stack last first, so that the first is listed next.
        std::vector<Folder> next;
        next.reserve(subdirs.size());
        for (std::string& s : subdirs) {
            std::string bound = PrimaryKey(s + "/");
            bounds.insert(bound);
            next.push_back({std::move(s), std::move(bound)});
        }
        std::sort(next.begin(), next.end(), [](const Folder& a, const Folder& b) { return a.bound > b.bound; });
        for (Folder& f : next) toList.push_back(std::move(f));
        if (!files.empty()) {
            const std::vector<std::string_view> views(files.begin(), files.end());
            const std::vector<uint32_t> order = CompareTextOrder(views);
            size_t r;
            if (freeRuns.empty()) {
                r = runs.size();
                runs.emplace_back();
            } else {
                r = freeRuns.back();
                freeRuns.pop_back();
            }
            runs[r].files.clear();
            runs[r].next = 0;
            runs[r].files.reserve(order.size());
            for (uint32_t i : order) runs[r].files.push_back(std::move(files[i]));
            heap.push_back(r);
            std::push_heap(heap.begin(), heap.end(), later);
        }
        batch.clear();
        while (!heap.empty()) {
            Run& run = runs[heap.front()];
            if (!bounds.empty() && !SortsBeforeAllUnder(run.files[run.next], *bounds.begin())) break;
            std::pop_heap(heap.begin(), heap.end(), later);
            const size_t r = heap.back();
            heap.pop_back();
            batch.push_back(std::move(runs[r].files[runs[r].next++]));
            if (runs[r].next < runs[r].files.size()) {
                heap.push_back(r);
                std::push_heap(heap.begin(), heap.end(), later);
            } else {
                runs[r].files.clear();
                freeRuns.push_back(r);
            }
        }
        if (!batch.empty() && !found(batch)) return;
    }
}

std::string ExtractFileName(const std::string& path) {
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileDir(const std::string& path) {
    const size_t p = path.find_last_of('/');
    if (p == std::string::npos) return "";
    if (p == 0) return "/";
    return path.substr(0, p);
}

std::string ExtractFileExt(const std::string& path) { return std::string(FileExtOf(path)); }

std::string_view FileExtOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == path.npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == name.npos ? std::string_view() : name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return (!path.empty() && path.back() == '/') ? path : path + "/";
}

AtomicFileWriter::AtomicFileWriter(const std::string& target) : target_(ResolveTarget(target)) {
    const std::string dir = FolderOf(target_);
    RemoveStaleTemporaryFilesOnce(dir);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = TemporaryPathBeside(target_);
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) {
            const int err = errno;
            throw IoError("cannot create a new file in", err == ENAMETOOLONG ? target_ : dir, err);
        }
    }
    if (fd_ < 0) throw IoError("cannot create a new file in", dir, EEXIST);
    // Held until the new version is complete: while it is, the file is no one's leftover.
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(tempPath_.c_str());
}

void AtomicFileWriter::write(std::span<const uint8_t> data) {
    if (fd_ < 0) throw IoError("write after commit", target_);
    if (const int err = StepFault(FileStep::Writing, tempPath_)) throw IoError("cannot write", tempPath_, err);
    WriteAll(fd_, data.data(), data.size(), tempPath_);
    written_ += data.size();
}

void AtomicFileWriter::write(const std::string& text) {
    write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void AtomicFileWriter::writeAt(uint64_t offset, std::span<const uint8_t> data) {
    if (fd_ < 0) throw IoError("write after commit", target_);
    if (const int err = StepFault(FileStep::Writing, tempPath_)) throw IoError("cannot write", tempPath_, err);
    const uint8_t* p = data.data();
    size_t n = data.size();
    while (n > 0) {
        const ssize_t w = ::pwrite(fd_, p, n, off_t(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw IoError("cannot write", tempPath_, errno);
        }
        p += w;
        n -= size_t(w);
        offset += uint64_t(w);
    }
    written_ = std::max(written_, offset);
}

void AtomicFileWriter::copyFrom(const std::string& source, uint64_t offset, uint64_t length) {
    if (fd_ < 0) throw IoError("write after commit", target_);
    if (const int err = StepFault(FileStep::Writing, tempPath_)) throw IoError("cannot write", tempPath_, err);
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw IoError("cannot open", source, errno);
    // Copied by the kernel where the file system allows, without passing the
    // bytes through this process; what it cannot copy goes through a buffer.
    while (length > 0) {
        loff_t from = loff_t(offset);
        const ssize_t n = ::copy_file_range(in.get(), &from, fd_, nullptr, size_t(std::min<uint64_t>(length, 1u << 30)), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // not supported here, or the source ended: the buffer below tells which
        offset += uint64_t(n);
        length -= uint64_t(n);
        written_ += uint64_t(n);
    }
    if (length == 0) return;
    std::vector<uint8_t> buf(size_t(std::min<uint64_t>(length, 1 << 20)));
    while (length > 0) {
        const size_t n = size_t(std::min<uint64_t>(length, buf.size()));
        if (!ReadAllAt(in.get(), buf.data(), n, offset, source)) throw IoError("file is shorter than expected", source);
        WriteAll(fd_, buf.data(), n, tempPath_);
        offset += n;
        length -= n;
        written_ += n;
    }
}

void AtomicFileWriter::keepModeAndTimes(uint32_t mode, const std::timespec& accessed, const std::timespec& modified) {
    keepAttributes_ = true;
    mode_ = mode & 07777;
    times_[0] = accessed;
    times_[1] = modified;
}

void AtomicFileWriter::replaceOnlyUnchanged(const FileIdentity& identity) { expected_ = identity; }

void AtomicFileWriter::commit() {
    if (fd_ < 0) throw IoError("commit twice", target_);
    struct stat st;
    mode_t mode = 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }();
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // Keep the owner and group where we may (fails harmlessly for others' files).
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) { /* not ours to change */ }
    }
    if (keepAttributes_) mode = mode_t(mode_);
    if (::fchmod(fd_, mode) != 0) throw IoError("cannot set mode of", tempPath_, errno);
    if (keepAttributes_ && ::futimens(fd_, times_) != 0) throw IoError("cannot set time stamps of", tempPath_, errno);
    if (::fsync(fd_) != 0) throw IoError("cannot flush", tempPath_, errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) throw IoError("cannot close", tempPath_, errno);
    if (const int err = StepFault(FileStep::Replacing, target_)) throw IoError("cannot replace", target_, err);
    if (expected_.known()) {
        // The last step before the rename: the path must still name the very
        // file the new version was made from.
        struct stat now;
        if (::stat(target_.c_str(), &now) != 0) throw IoError("cannot replace", target_, errno);
        if (IdentityOfStat(now) != expected_) throw FileChangedError(target_);
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        throw IoError("cannot replace", RefusingPath(target_, err), err);
    }
    committed_ = true;
}

void AtomicReplaceFile(const std::string& target, std::span<const uint8_t> data) {
    AtomicFileWriter w(target);
    w.write(data);
    w.commit();
}

namespace {

// The mappings a bus error may hit, in a table that the signal handler reads
// without locks: a reader that touches a page of a file another program has
// cut short gets SIGBUS, and the handler puts zero pages in place of the
// whole mapping and marks it cut, so the reader runs on and its owner reports
// the change. A fault elsewhere goes on to whatever handled it before.
struct GuardedMapping {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0};  // 0: no mapping
    std::atomic<size_t> length{0};
    std::atomic<bool> cut{false};
};
constexpr int kGuardedMappings = 256;
GuardedMapping gGuarded[kGuardedMappings];
struct sigaction gPreviousBusAction;
bool gBusHandlerInstalled = false;
std::once_flag gBusHandlerOnce;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (info && info->si_code > 0) {  // a fault, not a signal sent
        const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
        for (GuardedMapping& g : gGuarded) {
            const uintptr_t begin = g.begin.load(std::memory_order_acquire);
            const size_t length = g.length.load(std::memory_order_relaxed);
            if (begin == 0 || at < begin || at - begin >= length) continue;
            // The system call itself: nothing in between that may not run here.
            const long zeros = ::syscall(SYS_mmap, begin, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                                         -1, 0);
            if (zeros != -1) {
                g.cut.store(true, std::memory_order_release);
                errno = savedErrno;
                return;
            }
            break;
        }
    }
    // Not ours: as if this handler were not there.
    if (gPreviousBusAction.sa_flags & SA_SIGINFO) {
        gPreviousBusAction.sa_sigaction(sig, info, context);
    } else if (gPreviousBusAction.sa_handler != SIG_DFL && gPreviousBusAction.sa_handler != SIG_IGN) {
        gPreviousBusAction.sa_handler(sig);
    } else {
        // A fault happens again on return, under the previous action; a
        // signal that was sent is sent again.
        ::sigaction(sig, &gPreviousBusAction, nullptr);
        if (!info || info->si_code <= 0) ::raise(sig);
    }
    errno = savedErrno;
}

void InstallBusHandler() {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    gBusHandlerInstalled = ::sigaction(SIGBUS, &action, &gPreviousBusAction) == 0;
}

// An entry for the mapping, or -1 when none is free (the file is then read).
int GuardMapping(const void* begin, size_t length) {
    std::call_once(gBusHandlerOnce, InstallBusHandler);
    if (!gBusHandlerInstalled) return -1;
    for (int i = 0; i < kGuardedMappings; ++i) {
        bool free = false;
        if (!gGuarded[i].taken.compare_exchange_strong(free, true, std::memory_order_acq_rel)) continue;
        gGuarded[i].cut.store(false, std::memory_order_relaxed);
        gGuarded[i].length.store(length, std::memory_order_relaxed);
        gGuarded[i].begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
        return i;
    }
    return -1;
}

// Before the mapping goes: an address it leaves may be mapped again at once.
void ReleaseGuard(int i) {
    gGuarded[i].begin.store(0, std::memory_order_release);
    gGuarded[i].length.store(0, std::memory_order_relaxed);
    gGuarded[i].taken.store(false, std::memory_order_release);
}

// The buffer a thread lends to the files it reads whole, one at a time, so
// that reading many small documents neither allocates nor clears memory for
// each. A file read while another is open on the thread takes a buffer of its
// own; a buffer larger than this is not kept.
constexpr size_t kKeptReadBuffer = size_t(1) << 20;
thread_local std::vector<uint8_t> tReadBuffer;

}  // namespace

MappedFile::MappedFile(const std::string& path, uint64_t maxSize) : path_(path) {
    Fd fd(OpenRegularFile(path, maxSize, identity_));
    size_ = size_t(identity_.size);
    if (size_ >= (1u << 20)) {
        // Large files are mapped, so a big document costs no copy.
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (p == MAP_FAILED) throw IoError("cannot map", path, errno);
        guard_ = GuardMapping(p, size_);
        if (guard_ >= 0) {
            ::madvise(p, size_, MADV_SEQUENTIAL);
            data_ = static_cast<const uint8_t*>(p);
            mappedLength_ = size_;
            fd_ = fd.release();
            return;
        }
        ::munmap(p, size_);
    }
    buffer_ = std::exchange(tReadBuffer, {});
    if (buffer_.size() < size_) buffer_.resize(size_);
    if (!ReadAllAt(fd.get(), buffer_.data(), size_, 0, path))
        throw FileChangedError(path, "another program cut the file short while it was read");
    data_ = buffer_.data();
    fd_ = fd.release();
}

MappedFile::~MappedFile() {
    if (mappedLength_ > 0) {
        ReleaseGuard(guard_);
        ::munmap(const_cast<uint8_t*>(data_), mappedLength_);
    }
    if (fd_ >= 0) ::close(fd_);
    if (buffer_.capacity() <= kKeptReadBuffer && buffer_.capacity() > tReadBuffer.capacity())
        tReadBuffer = std::move(buffer_);
}

void MappedFile::checkUnchanged() const {
    if (guard_ >= 0 && gGuarded[guard_].cut.load(std::memory_order_acquire))
        throw FileChangedError(path_, "another program cut the file short while it was read");
    CheckDescriptorUnchanged(fd_, identity_, path_);
    struct stat now;
    if (::stat(path_.c_str(), &now) != 0) throw IoError("the file went away while it was read", path_, errno);
    if (!IdentityOfStat(now).sameFileAs(identity_))
        throw FileChangedError(path_, "another program replaced the file while it was read");
}

std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix) {
    ForceDirectories(parent);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string p = IncludeTrailingPathDelimiter(parent) + prefix + RandomSuffix();
        if (::mkdir(p.c_str(), 0700) == 0) return p;
        if (errno != EEXIST) throw IoError("cannot create folder", p, errno);
    }
    throw IoError("cannot create a unique folder in", parent, EEXIST);
}

std::string ExecutablePath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return std::string(buf, size_t(n));
}

std::string ExecutableName() {
    std::string name = ExtractFileName(ExecutablePath());
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string ExecutableDir() { return IncludeTrailingPathDelimiter(ExtractFileDir(ExecutablePath())); }

std::string CurrentDir() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return "./";
    return IncludeTrailingPathDelimiter(buf);
}

}  // namespace platform
