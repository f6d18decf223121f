#pragma once
// Test support: work done in a child process, which may end it at any
// moment (as a kill would), live within a limit of memory or run beside the
// test (as another program does), and report how it ended.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

// Runs `body` (returning an exit code) in a child process; returns its exit
// code, or minus the number of the signal that ended it. An exception out of
// `body` ends the child with 98.
template <class Body>
int RunInChild(Body&& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1000;
    if (pid == 0) {
        int code = 98;
        try {
            code = body();
        } catch (...) {}
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A child process that runs `body` (returning an exit code) beside the test
// from its construction on. Wait returns what RunInChild returns; a child
// not waited for is killed when this ends.
class ChildProcess {
public:
    template <class Body>
    explicit ChildProcess(Body&& body) : pid_(::fork()) {
        if (pid_ == 0) {
            int code = 98;
            try {
                code = body();
            } catch (...) {}
            ::_exit(code);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return pid_ > 0; }
    int Wait() {
        if (pid_ <= 0) return -1000;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {}
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t pid_;
};

// The process's address space in bytes (VmSize), 0 when unknown.
inline uint64_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Lets the address space grow by no more than `bytes` from now on: a larger
// allocation fails. For a child process: there is no going back.
inline bool LimitAddressSpaceGrowth(uint64_t bytes) {
    const uint64_t now = AddressSpaceInUse();
    if (now == 0) return false;
    struct rlimit limit = {rlim_t(now + bytes), rlim_t(now + bytes)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace testing_support
