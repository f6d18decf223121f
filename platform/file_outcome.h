#pragma once
// The one answer of an operation on a file: done, or why not, for which
// file, in words a user understands. Document writes report through it, and
// so do moves, renames, backup copies, the pool file, the session's close and
// failed reads: app/core/write_outcome_text.h words it for each of them.
//
// What the system says becomes an outcome here: the state of a file before
// an operation (CheckFileInPlace, CheckFileWritable), the system's error
// numbers (FailureOfErrno) and its I/O errors (OutcomeOfIoError). What a
// parser raises is turned into one by formats/outcome_of_exception.h.

#include <string>
#include <utility>

namespace platform {

class IoError;

enum class FileFailure {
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

struct FileOutcome {
    FileFailure cause = FileFailure::None;
    std::string file;    // the path of the file concerned
    std::string detail;  // what the system said, when it said something
    // The folder concerned: the one that refused (ReadOnlyFolder), or the one
    // that is gone (Vanished), when it was a folder and not the file.
    std::string folder;
    // The failure came while the backup copy was made, before the document
    // itself was touched.
    bool backupCopy = false;

    bool ok() const { return cause == FileFailure::None; }
    explicit operator bool() const { return ok(); }

    static FileOutcome Done(std::string file = {}) {
        FileOutcome done;
        done.file = std::move(file);
        return done;
    }
    static FileOutcome Failed(FileFailure why, std::string file, std::string detail = {}) {
        FileOutcome failed;
        failed.cause = why;
        failed.file = std::move(file);
        failed.detail = std::move(detail);
        return failed;
    }
};

// The failure an error number of the system stands for: EACCES, EPERM, EROFS
// and ETXTBSY read-only; ENOENT and ENOTDIR vanished; ENOSPC and EDQUOT disk
// full; EFBIG too large; EISDIR no file; EEXIST and ENOTEMPTY exists;
// ENAMETOOLONG a bad name; anything else Other.
FileFailure FailureOfErrno(int err);

// Done when a regular file stands at `file`; Vanished when nothing does,
// NotAFile when a folder or another kind of thing does.
FileOutcome CheckFileInPlace(const std::string& file);
// As CheckFileInPlace, and ReadOnly when the file's read-only attribute is set.
FileOutcome CheckFileWritable(const std::string& file);

// The outcome of an I/O error while writing `file`: Changed for a file that
// another program changed (FileChangedError); otherwise by its error number,
// where a refusal of a folder (the error's path is a folder, or the file
// system is read-only) is ReadOnlyFolder; or, when it carries none, by the
// state of the file afterwards (Other when that explains nothing).
FileOutcome OutcomeOfIoError(const IoError& error, const std::string& file);

}  // namespace platform
