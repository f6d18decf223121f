/*
 * Tests CheckRootFolder, which turns text typed as a root into an absolute folder ending in "/"
 * and reports whether it is usable. Every case goes through the same call and compares both the
 * status and the folder. Cases cover relative text, dot segments, "~", absolute paths, missing
 * folders, a file and empty text. Text holding a line break, carriage return or NUL gives
 * Unstorable with no folder.
 */
#include "app/core/root_folder.h"

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

TEST(RootFolder, TypedTextIsMadeAbsoluteAndChecked) {
    TempDir dir;
    const std::string home = dir.file("home") + "/";
    const std::string root = home + "Docs/";
    // Letters and x exist as folders so their cases give Found; inv1.pdf is a file, so the same
    // path gives NotAFolder.
    platform::ForceDirectories(root + "Letters");
    platform::ForceDirectories(home + "x");
    testing_support::WriteText(root + "inv1.pdf", "%PDF");
    using S = RootFolderStatus;
    struct Case {
        std::string text;
        S status;
        std::string folder;
    } cases[] = {
        {"Letters", S::Found, root + "Letters/"},  // relative: from the root shown
        {"./Letters/", S::Found, root + "Letters/"},
        {"..", S::Found, home},
        {"Letters/../..//x", S::Found, home + "x/"},
        {"~", S::Found, home},
        {"~/x", S::Found, home + "x/"},
        {"~/Docs/Letters", S::Found, root + "Letters/"},
        {root + "Letters", S::Found, root + "Letters/"},  // absolute, without delimiter
        {"~x", S::Missing, root + "~x/"},                 // another user's home is not looked up
        {"Missing", S::Missing, root + "Missing/"},
        {"inv1.pdf", S::NotAFolder, root + "inv1.pdf/"},
        {"", S::Empty, ""},
        {"Let\nters", S::Unstorable, ""},
        {"Docs\n[Prompts]\nSeparator=0", S::Unstorable, ""},
        {"a\rb", S::Unstorable, ""},
        {std::string("a\0b", 3), S::Unstorable, ""},
        {"/", S::Found, "/"},
        {"/..", S::Found, "/"},
    };
    for (const Case& c : cases) {
        // Relative text is resolved from root and "~" from home; for example "Letters/../..//x"
        // climbs from root to home, then into x.
        const RootFolderCheck check = CheckRootFolder(c.text, root, home);
        // Printing c.text names the case that failed.
        EXPECT_EQ(check.status, c.status) << c.text;
        EXPECT_EQ(check.folder, c.folder) << c.text;
    }
}
