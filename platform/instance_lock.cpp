#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/file_ops.h"

namespace platform {

namespace {

// The process id the lock file holds; 0 when it holds none.
pid_t HolderNamedIn(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    long pid = 0;
    const auto [end, error] = std::from_chars(text, text + n, pid);
    return error == std::errc() && pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

// The file holds `pid` alone, as text with a line end.
bool WriteHolder(int fd, pid_t pid) {
    const std::string text = std::to_string(pid) + "\n";
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
}

}  // namespace

InstanceLock::InstanceLock(const std::string& folder) {
    path_ = IncludeTrailingPathDelimiter(folder) + kInstanceLockName;
    try {
        ForceDirectories(folder);
    } catch (const IoError& e) {
        reason_ = e.what();
        return;
    }
    // Close-on-exec: a program Morvel starts (the file manager, a document's
    // viewer) must not keep the lock after Morvel ends.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
        reason_ = std::strerror(errno);
        return;
    }
    int locked;
    do {
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            state_ = State::HeldElsewhere;
            holder_ = HolderNamedIn(fd_);
        } else {
            reason_ = std::strerror(error);
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Whatever the file named before was a process that is gone (or this
    // one's earlier run): it is ours now.
    state_ = State::Held;
    WriteHolder(fd_, ::getpid());
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
