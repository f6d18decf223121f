// The main window with its tabs working together, one behaviour a test: the
// tag list follows the document list, tags added there reach the documents,
// the list and the index, the Find tab finds them and leads back to the
// document, and a rebuild locks the tag commands and empties the results.

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QTableView>
#include <filesystem>

#include "app/gui/find_tab.h"
#include "app/gui/pool_drag.h"
#include "app/gui/pool_tree.h"
#include "app/gui/result_model.h"
#include "app/gui/selected_tags_list.h"
#include "app/tests/gui_window_fixture.h"
#include "platform/file_moves.h"

using namespace app;
using app::testing::RebuildGate;
using app::testing::WaitFor;
using app::testing::WindowFixture;

namespace {

QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << s;
    return out;
}

// A window over a root holding a/one.mp3, a/two.mp3, a/three.mp3 and
// b/four.mp3 (each tagged old;tags), indexed.
struct Wired : WindowFixture {
    Wired() {
        Settings();
        for (const char* rel : {"a/one.mp3", "a/two.mp3", "a/three.mp3", "b/four.mp3"}) PutMp3(rel);
        Open();
        window->rebuildIndex(false);
        EXPECT_TRUE(WaitIdle());
    }
    SelectedTagsList& Tags() { return *Tab().selectedTagsList(); }
    FindTab& Find() { return *window->findTab(); }
    QTableView& Results() { return *Find().findChild<QTableView*>("resultView"); }
    std::string TagsColumn(const char* name) {
        QTreeWidgetItem* item = List().itemOfPath(List().currentFolder() + name);
        return item ? item->text(1).toStdString() : "<not listed>";
    }
    void Search(const QString& text) {
        window->tabs()->setCurrentWidget(&Find());
        Find().findChild<QLineEdit*>("searchEdit")->setText(text);
        Find().search();
    }
    std::vector<std::string> ResultPaths() {
        std::vector<std::string> out;
        for (int i = 0; i < Find().resultModel()->rowCount(); ++i) out.push_back(Find().resultModel()->rowAt(i)->Path);
        return out;
    }
    // Ins on the tag list with `tag` typed: the selected documents are tagged.
    void AddTag(const char* tag) {
        prompter.inputs = {tag};
        Tags().setFocus();
        Tags().addTagsAction()->trigger();
        ASSERT_TRUE(WaitIdle());
    }
    // Puts the grid's cursor on a result and runs "Navigate to organizer".
    void NavigateFrom(const std::string& path) {
        for (int i = 0; i < Find().resultModel()->rowCount(); ++i)
            if (Find().resultModel()->rowAt(i)->Path == path)
                Results().setCurrentIndex(Find().resultModel()->index(i, 0));
        // Ctrl+O on the grid, the way a user asks.
        Results().setFocus();
        QTest::keyClick(&Results(), Qt::Key_O, Qt::ControlModifier);
    }
};

}  // namespace

// The tag list shows what the selected documents share, and a new selection
// its own tags.
TEST(WindowWiring, TheTagListShowsWhatTheSelectedDocumentsShare) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    ASSERT_TRUE(f.Tab().isAncestorOf(&f.Tags()));
    f.Select({"one.mp3", "two.mp3"});
    EXPECT_EQ(f.Tags().tags(), L({"old", "tags"}));
    f.AddTag("zeta");

    // A new selection shows its own tags.
    f.Select({"three.mp3"});
    EXPECT_EQ(f.Tags().tags(), L({"old", "tags"}));
}

// Ins on the tag list asks for tags and writes them into both documents:
// the tag list, the document list and the index show them.
TEST(WindowWiring, InsOnTheTagListAddsTagsToTheDocumentsTheListsAndTheIndex) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Select({"one.mp3", "two.mp3"});
    f.AddTag("zeta");
    EXPECT_EQ(f.prompter.questions, std::vector<std::string>{"Add a tag to selected files"});
    EXPECT_TRUE(f.prompter.messages.empty());
    EXPECT_EQ(f.Tags().tags(), L({"old", "tags", "zeta"}));
    EXPECT_EQ(f.TagsColumn("one.mp3"), "old;tags;zeta");
    EXPECT_EQ(f.TagsColumn("two.mp3"), "old;tags;zeta");
    EXPECT_EQ(f.TagsColumn("three.mp3"), "old;tags");
    EXPECT_EQ(f.List().selectedPaths(), (std::vector<std::string>{f.root + "a/one.mp3", f.root + "a/two.mp3"}));
    const std::string zetaDocs = f.window->session().catalog().JoinedMatches("zeta", true);
    EXPECT_NE(zetaDocs.find(f.root + "a/one.mp3"), std::string::npos) << zetaDocs;
    EXPECT_NE(zetaDocs.find(f.root + "a/two.mp3"), std::string::npos) << zetaDocs;
    EXPECT_EQ(zetaDocs.find("three.mp3"), std::string::npos) << zetaDocs;
}

