#pragma once
// The helpers the file services' source files share: the descriptor owner,
// whole reads at an offset, the identity of a stat, which path refused a
// change, the test hook's faults, random name parts and the names of the
// temporary files of interrupted writes. file_ops.cpp defines the general
// ones, safe_replace.cpp those of the temporary files. Nothing outside the
// file services includes this file.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_identity.h"
#include "platform/file_steps.h"

namespace platform::file_detail {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

inline FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modifiedSeconds = int64_t(st.st_mtim.tv_sec);
    id.modifiedNanoseconds = int64_t(st.st_mtim.tv_nsec);
    id.changedSeconds = int64_t(st.st_ctim.tv_sec);
    id.changedNanoseconds = int64_t(st.st_ctim.tv_nsec);
    return id;
}

// The error number a test makes the step fail with; 0 for none.
int StepFault(FileStep step, const std::string& path);

// The folder that holds `path` ("." for a bare name).
std::string FolderOf(const std::string& path);
bool MayChangeFolder(const std::string& dir);
// What refused a change of the entry `path` (its removal, or a rename onto or
// away from it) with `err`: its folder when this process may not change the
// folder (permissions, a read-only file system), else the file itself (an
// immutable file, for instance).
std::string RefusingPath(const std::string& path, int err);
// The same for a rename from `from` to `to`.
std::string RefusingPath(const std::string& from, const std::string& to, int err);

// Reads n bytes at `offset`; false when the file ends first.
bool ReadAllAt(int fd, uint8_t* p, size_t n, uint64_t offset, const std::string& path);

std::string RandomSuffix();

// The process id in a temporary name; 0 when the name is none.
pid_t WriterOfTemporaryName(std::string_view name);
// Removes the temporary file `path` when its writer is gone: its process is
// not running and nobody holds its lock (a writer on another machine holds
// it through the file system). A file system without locks keeps it.
bool RemoveIfStale(const std::string& path, pid_t writer);

}  // namespace platform::file_detail
