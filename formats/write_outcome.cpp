/*
 * Turns error numbers, the state of a path, and caught exceptions into WriteOutcome values.
 * OutcomeOfCurrentException and OutcomeOfFailedRead rethrow the active exception and sort it by
 * type, so both must run inside a catch block. OutcomeOfIoError refines an I/O error by its
 * number, its path and, when it has no number, a fresh stat of the file. OutcomeOfException wraps
 * the write translation so that even what it passes on becomes Other.
 */
#include "formats/write_outcome.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "formats/format_error.h"
#include "platform/file_ops.h"

namespace formats {

WriteFailure FailureOfErrno(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
        // ETXTBSY counts as read-only as well, though the header's enum does not list it
        // separately.
        case ETXTBSY: return WriteFailure::ReadOnly;
        case ENOENT:
        case ENOTDIR: return WriteFailure::Vanished;
        case ENOSPC:
        case EDQUOT: return WriteFailure::DiskFull;
        case EFBIG: return WriteFailure::TooLarge;
        case EISDIR: return WriteFailure::NotAFile;
        case EEXIST:
        case ENOTEMPTY: return WriteFailure::Exists;
        case ENAMETOOLONG: return WriteFailure::BadName;
        default: return WriteFailure::Other;
    }
}

WriteOutcome CheckFileInPlace(const std::string& file) {
    struct stat st;
    // stat follows links, so a link whose target is missing fails here like a missing file.
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        const WriteFailure why = FailureOfErrno(err);
        // A link that leads nowhere is a file that is no longer there.
        return WriteOutcome::Failed(why == WriteFailure::Other ? WriteFailure::Vanished : why, file);
    }
    // Directories, devices, pipes and sockets all fail S_ISREG and count as NotAFile.
    if (!S_ISREG(st.st_mode)) return WriteOutcome::Failed(WriteFailure::NotAFile, file);
    return WriteOutcome::Done(file);
}

WriteOutcome CheckFileWritable(const std::string& file) {
    WriteOutcome outcome = CheckFileInPlace(file);
    // The read-only attribute is checked only when the file is in place; otherwise the Vanished or
    // NotAFile answer stands.
    if (outcome && platform::IsReadOnly(file)) outcome.failure = WriteFailure::ReadOnly;
    return outcome;
}

WriteOutcome OutcomeOfIoError(const platform::IoError& error, const std::string& file) {
    // Checked before the error number, because a FileChangedError is also an IoError.
    if (dynamic_cast<const platform::FileChangedError*>(&error))
        return WriteOutcome::Failed(WriteFailure::Changed, file, error.what());
    const int err = error.error();
    if (err != 0) {
        WriteOutcome outcome = WriteOutcome::Failed(FailureOfErrno(err), file, error.what());
        // Tests the path carried by the error, which may be the folder that refused rather than
        // the file being written.
        const bool aFolder = platform::DirectoryExists(error.path());
        if (outcome.failure == WriteFailure::ReadOnly && (aFolder || err == EROFS)) {
            outcome.failure = WriteFailure::ReadOnlyFolder;
            // For EROFS on a file path, the folder recorded is the file's parent, e.g. "/d/a.pdf"
            // gives "/d".
            outcome.folder = aFolder ? error.path() : platform::ExtractFileDir(error.path());
        } else if (outcome.failure == WriteFailure::Vanished) {
            // The folder itself may be what is gone.
            const std::string folder = platform::ExtractFileDir(file);
            // An empty parent (a bare file name) is not reported as a missing folder.
            if (!folder.empty() && !platform::DirectoryExists(folder)) outcome.folder = folder;
        }
        return outcome;
    }
    // Without a number, the file's current state decides: if it is still a regular file nothing is
    // explained and the answer is Other; otherwise Vanished or NotAFile, carrying the error's
    // text.
    WriteOutcome now = CheckFileInPlace(file);
    if (now) return WriteOutcome::Failed(WriteFailure::Other, file, error.what());
    now.detail = error.what();
    return now;
}

WriteOutcome OutcomeOfFailedRead(const std::string& file) {
    try {
        // Rethrows the exception being handled; called outside a catch block, this would terminate
        // the program.
        throw;
    } catch (const platform::FileChangedError& e) {
        return WriteOutcome::Failed(WriteFailure::Changed, file, e.what());
    } catch (const platform::IoError& e) {
        const WriteFailure why = FailureOfErrno(e.error());
        switch (why) {
            case WriteFailure::Vanished:
            case WriteFailure::NotAFile:
            case WriteFailure::TooLarge: return WriteOutcome::Failed(why, file, e.what());
            // A refusal on a read means the file may not be read, not that it may not be written.
            case WriteFailure::ReadOnly: return WriteOutcome::Failed(WriteFailure::Unreadable, file, e.what());
            default: break;
        }
        // Numbers that explain nothing on a read (DiskFull, Exists, Other, none) fall back to
        // whether the file is still there.
        if (WriteOutcome there = CheckFileInPlace(file); !there) {
            there.detail = e.what();
            return there;
        }
        // A file that is present with an unexplained number (e.g. EIO) is Other; one with no
        // number is taken as a parser failure, so Damaged.
        return WriteOutcome::Failed(e.error() != 0 ? WriteFailure::Other : WriteFailure::Damaged, file, e.what());
    } catch (const std::bad_alloc& e) {
        return WriteOutcome::Failed(WriteFailure::TooLarge, file, e.what());
    } catch (const PasswordError& e) {
        return WriteOutcome::Failed(WriteFailure::Encrypted, file, e.what());
    } catch (const std::exception& e) {
        return WriteOutcome::Failed(WriteFailure::Damaged, file, e.what());
    } catch (...) {
        // Exceptions not derived from std::exception carry no text, so detail stays empty.
        return WriteOutcome::Failed(WriteFailure::Damaged, file);
    }
}

WriteOutcome OutcomeOfException(const std::string& file) {
    try {
        // What this rethrows (logic errors and any non-runtime exception) is caught below instead
        // of escaping.
        return write_outcome_detail::OutcomeOfCurrentException(file);
    } catch (const std::exception& e) {
        return WriteOutcome::Failed(WriteFailure::Other, file, e.what());
    } catch (...) {
        return WriteOutcome::Failed(WriteFailure::Other, file);
    }
}

namespace write_outcome_detail {

WriteOutcome OutcomeOfCurrentException(const std::string& file) {
    try {
        // Handler order matters: PasswordError before FormatError, and std::system_error before
        // std::runtime_error, which it derives from.
        throw;
    } catch (const platform::IoError& e) {
        return OutcomeOfIoError(e, file);
    } catch (const PasswordError& e) {
        return WriteOutcome::Failed(WriteFailure::Encrypted, file, e.what());
    } catch (const FormatError& e) {
        return WriteOutcome::Failed(WriteFailure::Damaged, file, e.what());
    } catch (const std::bad_alloc& e) {
        return WriteOutcome::Failed(WriteFailure::TooLarge, file, e.what());
    } catch (const std::system_error& e) {
        const bool system =
            e.code().category() == std::generic_category() || e.code().category() == std::system_category();
        return WriteOutcome::Failed(system ? FailureOfErrno(e.code().value()) : WriteFailure::Other, file, e.what());
    } catch (const std::runtime_error& e) {
        return WriteOutcome::Failed(WriteFailure::Other, file, e.what());
    }
    // Anything else (std::logic_error and its kin) is a bug and has passed on.
}

}  // namespace write_outcome_detail

}  // namespace formats