TEST(WindowWiring, TheFindTabFindsATagAddedInTheTagList) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Select({"one.mp3", "two.mp3"});
    f.AddTag("zeta");
    f.Search("zeta");
    EXPECT_EQ(f.ResultPaths(), (std::vector<std::string>{f.root + "a/one.mp3", f.root + "a/two.mp3"}));
    EXPECT_TRUE(f.Status().starts_with("2 document(s) found in")) << f.Status();
    EXPECT_EQ(f.Find().resultModel()->headerData(1, Qt::Horizontal).toString(), "Location");
}

// Navigate from a result back to the document, from another folder: the
// organizer shows its folder with the document selected and its tags.
TEST(WindowWiring, NavigatingFromAResultSelectsTheDocumentInItsFolder) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Select({"one.mp3", "two.mp3"});
    f.AddTag("zeta");
    f.Search("zeta");
    ASSERT_TRUE(f.Tab().showFolder(f.root + "b/"));
    f.window->tabs()->setCurrentWidget(&f.Find());
    f.NavigateFrom(f.root + "a/two.mp3");
    EXPECT_EQ(f.window->tabs()->currentWidget(), f.window->organizeTab());
    EXPECT_EQ(f.Tree().currentFolder(), f.root + "a/");
    EXPECT_EQ(f.List().currentFolder(), f.root + "a/");
    EXPECT_EQ(f.List().selectedPaths(), std::vector<std::string>{f.root + "a/two.mp3"});
    EXPECT_EQ(f.Tags().tags(), L({"old", "tags", "zeta"}));
    EXPECT_TRUE(f.prompter.messages.empty());
}

// Navigating within the shown folder lists it afresh.
TEST(WindowWiring, NavigatingWithinTheShownFolderListsItAfresh) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Search("old");
    platform::CopyFileKeepTimes(app::testing::kMp3Fixtures + "v11-track-zero-padded.mp3", f.root + "a/late.mp3");
    f.window->tabs()->setCurrentWidget(&f.Find());
    f.NavigateFrom(f.root + "a/one.mp3");
    EXPECT_EQ(f.TagsColumn("late.mp3"), "");
    EXPECT_EQ(f.List().selectedPaths(), std::vector<std::string>{f.root + "a/one.mp3"});
}

// A result whose folder is gone: one message, the tree stays.
TEST(WindowWiring, NavigatingToAResultWhoseFolderIsGoneLeavesTheTree) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Search("four");
    ASSERT_EQ(f.ResultPaths(), std::vector<std::string>{f.root + "b/four.mp3"});
    std::filesystem::remove_all(f.root + "b");
    f.NavigateFrom(f.root + "b/four.mp3");
    EXPECT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.window->tabs()->currentWidget(), static_cast<QWidget*>(&f.Find()));
    EXPECT_EQ(f.Tree().currentFolder(), f.root + "a/");
}

TEST(WindowWiring, ARebuildLocksTheTagCommandsAndEmptiesTheResults) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Select({"one.mp3"});
    f.Tags().copyTags();
    f.Search("old");
    EXPECT_EQ(f.Find().resultModel()->rowCount(), 4);

    RebuildGate gate;
    gate.Install(*f.window);
    f.window->rebuildIndex(false);
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));
    for (QAction* a : {f.Tags().addTagsAction(), f.Tags().deleteTagsAction(), f.Tags().pasteTagsAction(),
                       f.Tags().replaceTagsAction()})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(f.Tags().copyTagsAction()->isEnabled());
    // Ins during the run writes nothing and asks nothing.
    f.prompter.inputs = {"during"};
    f.Tags().addTypedTags();
    EXPECT_TRUE(f.prompter.questions.empty());
    EXPECT_EQ(f.Find().resultModel()->rowCount(), 4);  // the old index still answers meanwhile

    gate.open = true;
    ASSERT_TRUE(f.WaitIdle());
    // The next run's bar shows its own share, not the rebuild's file count.
    f.window->runStatusBar()->beginRun("next", 4);
    EXPECT_EQ(f.window->runStatusBar()->progressBar()->format(), "%p%");
    f.window->runStatusBar()->endRun();
    for (QAction* a : {f.Tags().addTagsAction(), f.Tags().deleteTagsAction(), f.Tags().pasteTagsAction(),
                       f.Tags().replaceTagsAction()})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(f.Find().resultModel()->rowCount(), 0);
    EXPECT_EQ(f.window->session().catalog().JoinedMatches("during", true), "");
}

TEST(WindowWiring, TheIndexJoinsTagsWithTheSeparatorInForce) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.window->session().setTagSeparator(',');
    EXPECT_EQ(f.window->session().catalog().TagSeparator(), ',');
    // The separator is held in one place: the session's index joins with it.
    f.window->session().setTagSeparator(' ');
    EXPECT_EQ(f.window->session().catalog().TagSeparator(), ' ');
    f.Tab().reloadDocuments();
    EXPECT_EQ(f.TagsColumn("one.mp3"), "old tags");
}

