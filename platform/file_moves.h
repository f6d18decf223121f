#pragma once
// Copies that keep time stamps, moves (also across file systems) and renames
// that never replace a file. Failures throw IoError (platform/file_ops.h).

#include <string>

#include "platform/file_ops.h"

namespace platform {

// Copies with overwrite, keeping the source's mode and time stamps; the copy
// appears complete or not at all.
void CopyFileKeepTimes(const std::string& from, const std::string& to);

// Renames; across file systems copies (keeping time stamps) and deletes. A
// move either happens or leaves both places as they were: across file
// systems a source that cannot be removed is checked for first, and should
// its removal fail all the same, the copy at the target is taken back (and a
// file it replaced put back where the file system allows).
void MoveFile(const std::string& from, const std::string& to);
// Renames a file or folder, refusing (IoError, EEXIST) when `to` exists;
// a change of case only is allowed on file systems that ignore case.
void RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace platform
