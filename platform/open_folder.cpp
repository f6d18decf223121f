#include "platform/open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace platform {

OpenFolder::OpenFolder(const std::string& path) : dir_(::opendir(path.c_str())) {
    if (!dir_) error_ = errno;
}

OpenFolder::~OpenFolder() { close(); }

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
        : dir_(std::exchange(other.dir_, nullptr)), error_(std::exchange(other.error_, 0)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        close();
        dir_ = std::exchange(other.dir_, nullptr);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

const dirent* OpenFolder::next() { return dir_ ? ::readdir(dir_) : nullptr; }

int OpenFolder::descriptor() const { return dir_ ? ::dirfd(dir_) : -1; }

bool OpenFolder::isFolder(const dirent& entry) const {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st;
    return ::fstatat(descriptor(), entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

void OpenFolder::close() {
    // Closing leaves errno as it was: an error number read after the folder
    // went (while an exception unwinds, say) is the one of the step that failed.
    if (dir_) {
        const int saved = errno;
        ::closedir(std::exchange(dir_, nullptr));
        errno = saved;
    }
}

}  // namespace platform