TEST(WindowWiring, TabReachesEveryControlOfBothTabsAndEachHasAName) {
    Wired f;
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    // The widgets that get the focus by Tab (or Shift+Tab) from `start`, `start` included.
    auto walk = [](QWidget* start, int count, Qt::KeyboardModifiers modifiers) {
        std::vector<std::string> seen;
        start->setFocus();
        for (int i = 0; i < count; ++i) {
            QWidget* w = QApplication::focusWidget();
            if (!w) break;
            seen.push_back(w->objectName().toStdString());
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            EXPECT_FALSE(a && a->text(QAccessible::Name).isEmpty()) << seen.back() << " has no accessible name";
            if (i + 1 < count) QTest::keyClick(w, modifiers ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        }
        return seen;
    };
    using V = std::vector<std::string>;
    // The root field, when left, starts a rebuild and hands the focus to the
    // tree, so its buttons come by Shift+Tab.
    EXPECT_EQ(walk(f.Tab().folderTree(), 5, Qt::NoModifier),
              (V{"folderTree", "documentList", "selectedTagsList", "poolTree", "qt_tabwidget_tabbar"}));
    EXPECT_EQ(walk(f.Tab().folderTree(), 4, Qt::ShiftModifier),
              (V{"folderTree", "rebuildIndex", "chooseRootFolder", "rootFolderEdit"}));
    f.window->tabs()->setCurrentWidget(&f.Find());
    ASSERT_TRUE(f.WaitIdle());  // the rebuild that leaving the root field started

    f.Search("old");
    ASSERT_EQ(f.Find().resultModel()->rowCount(), 4);
    EXPECT_EQ(walk(f.Find().findChild<QLineEdit*>("searchEdit"), 7, Qt::NoModifier),
              (V{"searchEdit", "searchButton", "categoryBox", "filterButton", "resultView", "qt_tabwidget_tabbar",
                 "searchEdit"}));
}

TEST(WindowWiring, ThePoolTagsTheSelectedDocumentsAndFillsFindsCategories) {
    Wired f;
    PoolTree& pool = *f.Tab().poolTree();
    QComboBox& categories = *f.Find().findChild<QComboBox*>("categoryBox");
    // A category added to the pool reaches the Find tab's box.
    f.prompter.inputs = {"Places"};
    pool.addCategoryToPool();
    ASSERT_NE(categories.findText("Places"), -1);
    pool.setCurrentItem(pool.findItems("Places", Qt::MatchExactly).value(0));
    f.prompter.inputs = {"harbour"};
    pool.addTagToPool();
    QTreeWidgetItem* harbour = pool.findItems("harbour", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(harbour, nullptr);

    // A double-click on the pool's tag tags the selected documents.
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Select({"one.mp3", "three.mp3"});
    emit pool.itemDoubleClicked(harbour, 0);
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_EQ(f.TagsColumn("one.mp3"), "harbour;old;tags");
    EXPECT_EQ(f.TagsColumn("two.mp3"), "old;tags");
    EXPECT_EQ(f.TagsColumn("three.mp3"), "harbour;old;tags");
    EXPECT_TRUE(f.prompter.messages.empty());

    // Choosing the category on the Find tab lists them.
    f.window->tabs()->setCurrentWidget(&f.Find());
    emit categories.activated(categories.findText("Places"));
    EXPECT_EQ(f.ResultPaths(), (std::vector<std::string>{f.root + "a/one.mp3", f.root + "a/three.mp3"}));
}

TEST(WindowWiring, ATagOfTheListDraggedIntoThePoolLandsInTheCategory) {
    Wired f;
    PoolTree& pool = *f.Tab().poolTree();
    f.prompter.inputs = {"Kept"};
    pool.addCategoryToPool();
    pool.expandAll();
    ASSERT_TRUE(f.Tab().showFolder(f.root + "a/"));
    f.Select({"one.mp3"});
    ASSERT_EQ(f.Tags().tags(), L({"old", "tags"}));
    EXPECT_EQ(f.Tags().dragDropMode(), QAbstractItemView::DragDrop);  // drags out, takes the pool's drops

    // The drag carries the current entry only, as a tag-list entry.
    f.Tags().setCurrentRow(1);
    std::unique_ptr<QMimeData> mime(f.Tags().currentEntryDrag());
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(TagEntryOfDrag(mime.get()), std::optional<std::string>("tags"));
    EXPECT_EQ(PoolTextOfDrag(mime.get()), std::nullopt);  // the list does not take its own entries

    // Dropped on the category, the pool takes it as a copy.
    QTreeWidgetItem* kept = pool.findItems("Kept", Qt::MatchExactly).value(0);
    ASSERT_NE(kept, nullptr);
    const QPoint at = pool.visualItemRect(kept).center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool.viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pool.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    kept = pool.findItems("Kept", Qt::MatchExactly).value(0);  // the pool shows its new tree
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->childCount(), 1);
    EXPECT_EQ(kept->child(0)->text(0), "tags");
    EXPECT_EQ(f.Tags().tags(), L({"old", "tags"}));  // the list keeps its entry

    f.Tags().setCurrentRow(-1);
    EXPECT_EQ(f.Tags().currentEntryDrag(), nullptr);
}
