/*
 * Identifies a regular file by its device, inode, size, and modification and change times in
 * nanoseconds; a failed stat or a non-regular file gives none.
 */
#include "app/core/catalog_file_cache.h"

#include <sys/stat.h>

namespace app {

std::optional<FileIdentity> FileIdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

}  // namespace app
