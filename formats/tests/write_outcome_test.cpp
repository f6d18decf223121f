/*
 * Tests how error numbers, the state of a path, and exceptions raised by writers or readers become
 * a WriteOutcome. The same exceptions are also checked through the read path, whose answers
 * differ. Bugs must pass through CatchWriteFailures but become Other through OutcomeOfException.
 */
#include "formats/write_outcome.h"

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
using testing_support::TempDir;

// Each mapped error number with its failure; EIO and 0 stand for every number outside the list,
// which falls to Other.
TEST(WriteOutcome, ErrorNumbersNameTheirFailure) {
    const struct {
        int err;
        WriteFailure failure;
    } cases[] = {
        {EACCES, WriteFailure::ReadOnly}, {EPERM, WriteFailure::ReadOnly},   {EROFS, WriteFailure::ReadOnly},
        {ENOENT, WriteFailure::Vanished}, {ENOTDIR, WriteFailure::Vanished}, {ENOSPC, WriteFailure::DiskFull},
        {EDQUOT, WriteFailure::DiskFull}, {EFBIG, WriteFailure::TooLarge},   {EISDIR, WriteFailure::NotAFile},
        {EEXIST, WriteFailure::Exists},   {ENOTEMPTY, WriteFailure::Exists}, {ENAMETOOLONG, WriteFailure::BadName},
        {EIO, WriteFailure::Other},       {0, WriteFailure::Other},
    };
    // Streaming the number into the message names the failing case, since the loop hides which one
    // it was.
    for (const auto& c : cases) EXPECT_EQ(FailureOfErrno(c.err), c.failure) << c.err;
}

// CheckFileInPlace ignores the read-only attribute, while CheckFileWritable reports it; both give
// the path back even on failure.
TEST(WriteOutcome, TheStateOfThePathBeforeAWrite) {
    TempDir dir;
    const std::string file = dir.file("a.pdf");
    testing_support::WriteText(file, "x");
    EXPECT_TRUE(CheckFileWritable(file).ok());
    platform::SetReadOnly(file, true);
    EXPECT_TRUE(CheckFileInPlace(file).ok());
    EXPECT_EQ(CheckFileWritable(file).failure, WriteFailure::ReadOnly);
    EXPECT_EQ(CheckFileWritable(dir.file("gone.pdf")).failure, WriteFailure::Vanished);
    platform::ForceDirectories(dir.file("folder.pdf"));
    EXPECT_EQ(CheckFileWritable(dir.file("folder.pdf")).failure, WriteFailure::NotAFile);
    // a.pdf is a regular file, so stat on a path below it fails with ENOTDIR, which maps to
    // Vanished.
    EXPECT_EQ(CheckFileWritable(dir.file("a.pdf/below")).failure, WriteFailure::Vanished);  // ENOTDIR
    EXPECT_EQ(CheckFileWritable(dir.file("gone.pdf")).file, dir.file("gone.pdf"));
}

// Each cause is raised twice: inside CatchWriteFailures (whileWriting) and inside a catch block
// handed to OutcomeOfFailedRead (whileReading). For example, EACCES is ReadOnly when writing but
// Unreadable when reading. An IoError without a number on an existing file is Other when writing,
// but Damaged when reading.
TEST(WriteOutcome, WhatAWriterOrAReaderRaisesBecomesTheOutcome) {
    TempDir dir;
    const std::string file = dir.file("a.docx");
    testing_support::WriteText(file, "x");
    const struct {
        const char* name;
        std::function<void()> raise;
        WriteFailure whileWriting;
        WriteFailure whileReading;
    } cases[] = {
        {"errno", [&] { throw platform::IoError("cannot write", file, ENOSPC); }, WriteFailure::DiskFull,
         WriteFailure::Other},
        {"no errno, file there", [&] { throw platform::IoError("odd", file); }, WriteFailure::Other,
         WriteFailure::Damaged},
        {"damaged", [&] { throw FormatError("bad zip", file); }, WriteFailure::Damaged, WriteFailure::Damaged},
        {"password", [&] { throw PasswordError("encrypted package", file); }, WriteFailure::Encrypted,
         WriteFailure::Encrypted},
        {"memory", [] { throw std::bad_alloc(); }, WriteFailure::TooLarge, WriteFailure::TooLarge},
        {"system_error", [] { throw std::system_error(EROFS, std::generic_category()); }, WriteFailure::ReadOnly,
         WriteFailure::Damaged},
        {"runtime_error", [] { throw std::runtime_error("zip said no"); }, WriteFailure::Other, WriteFailure::Damaged},
        {"changed", [&] { throw platform::FileChangedError(file); }, WriteFailure::Changed, WriteFailure::Changed},
        {"gone", [&] { throw platform::IoError("cannot open", file, ENOENT); }, WriteFailure::Vanished,
         WriteFailure::Vanished},
        {"no permission", [&] { throw platform::IoError("cannot open", file, EACCES); }, WriteFailure::ReadOnly,
         WriteFailure::Unreadable},
        {"a folder", [&] { throw platform::IoError("not a regular file", file, EISDIR); }, WriteFailure::NotAFile,
         WriteFailure::NotAFile},
        {"the disk failed", [&] { throw platform::IoError("cannot read", file, EIO); }, WriteFailure::Other,
         WriteFailure::Other},
    };
    for (const auto& c : cases) {
        // The body throws before reaching Done, so the outcome comes only from the exception
        // translation.
        const WriteOutcome o = CatchWriteFailures(file, [&]() -> WriteOutcome {
            c.raise();
            return WriteOutcome::Done(file);
        });
        EXPECT_EQ(o.failure, c.whileWriting) << c.name;
        EXPECT_EQ(o.file, file) << c.name;
        EXPECT_FALSE(o.detail.empty()) << c.name;
        // Starts as None; it is only set inside the catch block, because OutcomeOfFailedRead must
        // see the exception being handled.
        WriteOutcome read;
        try {
            c.raise();
        } catch (...) {
            read = OutcomeOfFailedRead(file);
        }
        EXPECT_EQ(read.failure, c.whileReading) << c.name;
        EXPECT_EQ(read.file, file) << c.name;
    }
    // An I/O error without a number is read from the state of the file.
    const std::string gone = dir.file("gone.docx");
    // No error number, so OutcomeOfIoError stats the missing file, gets ENOENT, and reports
    // Vanished.
    EXPECT_EQ(CatchWriteFailures(gone, [&]() -> WriteOutcome { throw platform::IoError("lost", gone); }).failure,
              WriteFailure::Vanished);
    // A body that returns normally keeps its own outcome.
    EXPECT_EQ(CatchWriteFailures(file, [&] { return WriteOutcome::Done(file); }).failure, WriteFailure::None);
}

