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
        case ETXTBSY: return WriteFailure::ReadOnly;
        case ENOENT:
        case ENOTDIR: return WriteFailure::Vanished;
        case ENOSPC:
        case EDQUOT: return WriteFailure::DiskFull;
        case EFBIG: return WriteFailure::TooLarge;
        case EISDIR: return WriteFailure::NotAFile;
        default: return WriteFailure::Other;
    }
}

WriteOutcome CheckFileInPlace(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        const WriteFailure why = FailureOfErrno(err);
        // A link that leads nowhere is a file that is no longer there.
        return WriteOutcome::Failed(why == WriteFailure::Other ? WriteFailure::Vanished : why, file);
    }
    if (!S_ISREG(st.st_mode)) return WriteOutcome::Failed(WriteFailure::NotAFile, file);
    return WriteOutcome::Done(file);
}

WriteOutcome CheckFileWritable(const std::string& file) {
    WriteOutcome outcome = CheckFileInPlace(file);
    if (outcome && platform::IsReadOnly(file)) outcome.failure = WriteFailure::ReadOnly;
    return outcome;
}

WriteOutcome OutcomeOfIoError(const platform::IoError& error, const std::string& file) {
    if (error.error() != 0) return WriteOutcome::Failed(FailureOfErrno(error.error()), file, error.what());
    WriteOutcome now = CheckFileInPlace(file);
    if (now) return WriteOutcome::Failed(WriteFailure::Other, file, error.what());
    now.detail = error.what();
    return now;
}

namespace write_outcome_detail {

WriteOutcome OutcomeOfCurrentException(const std::string& file) {
    try {
        throw;
    } catch (const platform::IoError& e) {
        return OutcomeOfIoError(e, file);
    } catch (const FormatError& e) {
        return WriteOutcome::Failed(WriteFailure::Damaged, file, e.what());
    } catch (const std::bad_alloc& e) {
        return WriteOutcome::Failed(WriteFailure::TooLarge, file, e.what());
    } catch (const std::system_error& e) {
        const bool system = e.code().category() == std::generic_category() ||
                            e.code().category() == std::system_category();
        return WriteOutcome::Failed(system ? FailureOfErrno(e.code().value()) : WriteFailure::Other, file, e.what());
    } catch (const std::runtime_error& e) {
        return WriteOutcome::Failed(WriteFailure::Other, file, e.what());
    }
    // Anything else (std::logic_error and its kin) is a bug and has passed on.
}

}  // namespace write_outcome_detail

}  // namespace formats
