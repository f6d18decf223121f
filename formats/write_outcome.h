#pragma once
// The one answer of a document write: done, or why not, for which file, in
// words a user understands. Every format's writer reports through it.
//
// A writer turns what it meets into an outcome: the state of the file before
// it starts (CheckFileInPlace, CheckFileWritable), the system's error numbers
// (FailureOfErrno) and what its own steps raise (CatchWriteFailures). A bug
// (std::logic_error and its kin) is not a failure of the file: it passes on.
//
// The same causes tell why a document could not be read, renamed or moved.

#include <string>
#include <utility>

namespace platform {
class IoError;
}

namespace formats {

enum class WriteFailure {
    None,
    ReadOnly,        // the file may not be written
    ReadOnlyFolder,  // its folder takes no new file and lets none go or change its name (or the disk is read-only)
    Vanished,        // the file is no longer there
    Damaged,         // the file is not what its name says, or cannot be parsed
    Encrypted,       // the file needs a password
    TooLarge,        // the file or the new metadata exceeds a limit
    DiskFull,        // no space left for the new version
    NotSupported,    // no writer for this kind of file
    NotAFile,        // a folder (or another thing that is no file) stands in the file's place
    Changed,         // the file changed on disk after it was read
    NoMetadata,      // the document has no part that could hold its metadata
    NoBackup,        // the backup copy the program makes before a write could not be made, for no known reason
    Exists,          // a file of the new name is there already
    BadName,         // the new name is not one the file system takes
    Unreadable,      // the file may not be read
    Other,           // any other failure of the file system
};

struct WriteOutcome {
    WriteFailure failure = WriteFailure::None;
    std::string file;    // the document's path
    std::string detail;  // what the system said, when it said something
    // The folder concerned: the one that refused (ReadOnlyFolder), or the one
    // that is gone (Vanished), when it was a folder and not the file.
    std::string folder;
    // The failure came while the backup copy was made, before the document
    // itself was touched.
    bool backupCopy = false;

    bool ok() const { return failure == WriteFailure::None; }
    explicit operator bool() const { return ok(); }

    static WriteOutcome Done(std::string file = {}) {
        WriteOutcome done;
        done.file = std::move(file);
        return done;
    }
    static WriteOutcome Failed(WriteFailure why, std::string file, std::string detail = {}) {
        WriteOutcome failed;
        failed.failure = why;
        failed.file = std::move(file);
        failed.detail = std::move(detail);
        return failed;
    }
};

// The failure an error number of the system stands for: EACCES, EPERM, EROFS
// and ETXTBSY read-only; ENOENT and ENOTDIR vanished; ENOSPC and EDQUOT disk
// full; EFBIG too large; EISDIR no file; EEXIST and ENOTEMPTY exists;
// ENAMETOOLONG a bad name; anything else Other.
WriteFailure FailureOfErrno(int err);

// Done when a regular file stands at `file`; Vanished when nothing does,
// NotAFile when a folder or another kind of thing does.
WriteOutcome CheckFileInPlace(const std::string& file);
// As CheckFileInPlace, and ReadOnly when the file's read-only attribute is set.
WriteOutcome CheckFileWritable(const std::string& file);

// The outcome of an I/O error while writing `file`: Changed for a file that
// another program changed (platform::FileChangedError); otherwise by its
// error number, where a refusal of a folder (the error's path is a folder, or
// the file system is read-only) is ReadOnlyFolder; or, when it carries none,
// by the state of the file afterwards (Other when that explains nothing).
WriteOutcome OutcomeOfIoError(const platform::IoError& error, const std::string& file);

// Why `file` could not be read, from the exception being handled (call it in
// a catch block): Changed when another program changed it while it was read,
// Vanished, NotAFile or Unreadable (no permission) by the system's error,
// TooLarge when memory ran out, Damaged for anything else (a parser's error:
// damaged, or not what its name says).
WriteOutcome OutcomeOfFailedRead(const std::string& file);

// The outcome of the exception being handled, whatever it is (call it in a
// catch block): as CatchWriteFailures, and Other with its text for what that
// would pass on.
WriteOutcome OutcomeOfException(const std::string& file);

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
