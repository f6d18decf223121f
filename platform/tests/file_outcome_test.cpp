// What the system says about a file becomes its outcome: error numbers,
// the state of the path, and I/O errors, where a refusing folder is told from
// a refusing file.

#include "platform/file_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "testing/temp_dir.h"

using namespace platform;
using testing_support::TempDir;

// Each error number maps to one failure kind: EACCES, EPERM and EROFS all read as ReadOnly, ENOENT
// and ENOTDIR both as Vanished, ENOTEMPTY joins EEXIST as Exists, and EIO and even 0 land on
// Other.
TEST(FileOutcome, ErrorNumbersNameTheirFailure) {
    const struct {
        int err;
        FileFailure failure;
    } cases[] = {
        {EACCES, FileFailure::ReadOnly}, {EPERM, FileFailure::ReadOnly},   {EROFS, FileFailure::ReadOnly},
        {ENOENT, FileFailure::Vanished}, {ENOTDIR, FileFailure::Vanished}, {ENOSPC, FileFailure::DiskFull},
        {EDQUOT, FileFailure::DiskFull}, {EFBIG, FileFailure::TooLarge},   {EISDIR, FileFailure::NotAFile},
        {EEXIST, FileFailure::Exists},   {ENOTEMPTY, FileFailure::Exists}, {ENAMETOOLONG, FileFailure::BadName},
        {EIO, FileFailure::Other},       {0, FileFailure::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureOfErrno(c.err), c.failure) << c.err;
}

// CheckFileInPlace passes for a read-only file that still exists, while CheckFileWritable reports
// ReadOnly for the same file; the outcome also carries the path it was asked about.
TEST(FileOutcome, TheStateOfThePathBeforeAWrite) {
    TempDir dir;
    const std::string file = dir.file("a.pdf");
    testing_support::WriteText(file, "x");
    EXPECT_TRUE(CheckFileWritable(file).ok());
    SetReadOnly(file, true);
    EXPECT_TRUE(CheckFileInPlace(file).ok());
    EXPECT_EQ(CheckFileWritable(file).cause, FileFailure::ReadOnly);
    EXPECT_EQ(CheckFileWritable(dir.file("gone.pdf")).cause, FileFailure::Vanished);
    ForceDirectories(dir.file("folder.pdf"));
    EXPECT_EQ(CheckFileWritable(dir.file("folder.pdf")).cause, FileFailure::NotAFile);
    // A path below a regular file fails with ENOTDIR, which is read as Vanished, not as NotAFile.
    EXPECT_EQ(CheckFileWritable(dir.file("a.pdf/below")).cause, FileFailure::Vanished);  // ENOTDIR
    EXPECT_EQ(CheckFileWritable(dir.file("gone.pdf")).file, dir.file("gone.pdf"));
}

// The folder field is filled only when a folder is blamed: EACCES on creating in dir.path() names
// that folder, EROFS on a.pdf names the folder holding it, ENOENT names the missing "gone", and
// EPERM on the file leaves it empty.
TEST(FileOutcome, ARefusingFolderIsToldFromARefusingFile) {
    TempDir dir;
    const std::string file = dir.file("a.pdf");
    testing_support::WriteText(file, "x");
    const struct {
        const char* name;
        IoError error;
        FileFailure failure;
        std::string folder;
    } cases[] = {
        {"the folder refused", IoError("cannot create a new file in", dir.path(), EACCES), FileFailure::ReadOnlyFolder,
         dir.path()},
        {"the file refused", IoError("cannot replace", file, EPERM), FileFailure::ReadOnly, ""},
        {"a read-only file system", IoError("cannot replace", file, EROFS), FileFailure::ReadOnlyFolder, dir.path()},
        {"its folder is gone", IoError("cannot write", dir.file("gone/a.pdf"), ENOENT), FileFailure::Vanished,
         dir.file("gone")},
    };
    for (const auto& c : cases) {
        // The Vanished case is checked against the file below "gone", so that o.file can be
        // compared with the path passed in.
        const std::string target = c.failure == FileFailure::Vanished ? dir.file("gone/a.pdf") : file;
        const FileOutcome o = OutcomeOfIoError(c.error, target);
        EXPECT_EQ(o.cause, c.failure) << c.name;
        EXPECT_EQ(o.folder, c.folder) << c.name;
        EXPECT_EQ(o.file, target) << c.name;
    }
    // A FileChangedError, unlike the errno-based IoError cases above, becomes Changed.
    EXPECT_EQ(OutcomeOfIoError(FileChangedError(file), file).cause, FileFailure::Changed);
}
