// Reading files: whole, in pieces, searched, and memory-mapped with a guard
// against files cut short (platform/file_reading.h).

#include "platform/file_reading.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/file_ops_parts.h"

namespace platform {

using namespace file_detail;

namespace {

// The file open as `fd` still is what `identity` says.
void CheckDescriptorUnchanged(int fd, const FileIdentity& identity, const std::string& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0) throw IoError("cannot read", path, errno);
    if (IdentityOfStat(st) != identity)
        throw FileChangedError(path, "another program changed the file while it was read");
}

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

std::vector<uint8_t> ReadFileRange(const std::string& path, uint64_t offset, uint64_t length, FileIdentity* identity) {
    return ReadPart(
        path, length, [&](uint64_t) { return offset; }, identity);
}

std::vector<uint8_t> ReadFileTail(const std::string& path, uint64_t length, FileIdentity* identity) {
    return ReadPart(
        path, length, [&](uint64_t size) { return size - length; }, identity);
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
            const long zeros =
                ::syscall(SYS_mmap, begin, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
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

}  // namespace platform
