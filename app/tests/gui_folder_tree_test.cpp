// The folder tree as another program changes the folders: made, renamed and
// removed outside Morvel, they show in the tree by themselves, and F5 reads
// them again at once; hidden folders (".cache", ".config") are not shown
// unless a folder at or below them is asked for. Driven with the mouse and
// the keyboard on the real window.

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include "app/gui/organize_tab.h"
#include "app/tests/gui_window_fixture.h"

using namespace app;
using app::testing::Pump;
using app::testing::WaitFor;
using app::testing::WindowFixture;

namespace {

std::vector<std::string> Labels(const QTreeWidgetItem* node) {
    std::vector<std::string> out;
    if (!node) return {"<no such folder in the tree>"};
    for (int i = 0; i < node->childCount(); ++i) out.push_back(node->child(i)->text(0).toStdString());
    return out;
}

using FolderNames = std::vector<std::string>;

// A window over a root with the folders a, a/deeper, b and the hidden
// .cache and .config, as a home folder has them.
struct Folders : WindowFixture {
    Folders() {
        for (const char* rel : {"a/deeper", "b", ".cache/fonts", ".config/morvel"})
            platform::ForceDirectories(root + rel);
        Settings();
        Open();
    }
    QTreeWidgetItem* Top() { return Tree().topLevelItem(0); }
    QTreeWidgetItem* Node(const std::string& label, QTreeWidgetItem* in = nullptr) {
        QTreeWidgetItem* parent = in ? in : Top();
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0).toStdString() == label) return parent->child(i);
        return nullptr;
    }
    void Click(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        Tree().scrollToItem(item);
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualItemRect(item).center());
    }
    // What another program does: a shell command in the root.
    void Outside(const std::string& command) {
        ASSERT_EQ(testing_support::RunCommand("cd " + testing_support::ShellQuote(root) + " && " + command).exitCode, 0)
            << command;
    }
    bool Shows(const FolderNames& top, const FolderNames& inA) {
        return WaitFor([&] { return Labels(Top()) == top && Labels(Node("a")) == inA; }, 10000);
    }
};

}  // namespace

TEST(FolderTree, FoldersMadeRenamedAndRemovedOutsideShowByThemselves) {
    Folders f;
    EXPECT_EQ(Labels(f.Top()), (FolderNames{"a", "b"}));  // no hidden folders
    // Open "a" with the keyboard.
    f.Click(f.Node("a"));
    QTest::keyClick(&f.Tree(), Qt::Key_Right);
    ASSERT_TRUE(f.Node("a")->isExpanded());
    EXPECT_EQ(Labels(f.Node("a")), FolderNames{"deeper"});

    f.Outside("mkdir c a/new .hidden-new");
    EXPECT_TRUE(f.Shows({"a", "b", "c"}, {"deeper", "new"})) << "the tree did not follow mkdir";
    f.Outside("mv b b2 && mv a/new a/renamed");
    EXPECT_TRUE(f.Shows({"a", "b2", "c"}, {"deeper", "renamed"})) << "the tree did not follow mv";
    f.Outside("rmdir a/deeper");
    EXPECT_TRUE(f.Shows({"a", "b2", "c"}, {"renamed"})) << "the tree did not follow rmdir";
    EXPECT_TRUE(f.Node("a")->isExpanded());  // what was open stays open

    // A folder made inside a folder without subfolders gives it its arrow.
    f.Outside("mkdir c/inner");
    ASSERT_TRUE(
        WaitFor([&] { return f.Node("c") && f.Node("c")->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator; }));
    f.Click(f.Node("c"));
    QTest::keyClick(&f.Tree(), Qt::Key_Right);
    EXPECT_EQ(Labels(f.Node("c")), FolderNames{"inner"});

    // The folder shown is removed: the tree and the list go to its parent.
    f.Click(f.Node("inner", f.Node("c")));
    ASSERT_EQ(f.List().currentFolder(), f.root + "c/inner/");
    f.Outside("rmdir c/inner");
    ASSERT_TRUE(WaitFor([&] { return f.Tree().currentFolder() == f.root + "c/"; }));
    EXPECT_EQ(f.List().currentFolder(), f.root + "c/");
    EXPECT_TRUE(f.prompter.messages.empty());
}

// F5 (which also opens the folder in the file manager) reads the folders
// again at once, without waiting for the watch; so does collapsing and
// opening a folder again.
TEST(FolderTree, F5AndOpeningAgainReadTheFoldersAtOnce) {
    Folders f;
    f.Click(f.Node("a"));
    QTest::keyClick(&f.Tree(), Qt::Key_Right);
    // No event is handled between the change and the key: only F5 can tell.
    f.Outside("mkdir z a/late && rmdir a/deeper");
    QTest::keyClick(&f.Tree(), Qt::Key_F5);
    EXPECT_EQ(Labels(f.Top()), (FolderNames{"a", "b", "z"}));
    EXPECT_EQ(Labels(f.Node("a")), FolderNames{"late"});
    EXPECT_EQ(f.opener.opened, std::vector<std::string>{f.root + "a/"});

    f.Outside("mkdir a/later");
    QTest::keyClick(&f.Tree(), Qt::Key_Left);   // collapse
    QTest::keyClick(&f.Tree(), Qt::Key_Right);  // open again
    EXPECT_EQ(Labels(f.Node("a")), (FolderNames{"late", "later"}));
}

// A hidden folder is not listed, but a folder below it that is asked for
// (a search result there, say) shows, with the hidden folder on its way; it
// stays while it is there.
TEST(FolderTree, AHiddenFolderShowsOnlyWhenAFolderInItIsAskedFor) {
    Folders f;
    EXPECT_EQ(Labels(f.Top()), (FolderNames{"a", "b"}));
    ASSERT_TRUE(f.Tab().showFolder(f.root + ".config/morvel/"));
    EXPECT_EQ(f.Tree().currentFolder(), f.root + ".config/morvel/");
    EXPECT_EQ(Labels(f.Top()), (FolderNames{".config", "a", "b"}));
    QTest::keyClick(&f.Tree(), Qt::Key_F5);
    EXPECT_EQ(Labels(f.Top()), (FolderNames{".config", "a", "b"}));
    f.Outside("rm -r .config");
    ASSERT_TRUE(WaitFor([&] { return Labels(f.Top()) == FolderNames{"a", "b"}; }));
    EXPECT_EQ(f.Tree().currentFolder(), f.root);
}
