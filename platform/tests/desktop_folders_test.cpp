/*
 * Tests that the documents folder is taken from the text of an XDG user-dirs list with $HOME
 * expanded, that HomeFolder ends in a slash whether it comes from HOME or from the password
 * database, and where ProgramDataDirFor places the program's data for a build and for an
 * installation.
 */
#include "platform/desktop_folders.h"

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

using testing_support::TempDir;

TEST(DesktopFolders, DocumentsFolderOfTheUserDirsList) {
    // A home that ends in a slash: "$HOME/Documents" must become "/home/anna/Documents/", with no
    // doubled slash.
    const std::string home = "/home/anna/";
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/anna/Documents/"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/anna/Dokumente/"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers\"", "/srv/papers/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/home/anna/My \"Docs\"/"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/A\"\r\n", "/home/anna/A/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/anna/B/"},  // the last counts
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/anna/"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"relative/x\"\n", ""},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/open\n", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"", ""},
    };
    // Only a quoted value counts, and it must be an absolute path or "$HOME" followed by a slash
    // or by the closing quote; "$HOMEWORK", relative, unquoted or unclosed values and a missing
    // entry give "". Comments and other entries are skipped, leading blanks and a CR are ignored,
    // escaped quotes are unescaped, and every folder found ends in a slash.
    for (const Case& c : cases) EXPECT_EQ(platform::DocumentsFolderOfUserDirs(c.text, home), c.expected) << c.text;
}

TEST(DesktopFolders, HomeFolderEndsInADelimiter) {
    TempDir dir;
    {
        testing_support::ScopedEnv env{{"HOME", dir.path().c_str()}};
        // HOME without a trailing slash gets one added.
        EXPECT_EQ(platform::HomeFolder(), dir.path() + "/");
    }
    testing_support::ScopedEnv env{{"HOME", nullptr}};
    const std::string home = platform::HomeFolder();  // from the password database
    EXPECT_EQ(home.front(), '/');
    EXPECT_EQ(home.back(), '/');
}

// The program's own files lie beside it in a build and in share/morvel/ of
// an installation, whatever the folder it was started from.
TEST(DesktopFolders, ProgramDataDirOfABuildAndAnInstallation) {
    TempDir dir;
    const std::string build = dir.file("build") + "/";
    // A folder holding translations, as a build's output folder does, is its own data folder.
    platform::ForceDirectories(build + "translations");
    EXPECT_EQ(platform::ProgramDataDirFor(build), build);

    const std::string bin = dir.file("prefix/bin") + "/";
    platform::ForceDirectories(bin);
    EXPECT_EQ(platform::ProgramDataDirFor(bin), bin);  // nothing installed yet
    platform::ForceDirectories(dir.file("prefix/share/morvel"));
    testing_support::WriteText(dir.file("prefix/share/morvel/Example.dat"), "Category\r\n");
    // Once prefix/share/morvel holds a data file, the bin folder's data moves there, one level up
    // from bin.
    EXPECT_EQ(platform::ProgramDataDirFor(bin), dir.file("prefix/share/morvel") + "/");
}
