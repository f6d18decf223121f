/*
 * Turns the exception being handled into the FileOutcome shown for a file, so each function here
 * must run inside a catch block, where its bare throw rethrows that exception to sort it by type.
 * OutcomeOfFailedRead words a failed read; OutcomeOfCurrentException words a failed write and lets
 * anything it does not list pass on; OutcomeOfException wraps the latter and catches whatever it
 * passes on as Other.
 */
#include "formats/outcome_of_exception.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "formats/format_error.h"
#include "platform/file_ops.h"

namespace formats {

using platform::FailureOfErrno;
using platform::FileFailure;
using platform::FileOutcome;

FileOutcome OutcomeOfFailedRead(const std::string& file) {
    try {
        throw;
    } catch (const platform::FileChangedError& e) {
        return FileOutcome::Failed(FileFailure::Changed, file, e.what());
    } catch (const platform::IoError& e) {
        const FileFailure why = FailureOfErrno(e.error());
        switch (why) {
            case FileFailure::Vanished:
            case FileFailure::NotAFile:
            case FileFailure::TooLarge: return FileOutcome::Failed(why, file, e.what());
            // A read refused for lack of permission is shown as Unreadable.
            case FileFailure::ReadOnly: return FileOutcome::Failed(FileFailure::Unreadable, file, e.what());
            default: break;
        }
        // For any other errno the file itself is looked at again; if that finds it gone or
        // otherwise unusable, its outcome wins, carrying the exception's text as detail.
        if (FileOutcome there = platform::CheckFileInPlace(file); !there) {
            there.detail = e.what();
            return there;
        }
        // An IoError with error 0 carries no system error, so the bytes themselves are taken as
        // damaged.
        return FileOutcome::Failed(e.error() != 0 ? FileFailure::Other : FileFailure::Damaged, file, e.what());
    } catch (const std::bad_alloc& e) {
        return FileOutcome::Failed(FileFailure::TooLarge, file, e.what());
    } catch (const PasswordError& e) {
        return FileOutcome::Failed(FileFailure::Encrypted, file, e.what());
    } catch (const std::exception& e) {
        return FileOutcome::Failed(FileFailure::Damaged, file, e.what());
    } catch (...) {
        return FileOutcome::Failed(FileFailure::Damaged, file);
    }
}

FileOutcome OutcomeOfException(const std::string& file) {
    try {
        // What this rethrows (std::logic_error and its kin) lands in the handlers below as Other
        // instead of escaping.
        return outcome_of_exception_detail::OutcomeOfCurrentException(file);
    } catch (const std::exception& e) {
        return FileOutcome::Failed(FileFailure::Other, file, e.what());
    } catch (...) {
        return FileOutcome::Failed(FileFailure::Other, file);
    }
}

namespace outcome_of_exception_detail {

FileOutcome OutcomeOfCurrentException(const std::string& file) {
    try {
        throw;
    } catch (const platform::IoError& e) {
        return platform::OutcomeOfIoError(e, file);
    } catch (const PasswordError& e) {
        return FileOutcome::Failed(FileFailure::Encrypted, file, e.what());
    } catch (const FormatError& e) {
        return FileOutcome::Failed(FileFailure::Damaged, file, e.what());
    } catch (const std::bad_alloc& e) {
        return FileOutcome::Failed(FileFailure::TooLarge, file, e.what());
    } catch (const std::system_error& e) {
        // Only the generic and system categories hold errno values that FailureOfErrno can read; a
        // code of another category is just Other.
        const bool system =
            e.code().category() == std::generic_category() || e.code().category() == std::system_category();
        return FileOutcome::Failed(system ? FailureOfErrno(e.code().value()) : FileFailure::Other, file, e.what());
    } catch (const std::runtime_error& e) {
        return FileOutcome::Failed(FileFailure::Other, file, e.what());
    }
    // Anything else (std::logic_error and its kin) is a bug and has passed on.
}

}  // namespace outcome_of_exception_detail

}  // namespace formats
