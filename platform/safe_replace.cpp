// Replacing a document safely through a temporary file beside it, and the
// temporary files of interrupted writes (platform/safe_replace.h).

#include "platform/safe_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/file_ops_parts.h"
#include "platform/open_folder.h"

namespace platform {

using namespace file_detail;

namespace {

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

// The file a path names, symbolic links resolved, so that a replacement
// lands on the real file rather than replacing the link.
std::string ResolveTarget(const std::string& path) {
    std::string target = CanonicalPath(path);
    return target.empty() ? path : target;
}

// Temporary names: "." + name + kTemporaryMark + pid + "-" + random + ".tmp".
constexpr std::string_view kTemporaryMark = ".~morvel-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr size_t kRandomLength = 10;
// The part of the file's name a temporary name keeps, so that it stays
// within the file system's limit of 255 bytes.
constexpr size_t kNameKept = 120;

bool ProcessIsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Makes the rename in `folder` last through a power cut (the new version's
// bytes were flushed before it). The file is replaced already: a failure
// here cannot be undone, and is not reported as a failed write.
void FlushFolder(const std::string& folder) {
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) (void)::fsync(fd.get());
}

}  // namespace

namespace file_detail {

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

bool RemoveIfStale(const std::string& path, pid_t writer) {
    if (writer == ::getpid() || ProcessIsRunning(writer)) return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace file_detail

namespace {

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

// A replaced version from this size on is given back to the file system on
// a thread of its own: freeing the pages and blocks of a large file takes
// tens of milliseconds that the write need not wait for.
constexpr off_t kReleaseBesideFrom = 8 << 20;

// Removes the version at `path` when it is the file `version`: true when it
// was. Its space is given back when the last name and the last reader are
// gone; for a large file that happens beside the caller, on a thread that
// only closes the file (a reader elsewhere keeps it, as ever).
bool RemoveReplacedVersion(const std::string& path, const FileIdentity& version) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || IdentityOfStat(st) != version) {
        ::close(fd);
        return false;
    }
    ::unlink(path.c_str());
    if (st.st_size >= kReleaseBesideFrom) {
        try {
            std::thread([fd] { ::close(fd); }).detach();
            return true;
        } catch (const std::system_error&) {  // no thread to be had: closed here
        }
    }
    ::close(fd);
    return true;
}

bool SameFile(const struct stat& st, const FileIdentity& id) {
    return uint64_t(st.st_dev) == id.device && uint64_t(st.st_ino) == id.inode;
}

// How often a version taken out by mistake is tried to be put back while
// another program keeps saving in between (each try loses only to a save
// that falls between two system calls).
constexpr int kPutBackRounds = 100;

// After a new version (`made`) was exchanged into `target`, `temp` holds
// the file it replaced. When that is the file that was read (`expected`),
// it is removed and the new version stays. Otherwise another program saved
// the file meanwhile: its version goes back into place, or, when it saves
// yet again meanwhile, its newest version stays; FileChangedError.
void KeepOnlyOverTheFileRead(const std::string& temp, const std::string& target, const FileIdentity& expected,
                             const FileIdentity& made) {
    if (RemoveReplacedVersion(temp, expected)) return;
    struct stat out {};
    ::lstat(temp.c_str(), &out);
    // `misplaced`: what stands at the path and does not belong there;
    // `displaced`: what was taken out of it, under the temporary name.
    FileIdentity misplaced = made;
    struct stat displaced = out;
    for (int round = 0; round < kPutBackRounds; ++round) {
        struct stat atPath;
        if (::lstat(target.c_str(), &atPath) != 0) {
            // The path was emptied: the version taken out goes back unless a newer one arrived.
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0 && errno == EEXIST)
                ::unlink(temp.c_str());
            break;
        }
        if (!SameFile(atPath, misplaced)) {
            // Another save replaced the misplaced file: that newer version
            // stays, and the one taken out is older than it.
            ::unlink(temp.c_str());
            break;
        }
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno == ENOENT) continue;
            break;  // it cannot be put back, and stays under the temporary name
        }
        if (::lstat(temp.c_str(), &out) != 0) break;
        if (SameFile(out, misplaced)) {
            ::unlink(temp.c_str());
            break;
        }
        // A save fell between the look and the exchange: its version came
        // out, and the one put back is older than it.
        misplaced = IdentityOfStat(displaced);
        displaced = out;
    }
    throw FileChangedError(target);
}

}  // namespace

