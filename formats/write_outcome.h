#pragma once
// The one answer of a document write: done, or why not, for which file, in
// words a user understands. Every format's writer reports through it.
//
// A writer turns what it meets into an outcome: the state of the file before
// it starts (CheckFileInPlace, CheckFileWritable), the system's error numbers
// (FailureOfErrno) and what its own steps raise (CatchWriteFailures). A bug
// (std::logic_error and its kin) is not a failure of the file: it passes on.

#include <string>
#include <utility>

namespace platform { class IoError; }

namespace formats {

enum class WriteFailure {
    None,
    ReadOnly,      // the file (or its folder) may not be written
    ReadOnlyFolder,  // the folder the file lies in may not be written
    Vanished,      // the file is no longer there
    Damaged,       // the file is not what its name says, or cannot be parsed
    Encrypted,     // the file needs a password
    TooLarge,      // the file or the new metadata exceeds a limit
    DiskFull,      // no space left for the new version
    NotSupported,  // no writer for this kind of file
    NotAFile,      // a folder (or another thing that is no file) stands in the file's place
    Changed,       // the file changed on disk after it was read
    NoMetadata,    // the document has no part that could hold its metadata
    NoBackup,      // the backup copy the program makes before a write could not be made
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

// The failure an error number of the system stands for: EACCES, EPERM, EROFS
// and ETXTBSY read-only; ENOENT and ENOTDIR vanished; ENOSPC and EDQUOT disk
// full; EFBIG too large; EISDIR no file; anything else Other.
WriteFailure FailureOfErrno(int err);

// Done when a regular file stands at `file`; Vanished when nothing does,
// NotAFile when a folder or another kind of thing does.
WriteOutcome CheckFileInPlace(const std::string& file);
// As CheckFileInPlace, and ReadOnly when the file's read-only attribute is set.
WriteOutcome CheckFileWritable(const std::string& file);

// The outcome of an I/O error while writing `file`: by its error number, or,
// when it carries none, by the state of the file afterwards (Other when that
// explains nothing).
WriteOutcome OutcomeOfIoError(const platform::IoError& error, const std::string& file);

// Runs a writer's steps (`body` returns the outcome) and turns what they
// raise into an outcome for `file`: an I/O error by OutcomeOfIoError, a
// FormatError as Damaged, running out of memory as TooLarge, any other
// std::runtime_error as Other with its text. Everything else (logic errors,
// bad casts: bugs) passes on.
template <typename Body>
WriteOutcome CatchWriteFailures(const std::string& file, Body&& body);

namespace write_outcome_detail {
WriteOutcome OutcomeOfCurrentException(const std::string& file);  // rethrows what is no write failure
}

template <typename Body>
WriteOutcome CatchWriteFailures(const std::string& file, Body&& body) {
    try {
        return body();
    } catch (...) {
        return write_outcome_detail::OutcomeOfCurrentException(file);
    }
}

}  // namespace formats
