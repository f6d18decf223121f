#pragma once
// The steps of the file services at which a test may step in, and the hook
// through which it does (set with SetFileStepHook, platform/file_ops.h). The
// general part of the file services and the helpers its other parts share
// (platform/file_ops_parts.h) both name the steps, so they stand below both.

#include <string>

namespace platform {

// For tests: the steps of the file services at which a test may step in. The
// hook runs at each step with the path concerned; a non-zero result fails the
// step with that error number, as if the system had reported it.
enum class FileStep {
    OpenedForReading,  // a file is open for reading, nothing of it read yet
    Writing,           // bytes are about to be written to a new version (the temporary file)
    Replacing,         // a new version is complete and about to replace the file
    Exchanging,        // a new version is about to change places with the file it replaces only unchanged
};
using FileStepHook = int (*)(FileStep step, const std::string& path);

}  // namespace platform
