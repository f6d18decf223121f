#pragma once
// Test support: running a step as a user whom the permissions of files and
// folders bind. Root passes over a folder's missing write permission, so a
// test of a read-only folder that runs as root hands the files to the user
// "nobody" and runs the step in a child process of that user; for anyone
// else the step runs in the test's own process. And the one file that even
// root may not remove: an immutable one.

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr uid_t kNobody = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Makes `path` and everything below it belong to "nobody" (root only; a
// path that is not there is passed over).
inline bool HandToNobody(const std::string& path) {
    struct stat st;
    if (!RunningAsRoot() || path.empty() || ::lstat(path.c_str(), &st) != 0) return true;
    return ::nftw(
               path.c_str(),
               [](const char* p, const struct stat*, int, struct FTW*) { return ::lchown(p, kNobody, kNobody); }, 16,
               FTW_PHYS) == 0;
}

struct UnprivilegedResult {
    bool ran = false;    // false: the step could not be run as an ordinary user
    std::string output;  // what the step returned, or why it did not run
};

// Runs `step` as an ordinary user and returns what it returned. As root, the
// trees in `handOver` are given to "nobody" first and the step runs in a
// child process as that user (its text comes back through a pipe).
inline UnprivilegedResult RunUnprivileged(const std::vector<std::string>& handOver,
                                          const std::function<std::string()>& step) {
    if (!RunningAsRoot()) return {true, step()};
    for (const std::string& tree : handOver)
        if (!HandToNobody(tree)) return {false, "cannot hand " + tree + " to nobody"};
    int fds[2];
    if (::pipe(fds) != 0) return {false, "no pipe"};
    const pid_t child = ::fork();
    if (child < 0) return {false, "no child process"};
    if (child == 0) {
        ::close(fds[0]);
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            out =
                "\x01"
                "cannot become nobody";
        } else {
            try {
                out = step();
            } catch (const std::exception& e) {
                out = std::string("exception: ") + e.what();
            }
        }
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return {false, "the child process died"};
    if (out.starts_with('\x01')) return {false, out.substr(1)};
    return {true, out};
}

// Sets or clears the file's immutable attribute; false where that is not
// allowed (it takes root) or the file system has no such attribute.
inline bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace testing_support
