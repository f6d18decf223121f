#pragma once
// What tells one version of a file from another: the file itself (device and
// inode), its size and its modification time to the nanosecond. A document is
// read under one identity and replaced only while its path still names a file
// of that identity; anything else means another program changed it meanwhile.
// The status change time is kept beside for whoever must also notice a file
// whose modification time was set back (the index's file cache); it is not
// part of equality, since a rename alone changes it.

#include <cstdint>

namespace platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;  // -1: unknown, nothing was read
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    bool known() const { return size >= 0; }
    // The same file, unchanged.
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
    }
    // The same file, unchanged, and not touched since in any way the file
    // system records (also not by a write that set its modification time back).
    bool untouchedSince(const FileIdentity& other) const {
        return *this == other && changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
    // The same file (device and inode), whatever became of its content.
    bool sameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

}  // namespace platform