std::string TemporaryPathBeside(const std::string& path) {
    const std::string dir = ExtractFileDir(path);
    const std::string name = ExtractFileName(path).substr(0, kNameKept);
    return (dir.empty() ? std::string() : IncludeTrailingPathDelimiter(dir)) + "." + name +
           std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + RandomSuffix() + std::string(kTemporaryEnd);
}

bool IsTemporaryFileName(const std::string& name) { return WriterOfTemporaryName(name) != 0; }

int RemoveStaleTemporaryFiles(const std::string& folder) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    std::vector<std::pair<std::string, pid_t>> found;
    {
        OpenFolder d(dir);
        if (!d.isOpen()) return 0;
        while (const dirent* e = d.next())
            if (const pid_t writer = WriterOfTemporaryName(e->d_name)) found.emplace_back(e->d_name, writer);
    }
    int removed = 0;
    for (const auto& [name, writer] : found)
        if (RemoveIfStale(IncludeTrailingPathDelimiter(dir) + name, writer)) ++removed;
    return removed;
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
        const ssize_t n =
            ::copy_file_range(in.get(), &from, fd_, nullptr, size_t(std::min<uint64_t>(length, 1u << 30)), 0);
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
        // The caller read the source at its full length: shorter now, it was
        // cut short by another program since.
        if (!ReadAllAt(in.get(), buf.data(), n, offset, source))
            throw FileChangedError(source, "another program cut the file short while it was read");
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
    mode_t mode = 0666 & ~[] {
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // Keep the owner and group where we may (fails harmlessly for others' files).
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) { /* not ours to change */
        }
    }
    if (keepAttributes_) mode = mode_t(mode_);
    if (::fchmod(fd_, mode) != 0) throw IoError("cannot set mode of", tempPath_, errno);
    if (keepAttributes_ && ::futimens(fd_, times_) != 0) throw IoError("cannot set time stamps of", tempPath_, errno);
    if (::fsync(fd_) != 0) throw IoError("cannot flush", tempPath_, errno);
    struct stat made;
    if (::fstat(fd_, &made) != 0) throw IoError("cannot read the attributes of", tempPath_, errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) throw IoError("cannot close", tempPath_, errno);
    if (const int err = StepFault(FileStep::Replacing, target_)) throw IoError("cannot replace", target_, err);
    if (expected_.known()) {
        // The new version and the file at the path change places in one
        // step, and the file that came out is then checked to be the one
        // that was read: no other program's save can fall between the check
        // and the replace.
        int err = StepFault(FileStep::Exchanging, target_);
        if (err == 0 && ::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0)
            err = errno;
        if (err == 0) {
            committed_ = true;  // the temporary name now holds the file that was replaced
            KeepOnlyOverTheFileRead(tempPath_, target_, expected_, IdentityOfStat(made));
            FlushFolder(FolderOf(target_));
            return;
        }
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
            throw IoError("cannot replace", err == ENOENT ? target_ : RefusingPath(target_, err), err);
        // A file system without the exchange: the check comes right before the rename.
        struct stat now;
        if (::lstat(target_.c_str(), &now) != 0) throw IoError("cannot replace", target_, errno);
        if (IdentityOfStat(now) != expected_) throw FileChangedError(target_);
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        throw IoError("cannot replace", RefusingPath(target_, err), err);
    }
    committed_ = true;
    FlushFolder(FolderOf(target_));
}

void AtomicReplaceFile(const std::string& target, std::span<const uint8_t> data) {
    AtomicFileWriter w(target);
    w.write(data);
    w.commit();
}

}  // namespace platform
