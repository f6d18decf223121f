#pragma once
// What a reader or a writer raises, turned into the file outcome
// (platform/file_outcome.h) a user is shown. Every format's writer runs its
// steps through CatchWriteFailures; a failed read is worded through
// OutcomeOfFailedRead.
//
// A bug (std::logic_error and its kin) is not a failure of the file: it
// passes on.

#include <string>

#include "platform/file_outcome.h"

namespace formats {

// Why `file` could not be read, from the exception being handled (call it in
// a catch block): Changed when another program changed it while it was read,
// Vanished, NotAFile or Unreadable (no permission) by the system's error,
// TooLarge when memory ran out, Damaged for anything else (a parser's error:
// damaged, or not what its name says).
platform::FileOutcome OutcomeOfFailedRead(const std::string& file);

// The outcome of the exception being handled, whatever it is (call it in a
// catch block): as CatchWriteFailures, and Other with its text for what that
// would pass on.
platform::FileOutcome OutcomeOfException(const std::string& file);

// Runs a writer's steps (`body` returns the outcome) and turns what they
// raise into an outcome for `file`: an I/O error by OutcomeOfIoError, a
// FormatError as Damaged, running out of memory as TooLarge, any other
// std::runtime_error as Other with its text. Everything else (logic errors,
// bad casts: bugs) passes on.
template <typename Body>
platform::FileOutcome CatchWriteFailures(const std::string& file, Body&& body);

namespace outcome_of_exception_detail {
platform::FileOutcome OutcomeOfCurrentException(const std::string& file);  // rethrows what is no write failure
}

template <typename Body>
platform::FileOutcome CatchWriteFailures(const std::string& file, Body&& body) {
    try {
        return body();
    } catch (...) {
        return outcome_of_exception_detail::OutcomeOfCurrentException(file);
    }
}

}  // namespace formats
