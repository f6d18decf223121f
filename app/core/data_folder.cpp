/*
 * Refuses to let a data file be replaced when something other than a regular file, or a read-only
 * file, stands at its path.
 */
#include "app/core/data_folder.h"

#include <cerrno>

#include "platform/file_ops.h"

namespace app {

void CheckDataFileReplaceable(const std::string& path) {
    if (!platform::PathExists(path)) return;
    if (!platform::FileExists(path)) throw platform::IoError("not a regular file", path, EISDIR);
    if (platform::IsReadOnly(path)) throw platform::IoError("the file is read-only", path, EACCES);
}

}  // namespace app
