#pragma once
// The application-data folder's own files (config.ini, keywords.dat, the
// index files): how a failed write of one of them is told, which session
// holds the folder, and the temporary files that writes ended before their
// end (the process killed) leave there.

#include <exception>
#include <string>
#include <vector>

#include "formats/write_outcome.h"

namespace app {

// The outcome of a failed write of the data file `file` (or, for a write of
// several files, of the folder itself): its cause in words a user
// understands, a read-only folder told apart from a read-only file.
formats::WriteOutcome DataFileWriteOutcome(const std::exception& error, const std::string& file);

// Throws platform::IoError when the file at `path` may not be replaced: a
// folder or another thing that is no file stands there (EISDIR), or a file
// whose read-only attribute is set (EACCES). Nothing there is fine.
void CheckDataFileReplaceable(const std::string& path);

// Holds the data folder for one session: while a session holds it, no other
// can, and a temporary file there belongs to a write of this session or to
// one that has ended. Released when the object goes (or the process ends).
class DataFolderLock {
public:
    explicit DataFolderLock(const std::string& dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    // False when another session holds the folder, or it cannot be told.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the temporary files of writes of the folder's files that ended
// before their end: files named as the platform's atomic write names the
// temporary file of one of `ownFiles`, except those in `spare`. Only for a
// folder whose lock this session holds. Returns the paths removed.
std::vector<std::string> RemoveLeftoverTemporaryFiles(const std::string& dir, const std::vector<std::string>& ownFiles,
                                                      const std::vector<std::string>& spare);

}  // namespace app
