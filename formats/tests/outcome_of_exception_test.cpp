// What a reader or a writer raises becomes the outcome of the file; a bug
// passes on.

#include "formats/outcome_of_exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "formats/format_error.h"
#include "platform/file_ops.h"
#include "testing/temp_dir.h"

using namespace formats;
using platform::FileFailure;
using platform::FileOutcome;
using testing_support::TempDir;

// The twelve raisers go through both mappings. CatchWriteFailures runs a writer and turns what it
// raises into an outcome. OutcomeOfFailedRead does the same for the exception being handled. The
// file is written first because an IoError without an errno is judged by the state of the file.
TEST(FileOutcome, WhatAWriterOrAReaderRaisesBecomesTheOutcome) {
    TempDir dir;
    const std::string file = dir.file("a.docx");
    testing_support::WriteText(file, "x");
    // Each row gives the exception and the cause expected on each side. For example, EACCES is
    // ReadOnly while writing but Unreadable while reading, and a plain runtime_error is Other for
    // a writer but Damaged for a reader.
    const struct {
        const char* name;
        std::function<void()> raise;
        FileFailure whileWriting;
        FileFailure whileReading;
    } cases[] = {
        {"errno", [&] { throw platform::IoError("cannot write", file, ENOSPC); }, FileFailure::DiskFull,
         FileFailure::Other},
        {"no errno, file there", [&] { throw platform::IoError("odd", file); }, FileFailure::Other,
         FileFailure::Damaged},
        {"damaged", [&] { throw FormatError("bad zip", file); }, FileFailure::Damaged, FileFailure::Damaged},
        {"password", [&] { throw PasswordError("encrypted package", file); }, FileFailure::Encrypted,
         FileFailure::Encrypted},
        {"memory", [] { throw std::bad_alloc(); }, FileFailure::TooLarge, FileFailure::TooLarge},
        {"system_error", [] { throw std::system_error(EROFS, std::generic_category()); }, FileFailure::ReadOnly,
         FileFailure::Damaged},
        {"runtime_error", [] { throw std::runtime_error("zip said no"); }, FileFailure::Other, FileFailure::Damaged},
        {"changed", [&] { throw platform::FileChangedError(file); }, FileFailure::Changed, FileFailure::Changed},
        {"gone", [&] { throw platform::IoError("cannot open", file, ENOENT); }, FileFailure::Vanished,
         FileFailure::Vanished},
        {"no permission", [&] { throw platform::IoError("cannot open", file, EACCES); }, FileFailure::ReadOnly,
         FileFailure::Unreadable},
        {"a folder", [&] { throw platform::IoError("not a regular file", file, EISDIR); }, FileFailure::NotAFile,
         FileFailure::NotAFile},
        {"the disk failed", [&] { throw platform::IoError("cannot read", file, EIO); }, FileFailure::Other,
         FileFailure::Other},
    };
    for (const auto& c : cases) {
        // The writer raises before it could return Done, so the cause comes from the exception
        // alone. The outcome must still name the file and carry a non-empty detail.
        const FileOutcome o = CatchWriteFailures(file, [&]() -> FileOutcome {
            c.raise();
            return FileOutcome::Done(file);
        });
        EXPECT_EQ(o.cause, c.whileWriting) << c.name;
        EXPECT_EQ(o.file, file) << c.name;
        EXPECT_FALSE(o.detail.empty()) << c.name;
        FileOutcome read;
        // The exception is raised again so that OutcomeOfFailedRead runs inside a handler, where
        // the raised exception is still being handled.
        try {
            c.raise();
        } catch (...) {
            read = OutcomeOfFailedRead(file);
        }
        EXPECT_EQ(read.cause, c.whileReading) << c.name;
        EXPECT_EQ(read.file, file) << c.name;
    }
    // An I/O error without a number is read from the state of the file.
    const std::string gone = dir.file("gone.docx");
    // gone.docx is named but never written, so the same IoError without a number that gave Other
    // for the existing file gives Vanished here.
    EXPECT_EQ(CatchWriteFailures(gone, [&]() -> FileOutcome { throw platform::IoError("lost", gone); }).cause,
              FileFailure::Vanished);
    // A writer that returns Done gives the cause None.
    EXPECT_EQ(CatchWriteFailures(file, [&] { return FileOutcome::Done(file); }).cause, FileFailure::None);
}

// logic_error, out_of_range and bad_function_call mark a bug, so CatchWriteFailures lets them
// leave unchanged instead of turning them into an outcome.
TEST(FileOutcome, BugsAreNotTurnedIntoFailuresOfTheFile) {
    // raising wraps an exception value in a writer that throws its captured copy, so each
    // EXPECT_THROW sees the exact type.
    const auto raising = [](auto exception) { return [exception]() -> FileOutcome { throw exception; }; };
    EXPECT_THROW(CatchWriteFailures("f", raising(std::logic_error("bug"))), std::logic_error);
    EXPECT_THROW(CatchWriteFailures("f", raising(std::out_of_range("index"))), std::out_of_range);
    EXPECT_THROW(CatchWriteFailures("f", raising(std::bad_function_call())), std::bad_function_call);
    // Where every failure must become an outcome (one document of a run), a
    // bug is one too, with its text.
    try {
        throw std::logic_error("bug");
    } catch (...) {
        // OutcomeOfException, called inside the handler, maps even a logic_error to Other and
        // keeps its what() text as the detail.
        const FileOutcome o = OutcomeOfException("f");
        EXPECT_EQ(o.cause, FileFailure::Other);
        EXPECT_EQ(o.detail, "bug");
    }
}
