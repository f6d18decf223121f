#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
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

void ReadAllAt(int fd, uint8_t* p, size_t n, uint64_t offset, const std::string& path) {
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, off_t(offset));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw IoError("cannot read", path, errno);
        }
        if (r == 0) throw IoError("file is shorter than expected", path);
        p += r;
        n -= size_t(r);
        offset += uint64_t(r);
    }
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

}  // namespace

IoError::IoError(const std::string& what, const std::string& path, int err)
    : std::runtime_error(what + " '" + path + "'" + ErrText(err)), path_(path), err_(err) {}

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

namespace {

// Opens a regular file for reading and returns its size; refuses other kinds
// of files and files larger than `maxSize`.
int OpenRegularFile(const std::string& path, uint64_t maxSize, uint64_t& size) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw IoError("cannot open", path, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw IoError("cannot read", path, errno);
    if (!S_ISREG(st.st_mode)) throw IoError("not a regular file", path, S_ISDIR(st.st_mode) ? EISDIR : 0);
    if (uint64_t(st.st_size) > maxSize) throw IoError("file is too large", path, EFBIG);
    size = uint64_t(st.st_size);
    return fd.release();
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize) {
    uint64_t size = 0;
    Fd fd(OpenRegularFile(path, maxSize, size));
    std::vector<uint8_t> data(static_cast<size_t>(size));
    ReadAllAt(fd.get(), data.data(), data.size(), 0, path);
    return data;
}

std::vector<uint8_t> ReadFileRange(const std::string& path, uint64_t offset, uint64_t length) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw IoError("cannot open", path, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw IoError("cannot read", path, errno);
    const uint64_t size = uint64_t(st.st_size);
    if (offset > size || length > size - offset) throw IoError("file is shorter than expected", path);
    std::vector<uint8_t> data(static_cast<size_t>(length));
    ReadAllAt(fd.get(), data.data(), data.size(), offset, path);
    return data;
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
    if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) throw IoError("cannot create folder", p, errno);
}

void DeleteFileAt(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw IoError("cannot delete", path, errno);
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

void MoveFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    if (errno != EXDEV) throw IoError("cannot move", from, errno);
    CopyFileKeepTimes(from, to);
    DeleteFileAt(from);
}

void RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int err = errno;
    struct stat sf, st;
    if (err == EEXIST && ::lstat(from.c_str(), &sf) == 0 && ::lstat(to.c_str(), &st) == 0 &&
        sf.st_dev == st.st_dev && sf.st_ino == st.st_ino) {
        // Another spelling of the same name on a file system that ignores case.
        // (A link to `from` is a file of its own: it is not the same entry.)
        if (::rename(from.c_str(), to.c_str()) != 0) throw IoError("cannot rename", from, errno);
        // Two hard links of one file: rename(2) leaves both in place and
        // reports success, so the old name is looked for by its exact bytes.
        if (HasEntryNamed(ExtractFileDir(from), ExtractFileName(from)))
            throw IoError("cannot rename", from, EEXIST);
        return;
    }
    if (err != EINVAL && err != ENOSYS) throw IoError("cannot rename", from, err);
    // A file system without RENAME_NOREPLACE: check first.
    if (PathExists(to)) throw IoError("cannot rename", from, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) throw IoError("cannot rename", from, errno);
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

bool MatchesMask(const std::string& name, const std::string& mask) {
    const std::string n = LowerAscii(name), m = LowerAscii(mask);
    // Iterative wildcard match with one backtrack point: linear in practice.
    size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    while (i < n.size()) {
        if (j < m.size() && (m[j] == '?' || m[j] == n[i])) { ++i; ++j; }
        else if (j < m.size() && m[j] == '*') { star = j++; mark = i; }
        else if (star != std::string::npos) { j = star + 1; i = ++mark; }
        else return false;
    }
    while (j < m.size() && m[j] == '*') ++j;
    return j == m.size();
}

namespace {

void ListInto(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
              std::set<std::pair<dev_t, ino_t>>& seen, std::vector<std::string>& out) {
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0 || !seen.insert({dst.st_dev, dst.st_ino}).second) return;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> subdirs;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = dir + "/" + name;
        if (full.size() >= PATH_MAX) continue;  // a path the system cannot look up
        const bool matches = std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(name, m); });
        // The entry's type spares most lookups: a regular file (no link) that
        // matches no mask is never listed, nor is a folder without subfolders.
        if ((e->d_type == DT_REG && !matches) || (e->d_type == DT_DIR && !recursive)) continue;
        // Looked up from the folder rather than by the whole path.
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (recursive) subdirs.push_back(full);
        } else if (S_ISREG(st.st_mode) && matches) {
            out.push_back(full);
        }
    }
    ::closedir(d);
    for (const auto& s : subdirs) ListInto(s, masks, recursive, seen, out);
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& dir, const std::vector<std::string>& masks,
                                   bool recursive) {
    std::string base = dir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<std::string> out;
    ListInto(base, masks, recursive, seen, out);
    return out;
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
    const std::string dir = ExtractFileDir(target_);
    const std::string base = ExtractFileName(target_);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = (dir.empty() ? std::string() : IncludeTrailingPathDelimiter(dir)) + "." + base + "." +
                    RandomSuffix() + ".tmp";
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) throw IoError("cannot create a temporary file beside", target_, errno);
    }
    if (fd_ < 0) throw IoError("cannot create a temporary file beside", target_, EEXIST);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(tempPath_.c_str());
}

void AtomicFileWriter::write(std::span<const uint8_t> data) {
    if (fd_ < 0) throw IoError("write after commit", target_);
    WriteAll(fd_, data.data(), data.size(), tempPath_);
    written_ += data.size();
}

void AtomicFileWriter::write(const std::string& text) {
    write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void AtomicFileWriter::writeAt(uint64_t offset, std::span<const uint8_t> data) {
    if (fd_ < 0) throw IoError("write after commit", target_);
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
        ReadAllAt(in.get(), buf.data(), n, offset, source);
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
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) throw IoError("cannot replace", target_, errno);
    committed_ = true;
}

void AtomicReplaceFile(const std::string& target, std::span<const uint8_t> data) {
    AtomicFileWriter w(target);
    w.write(data);
    w.commit();
}

MappedFile::MappedFile(const std::string& path, uint64_t maxSize) {
    uint64_t size = 0;
    Fd fd(OpenRegularFile(path, maxSize, size));
    size_ = size_t(size);
    if (size_ == 0) return;
    // Small files are read; large ones mapped, so a big document costs no copy.
    if (size_ < (1u << 20)) {
        buffer_.resize(size_);
        ReadAllAt(fd.get(), buffer_.data(), size_, 0, path);
        data_ = buffer_.data();
        return;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p == MAP_FAILED) throw IoError("cannot map", path, errno);
    ::madvise(p, size_, MADV_SEQUENTIAL);
    data_ = static_cast<const uint8_t*>(p);
    mapped_ = true;
}

MappedFile::~MappedFile() {
    if (mapped_) ::munmap(const_cast<uint8_t*>(data_), size_);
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