// OutcomeOfIoError looks at the error's own path: a folder path with EACCES, or EROFS on any path,
// becomes ReadOnlyFolder and names that folder (for EROFS on a file, its parent). A missing parent
// of the target is named for Vanished.
TEST(WriteOutcome, ARefusingFolderIsToldFromARefusingFile) {
    TempDir dir;
    const std::string file = dir.file("a.pdf");
    testing_support::WriteText(file, "x");
    const struct {
        const char* name;
        platform::IoError error;
        WriteFailure failure;
        std::string folder;
    } cases[] = {
        {"the folder refused", platform::IoError("cannot create a new file in", dir.path(), EACCES),
         WriteFailure::ReadOnlyFolder, dir.path()},
        {"the file refused", platform::IoError("cannot replace", file, EPERM), WriteFailure::ReadOnly, ""},
        {"a read-only file system", platform::IoError("cannot replace", file, EROFS), WriteFailure::ReadOnlyFolder,
         dir.path()},
        {"its folder is gone", platform::IoError("cannot write", dir.file("gone/a.pdf"), ENOENT),
         WriteFailure::Vanished, dir.file("gone")},
    };
    for (const auto& c : cases) {
        // The Vanished case needs a target whose parent folder does not exist, so that the folder
        // is recorded; the others use the real file.
        const std::string target = c.failure == WriteFailure::Vanished ? dir.file("gone/a.pdf") : file;
        const WriteOutcome o = OutcomeOfIoError(c.error, target);
        EXPECT_EQ(o.failure, c.failure) << c.name;
        EXPECT_EQ(o.folder, c.folder) << c.name;
        EXPECT_EQ(o.file, target) << c.name;
    }
    // FileChangedError is an IoError too, but it is recognised before its error number is looked
    // at.
    EXPECT_EQ(OutcomeOfIoError(platform::FileChangedError(file), file).failure, WriteFailure::Changed);
}

TEST(WriteOutcome, BugsAreNotTurnedIntoFailuresOfTheFile) {
    // Wraps an exception in a body that throws a copy of it and declares a WriteOutcome return, as
    // CatchWriteFailures expects.
    const auto raising = [](auto exception) { return [exception]() -> WriteOutcome { throw exception; }; };
    EXPECT_THROW(CatchWriteFailures("f", raising(std::logic_error("bug"))), std::logic_error);
    EXPECT_THROW(CatchWriteFailures("f", raising(std::out_of_range("index"))), std::out_of_range);
    EXPECT_THROW(CatchWriteFailures("f", raising(std::bad_function_call())), std::bad_function_call);
    // Where every failure must become an outcome (one document of a run), a
    // bug is one too, with its text.
    try {
        throw std::logic_error("bug");
    } catch (...) {
        // The logic_error escapes the inner translation, and the outer handler takes it as
        // std::exception with its what() text.
        const WriteOutcome o = OutcomeOfException("f");
        EXPECT_EQ(o.failure, WriteFailure::Other);
        EXPECT_EQ(o.detail, "bug");
    }
}
