/*
 * Guards the replacement of the program's data files: whether a path may be written over, whether
 * a file already holds given bytes, and keeping a damaged file as a copy under the first unused
 * .bad name.
 */
#include "platform/data_files.h"

#include <cerrno>
#include <cstring>

#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"

namespace platform {

void CheckDataFileReplaceable(const std::string& path) {
    if (!PathExists(path)) return;
    if (!FileExists(path)) throw IoError("not a regular file", path, EISDIR);
    if (IsReadOnly(path)) throw IoError("the file is read-only", path, EACCES);
}

bool FileHoldsBytes(const std::string& path, std::string_view bytes) {
    try {
        // A larger file is refused by the read, a missing one or one that is no file too.
        const std::vector<uint8_t> held = ReadWholeFile(path, bytes.size());
        // The memcmp is skipped for empty bytes, where held.data() may be null.
        return held.size() == bytes.size() &&
               (bytes.empty() || std::memcmp(held.data(), bytes.data(), bytes.size()) == 0);
    } catch (const std::exception&) {
        return false;
    }
}

std::string FreeBadCopyName(const std::string& path) {
    std::string name = path + ".bad";
    // With a.ini.bad and a.ini.bad1 already present for a.ini, the loop returns a.ini.bad2.
    for (int n = 1; PathExists(name); ++n) name = path + ".bad" + std::to_string(n);
    return name;
}

std::string KeepDamagedCopy(const std::string& path) {
    const std::string copy = FreeBadCopyName(path);
    CopyFileKeepTimes(path, copy);
    return copy;
}

}  // namespace platform
