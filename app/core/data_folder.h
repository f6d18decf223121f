#pragma once
// The application-data folder's own files (config.ini, keywords.dat, the
// index files).

#include <string>

namespace app {

// Throws platform::IoError when the file at `path` may not be replaced: a
// folder or another thing that is no file stands there (EISDIR), or a file
// whose read-only attribute is set (EACCES), which is the user's wish that it
// stay as it is. Nothing there is fine.
void CheckDataFileReplaceable(const std::string& path);

}  // namespace app
