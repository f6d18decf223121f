// File-system services, the general part (platform/file_ops.h), and the
// helpers the other parts share (platform/file_ops_parts.h).

#include "platform/file_ops.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/file_ops_parts.h"
#include "platform/open_folder.h"

namespace platform {

using namespace file_detail;

namespace {

// Error 0 adds nothing, so an IoError built without a number reads only the action and the quoted
// path.
std::string ErrText(int err) { return err ? std::string(": ") + std::strerror(err) : std::string(); }

// Shared by all threads: SetFileStepHook stores it with release and StepFault loads it with
// acquire, so a hook set before a service starts is seen by it; null means no step fails.
std::atomic<FileStepHook> gFileStepHook{nullptr};

// True for the error numbers by which a folder refuses a new entry or the
// removal of one.
bool FolderRefuses(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

namespace file_detail {

// The hook is read afresh at each step, so a hook swapped mid-operation applies from the next step
// on.
int StepFault(FileStep step, const std::string& path) {
    const FileStepHook hook = gFileStepHook.load(std::memory_order_acquire);
    return hook ? hook(step, path) : 0;
}

// Never empty: a bare name such as "a.txt" gives "." and "/a.txt" gives "/" through
// ExtractFileDir, so the result can go straight to a system call.
std::string FolderOf(const std::string& path) {
    const std::string dir = ExtractFileDir(path);
    return dir.empty() ? std::string(".") : dir;
}

// Write plus search permission is what creating, removing or renaming an entry needs. AT_EACCESS
// checks with the effective ids those calls use, and a failure leaves errno for callers such as
// CheckRemovable.
bool MayChangeFolder(const std::string& dir) {
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Worked case: unlink of /ro/a.txt fails with EACCES. When /ro is not writable, /ro is reported;
// otherwise the file itself is. EROFS always names the folder, and errors other than EACCES, EPERM
// or EROFS return the path unchanged.
std::string RefusingPath(const std::string& path, int err) {
    if (!FolderRefuses(err)) return path;
    const std::string dir = FolderOf(path);
    return err == EROFS || !MayChangeFolder(dir) ? dir : path;
}

std::string RefusingPath(const std::string& from, const std::string& to, int err) {
    if (!FolderRefuses(err)) return from;
    // The target's folder is blamed only when the source's folder may be changed and the target's
    // may not. Every other case, EROFS included, falls back to the one-path rule on the source.
    if (err != EROFS && MayChangeFolder(FolderOf(from)) && !MayChangeFolder(FolderOf(to))) return FolderOf(to);
    return RefusingPath(from, err);
}

// pread may return fewer bytes than asked, so the loop advances pointer and offset by what came.
// Ten bytes arriving as 6 then 4 take two passes. EINTR retries, other errors throw, and a zero
// read returns false with the partial bytes already in p; the descriptor's position is untouched.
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

// Ten characters drawn from 36 letters and digits. Each thread seeds its own generator once, from
// random_device mixed with the process id, so no generator state is shared and no lock is needed.
std::string RandomSuffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}() ^ uint64_t(::getpid())};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 10; ++i) s.push_back(digits[rng() % 36]);
    return s;
}

}  // namespace file_detail

// The message is the action, the path in single quotes, then the system's text, for example
// "cannot delete '/x/a.txt': Permission denied".
IoError::IoError(const std::string& what, const std::string& path, int err)
        : std::runtime_error(what + " '" + path + "'" + ErrText(err)), path_(path), err_(err) {}

// It carries error number 0, so its message ends at the quoted path; OutcomeOfIoError recognises
// it by its type.
FileChangedError::FileChangedError(const std::string& path, const std::string& what) : IoError(what, path) {}

void SetFileStepHook(FileStepHook hook) { gFileStepHook.store(hook, std::memory_order_release); }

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

// Every stat failure gives -1, not only a missing file.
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

std::optional<RegularFileStamp> RegularFileStampOf(const std::string& path) {
    struct stat st;
    // A path stat cannot reach, or one that is not a regular file after links are followed, gives
    // no stamp.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return RegularFileStamp{IdentityOfStat(st), int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)};
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Parents are created first, from the outermost missing one inward. Trailing slashes are cut so
// "a/b/" gets parent "a". EEXIST from mkdir is accepted, so a folder another process creates
// meanwhile is no error; 0777 is narrowed by the umask.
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
    // lstat rather than stat, so a link to a folder is unlinked, not entered; a path already gone
    // returns quietly.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw IoError("cannot remove", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        {
            // Names are collected and the folder is closed before recursing, so no handle stays
            // open per level; rmdir then removes the emptied folder.
            OpenFolder d(path);
            if (!d.isOpen()) throw IoError("cannot open folder", path, d.error());
            while (const dirent* e = d.next()) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
        }
        for (const auto& n : names) RemoveTree(path + "/" + n);
        if (::rmdir(path.c_str()) != 0) throw IoError("cannot remove folder", path, errno);
    } else if (::unlink(path.c_str()) != 0) {
        throw IoError("cannot delete", path, errno);
    }
}

bool IsReadOnly(const std::string& path) {
    struct stat st;
    // A path stat cannot reach counts as not read-only.
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0;
}

void SetReadOnly(const std::string& path, bool readOnly) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw IoError("cannot read attributes of", path, errno);
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits, but clearing it restores only the owner's, so
    // group and other write are lost on the round trip.
    mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) throw IoError("cannot change attributes of", path, errno);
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
    // Only the last component is searched: "a.d/file" has no extension, and "x.tar.gz" gives
    // ".gz".
    return dot == name.npos ? std::string_view() : name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return (!path.empty() && path.back() == '/') ? path : path + "/";
}

std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix) {
    ForceDirectories(parent);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string p = IncludeTrailingPathDelimiter(parent) + prefix + RandomSuffix();
        // mkdir fails with EEXIST when the name is taken, so creation is itself the uniqueness
        // check; up to 100 names are tried, and any other error throws at once.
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
    // dot > 0 keeps a name whose only dot leads, such as ".app", while "tool.bin" gives "tool".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string ExecutableDir() { return IncludeTrailingPathDelimiter(ExtractFileDir(ExecutablePath())); }

std::string CurrentDir() {
    char buf[PATH_MAX];
    // getcwd fails when, for instance, the current folder was removed; "./" keeps the trailing '/'
    // callers expect.
    if (!::getcwd(buf, sizeof buf)) return "./";
    return IncludeTrailingPathDelimiter(buf);
}

}  // namespace platform
