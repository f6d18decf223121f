// The owner of an open folder closes it exactly once: when the last owner
// goes, or when a move-assignment hands it another folder; never through an
// owner it was moved away from.

#include "platform/open_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>

#include "testing/temp_dir.h"

using platform::OpenFolder;
using testing_support::TempDir;

namespace {

bool DescriptorIsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(OpenFolder, AMovedFolderIsClosedOnceByItsLastOwner) {
    TempDir dir;
    testing_support::WriteText(dir.file("a.txt"), "a");
    int folderFd = -1;
    int fileFd = -1;
    {
        OpenFolder first(dir.path());
        ASSERT_TRUE(first.isOpen());
        folderFd = first.descriptor();
        OpenFolder second(std::move(first));
        EXPECT_FALSE(first.isOpen());
        EXPECT_EQ(first.next(), nullptr);
        EXPECT_EQ(second.descriptor(), folderFd);
        { const OpenFolder last = std::move(second); }
        EXPECT_FALSE(DescriptorIsOpen(folderFd));
        // The next file opened takes the folder's number: the owners the
        // folder was moved away from must not close it when they go.
        fileFd = ::open(dir.file("a.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(fileFd, folderFd);
    }
    EXPECT_TRUE(DescriptorIsOpen(fileFd));
    ::close(fileFd);
}

TEST(OpenFolder, AssigningAnotherFolderClosesTheOneHeld) {
    TempDir dir;
    OpenFolder held(dir.path());
    OpenFolder other(dir.path());
    ASSERT_TRUE(held.isOpen() && other.isOpen());
    const int heldFd = held.descriptor();
    const int otherFd = other.descriptor();
    held = std::move(other);
    EXPECT_FALSE(DescriptorIsOpen(heldFd));
    EXPECT_EQ(held.descriptor(), otherFd);
    EXPECT_TRUE(DescriptorIsOpen(otherFd));
}

TEST(OpenFolder, AFolderThatCannotBeOpenedSaysWhyAndListsNothing) {
    TempDir dir;
    OpenFolder missing(dir.file("missing"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_EQ(missing.next(), nullptr);
    EXPECT_EQ(missing.descriptor(), -1);
}

// Which entries are folders: by the entry's type, and through a symbolic
// link by what it leads to (a dangling link is none).
TEST(OpenFolder, TellsWhichEntriesAreFolders) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(::close(::open(dir.file("file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    ASSERT_EQ(::symlink(dir.file("sub").c_str(), dir.file("to-sub").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("file").c_str(), dir.file("to-file").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    OpenFolder folder(dir.path());
    std::map<std::string, bool> folders;
    while (const dirent* e = folder.next())
        if (e->d_name[0] != '.') folders[e->d_name] = folder.isFolder(*e);
    const std::map<std::string, bool> expected{
        {"dangling", false}, {"file", false}, {"sub", true}, {"to-file", false}, {"to-sub", true}};
    EXPECT_EQ(folders, expected);
}

}  // namespace
