#pragma once
// The one answer of a document write: done, or why not, for which file, in
// words a user understands. Every format's writer reports through it.

#include <string>

namespace formats {

enum class WriteFailure {
    None,
    ReadOnly,      // the file (or its folder) may not be written
    Vanished,      // the file is no longer there
    Damaged,       // the file is not what its name says, or cannot be parsed
    Encrypted,     // the file needs a password
    TooLarge,      // the file or the new metadata exceeds a limit
    DiskFull,      // no space left for the new version
    NotSupported,  // no writer for this kind of file
    Other,         // any other failure of the file system
};

struct WriteOutcome {
    WriteFailure failure = WriteFailure::None;
    std::string file;    // the document's path
    std::string detail;  // what the system said, when it said something

    bool ok() const { return failure == WriteFailure::None; }
    explicit operator bool() const { return ok(); }

    static WriteOutcome Done(std::string file = {}) { return {WriteFailure::None, std::move(file), {}}; }
    static WriteOutcome Failed(WriteFailure why, std::string file, std::string detail = {}) {
        return {why, std::move(file), std::move(detail)};
    }
};

}  // namespace formats
