#include "platform/data_files.h"

#include <cerrno>

#include "platform/file_ops.h"

namespace platform {

void CheckDataFileReplaceable(const std::string& path) {
    if (!PathExists(path)) return;
    if (!FileExists(path)) throw IoError("not a regular file", path, EISDIR);
    if (IsReadOnly(path)) throw IoError("the file is read-only", path, EACCES);
}

std::string FreeBadCopyName(const std::string& path) {
    std::string name = path + ".bad";
    for (int n = 1; PathExists(name); ++n) name = path + ".bad" + std::to_string(n);
    return name;
}

}  // namespace platform
