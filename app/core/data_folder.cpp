#include "app/core/data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_ops.h"

namespace app {

formats::WriteOutcome DataFileWriteOutcome(const std::exception& error, const std::string& file) {
    const auto* io = dynamic_cast<const platform::IoError*>(&error);
    formats::WriteOutcome outcome = io ? formats::OutcomeOfIoError(*io, file)
                                       : formats::WriteOutcome::Failed(formats::WriteFailure::Other, file, error.what());
    if (outcome.failure == formats::WriteFailure::ReadOnly) {
        // Not the file's own attribute: the folder (or its whole disk) refuses.
        const bool fileReadOnly = platform::FileExists(file) && platform::IsReadOnly(file);
        const std::string folder = platform::DirectoryExists(file) ? file : platform::ExtractFileDir(file);
        if (!fileReadOnly && ((io && io->error() == EROFS) || ::access(folder.c_str(), W_OK) != 0 ||
                              platform::IsReadOnly(folder)))
            outcome.failure = formats::WriteFailure::ReadOnlyFolder;
    }
    return outcome;
}

void CheckDataFileReplaceable(const std::string& path) {
    if (!platform::PathExists(path)) return;
    if (!platform::FileExists(path)) throw platform::IoError("not a regular file", path, EISDIR);
    if (platform::IsReadOnly(path)) throw platform::IoError("the file is read-only", path, EACCES);
}

DataFolderLock::DataFolderLock(const std::string& dir) {
    const std::string path = platform::IncludeTrailingPathDelimiter(dir) + "session.lock";
    fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Whether `name` is the name the platform's atomic write gives the temporary
// file of `own`: "." + own + "." + ten letters or digits + ".tmp".
bool IsTemporaryNameOf(const std::string& name, const std::string& own) {
    const std::string head = "." + own + ".", tail = ".tmp";
    if (name.size() != head.size() + 10 + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) return false;
    return std::all_of(name.begin() + long(head.size()), name.end() - long(tail.size()),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

}  // namespace

std::vector<std::string> RemoveLeftoverTemporaryFiles(const std::string& dir, const std::vector<std::string>& ownFiles,
                                                      const std::vector<std::string>& spare) {
    std::vector<std::string> removed;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return removed;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    const std::string folder = platform::IncludeTrailingPathDelimiter(dir);
    for (const std::string& name : names) {
        if (std::find(spare.begin(), spare.end(), name) != spare.end()) continue;
        const bool leftover = std::any_of(ownFiles.begin(), ownFiles.end(),
                                          [&](const std::string& own) { return IsTemporaryNameOf(name, own); });
        if (!leftover || !platform::FileExists(folder + name)) continue;
        if (::unlink((folder + name).c_str()) == 0) removed.push_back(folder + name);
    }
    return removed;
}

}  // namespace app
