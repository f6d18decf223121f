#pragma once
// The program's own data files (config.ini, keywords.dat, the index files):
// whether one may be replaced, and the name under which a damaged one is kept.

#include <string>
#include <string_view>

namespace platform {

// Throws platform::IoError when the file at `path` may not be replaced: a
// folder or another thing that is no file stands there (EISDIR), or a file
// whose read-only attribute is set (EACCES), which is the user's wish that it
// stay as it is. Nothing there is fine.
void CheckDataFileReplaceable(const std::string& path);

// True when `path` is a file that holds exactly `bytes`: a data file that
// would be written with the bytes it holds already is left as it is, so that
// a session that changed nothing writes nothing. False when the file is not
// there, cannot be read or holds other bytes.
bool FileHoldsBytes(const std::string& path, std::string_view bytes);

// The first of `path` + ".bad", ".bad1", ".bad2" ... that does not exist.
std::string FreeBadCopyName(const std::string& path);
// Keeps a damaged data file as a copy under FreeBadCopyName, with its times,
// before anything writes over it; returns the copy's name. Throws IoError
// when it cannot be kept (nothing may then be written over it).
std::string KeepDamagedCopy(const std::string& path);

}  // namespace platform
