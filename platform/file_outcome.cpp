/*
 * Turns file failures into FileOutcome values. FailureOfErrno sorts system error numbers into
 * FileFailure kinds, and CheckFileInPlace and CheckFileWritable look at a file as it is now.
 * OutcomeOfIoError reads a thrown IoError, using its number and path to tell a refusing folder
 * from a refusing file, and a vanished file from a vanished folder. An IoError without a number is
 * judged by checking the file again.
 */
#include "platform/file_outcome.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_ops.h"

namespace platform {

// ETXTBSY is grouped with the permission errors as ReadOnly, and ENOTEMPTY with EEXIST as Exists;
// any number not listed gives Other.
FileFailure FailureOfErrno(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return FileFailure::ReadOnly;
        case ENOENT:
        case ENOTDIR: return FileFailure::Vanished;
        case ENOSPC:
        case EDQUOT: return FileFailure::DiskFull;
        case EFBIG: return FileFailure::TooLarge;
        case EISDIR: return FileFailure::NotAFile;
        case EEXIST:
        case ENOTEMPTY: return FileFailure::Exists;
        case ENAMETOOLONG: return FileFailure::BadName;
        default: return FileFailure::Other;
    }
}

FileOutcome CheckFileInPlace(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        const FileFailure why = FailureOfErrno(err);
        // A link that leads nowhere is a file that is no longer there.
        return FileOutcome::Failed(why == FileFailure::Other ? FileFailure::Vanished : why, file);
    }
    // A folder, device or other non-regular entry is NotAFile, after links are followed by stat.
    if (!S_ISREG(st.st_mode)) return FileOutcome::Failed(FileFailure::NotAFile, file);
    return FileOutcome::Done(file);
}

FileOutcome CheckFileWritable(const std::string& file) {
    FileOutcome outcome = CheckFileInPlace(file);
    // Only a file found in place is tested for the owner's write bit, and a missing one keeps the
    // cause CheckFileInPlace gave.
    if (outcome && IsReadOnly(file)) outcome.cause = FileFailure::ReadOnly;
    return outcome;
}

FileOutcome OutcomeOfIoError(const IoError& error, const std::string& file) {
    if (dynamic_cast<const FileChangedError*>(&error))
        return FileOutcome::Failed(FileFailure::Changed, file, error.what());
    const int err = error.error();
    if (err != 0) {
        FileOutcome outcome = FileOutcome::Failed(FailureOfErrno(err), file, error.what());
        const bool aFolder = DirectoryExists(error.path());
        // Worked cases: EACCES whose path is the folder /docs gives ReadOnlyFolder with folder
        // /docs, and EROFS on /mnt/a.txt gives ReadOnlyFolder with folder /mnt.
        if (outcome.cause == FileFailure::ReadOnly && (aFolder || err == EROFS)) {
            outcome.cause = FileFailure::ReadOnlyFolder;
            outcome.folder = aFolder ? error.path() : ExtractFileDir(error.path());
        } else if (outcome.cause == FileFailure::Vanished) {
            // The folder itself may be what is gone.
            const std::string folder = ExtractFileDir(file);
            if (!folder.empty() && !DirectoryExists(folder)) outcome.folder = folder;
        }
        return outcome;
    }
    // With no error number, a file still in place leaves the cause Other with the error's text;
    // otherwise the check's own failure, such as Vanished, is kept, and the error's text becomes
    // its detail.
    FileOutcome now = CheckFileInPlace(file);
    if (now) return FileOutcome::Failed(FileFailure::Other, file, error.what());
    now.detail = error.what();
    return now;
}

}  // namespace platform
