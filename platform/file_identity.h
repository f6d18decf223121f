#pragma once
// What tells one version of a file from another: the file itself (device and
// inode), its size and its modification time to the nanosecond. A document is
// read under one identity and replaced only while its path still names a file
// of that identity; anything else means another program changed it meanwhile.

#include <cstdint>

namespace platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;  // -1: unknown, nothing was read
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool known() const { return size >= 0; }
    // The same file, unchanged.
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    // The same file (device and inode), whatever became of its content.
    bool sameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

}  // namespace platform
