/*
 * Exercises the Organize tab of the main window through its folder tree, document list and
 * actions, checking both the widgets and what ends up on disk and in the catalog. Each test builds
 * a root holding folders a and b with the Organize fixture, puts documents in, opens the window
 * and then drives actions, keys and Qt events. The fake prompter and opener record every question,
 * input, message and opened path. Answers, inputs and chosen paths are queued before the action
 * that asks for them, so a test's queue must match the order in which the tab asks.
 */
#include "app/gui/organize_tab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDragMoveEvent>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <optional>
#include <stdexcept>

#include "app/core/text_template.h"
#include "app/gui/metadata_command.h"
#include "app/gui/pool_tree.h"
#include "app/gui/selected_tags_list.h"
#include "app/tests/gui_window_fixture.h"

using namespace app;
using app::testing::Pump;
using app::testing::WindowFixture;
using testing_support::ReadText;

namespace {

// Collects the column-0 text of the direct children only, in tree order, so one comparison checks
// both which folders are shown and their order.
std::vector<std::string> Labels(QTreeWidgetItem* node) {
    std::vector<std::string> out;
    for (int i = 0; i < node->childCount(); ++i) out.push_back(node->child(i)->text(0).toStdString());
    return out;
}

// The notice expected once each time the root changes to a folder that needs a new index;
// RootFieldAndChooseButton counts it per root change.
const std::string kIndexNeeded =
    "Morvel has to create a search index for the current root directory. This may take some time.";

// A window over a root with two folders, a and b.
struct Organize : WindowFixture {
    // Both folders exist before Settings() runs, so every test starts from the same two-folder
    // root; each test still calls Open() itself after putting its documents in.
    Organize() {
        platform::ForceDirectories(root + "a");
        platform::ForceDirectories(root + "b");
        Settings();
    }
    // The path is taken relative to root, which ends with a separator; the assertion stops the
    // test at once if the tab refuses to show the folder.
    void Show(const std::string& rel) { ASSERT_TRUE(Tab().showFolder(root + rel)); }
};

// Both open calls throw, so the tab's handling of an exception from the opener can be checked
// apart from a plain false result.
class ThrowingOpener : public DocumentOpener {
public:
    bool OpenPath(const std::string&) override { throw std::runtime_error("no desktop"); }
    bool OpenAddress(const std::string&) override { throw std::runtime_error("no desktop"); }
};

}  // namespace

TEST(OrganizeTab, TreeAndListShowWhatTheyShould) {
    Organize f;
    // Two dot folders that differ only in case must both stay out of the tree, together with a
    // folder two levels down that only appears once a is expanded.
    platform::ForceDirectories(f.root + ".backup");
    platform::ForceDirectories(f.root + ".Backup");
    platform::ForceDirectories(f.root + "a/deeper");
    for (const char* n : {"report.pdf", "~$report.docx", "notes.txt"}) f.Put(n);
    f.Open();
    QTreeWidgetItem* top = f.Tree().topLevelItem(0);
    EXPECT_EQ(Labels(top), (std::vector<std::string>{"a", "b"}));  // hidden folders are not shown
    EXPECT_EQ(f.Names(), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(f.Status(), "2 document(s) in folder");
    // The root cannot be deleted but can be renamed; FolderCommands later renames the root itself.
    EXPECT_FALSE(f.Tab().deleteFolderAction()->isEnabled());  // the root
    EXPECT_TRUE(f.Tab().renameFolderAction()->isEnabled());

    // selectFolder expands down to a folder.
    ASSERT_TRUE(f.Tree().selectFolder(f.root + "a/deeper/"));
    // The folder comes back with a trailing separator, the same form selectFolder was given.
    EXPECT_EQ(f.Tree().currentFolder(), f.root + "a/deeper/");
    EXPECT_TRUE(f.Tab().deleteFolderAction()->isEnabled());

    // Sorting both ways, without regard to case; tags as the index has them.
    for (const char* n : {"c.pdf", "a.pdf", "B.pdf"}) f.Put(std::string("b/") + n);
    // Only B.pdf gets an index entry, so only its row has tags in column 1.
    formats::Info info;
    info.Keywords = "z;Y";
    f.window->session().catalog().AddFileToCatalog(f.root + "b/B.pdf", info);
    f.Show("b");
    // Sorting ignores case: a case-sensitive order would put B.pdf first.
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"a.pdf", "B.pdf", "c.pdf"}));
    f.List().sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"c.pdf", "B.pdf", "a.pdf"}));
    f.List().sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(f.List().topLevelItem(1)->text(1).toStdString(),
              f.window->session().catalog().JoinedMatches(f.root + "b/B.pdf", false));
    // The keywords were stored as z;Y and come back as Y;z, so column 1 shows exactly the
    // catalog's joined string, sorted without regard to case.
    EXPECT_EQ(f.List().topLevelItem(1)->text(1).toStdString(), "Y;z");
}

// Cut in one folder, pasted in another: the documents move with their bytes,
// time, mode and index entry, also names that differ only in case or hold
// the separator.
TEST(OrganizeTab, CutAndPasteMovesTheDocuments) {
    Organize f;
    const std::string src = f.Put("a/doc.pdf", "bytes");
    ::chmod(src.c_str(), 0604);
    const std::string odd = f.Put("a/x;y.pdf", "odd");
    f.Put("a/A.pdf", "upper");
    f.Put("a/a.pdf", "lower");
    formats::Info info;
    info.Keywords = "t";
    f.Open();
    Catalog& catalog = f.window->session().catalog();
    catalog.AddFileToCatalog(src, info);
    // The document ID is taken before the move so the test can show the index entry follows the
    // file instead of being made again.
    const int32_t id = catalog.DocIDOfFile(src);
    struct stat before {};
    ::stat(src.c_str(), &before);

    f.Show("a");
    f.Select({"doc.pdf", "x;y.pdf", "A.pdf", "a.pdf"});
    // Paste stays disabled until something has been cut.
    EXPECT_FALSE(f.Tab().pasteAction()->isEnabled());
    f.List().cutAction()->trigger();
    EXPECT_TRUE(f.Tab().pasteAction()->isEnabled());
    f.Show("b");
    f.Tab().pasteAction()->trigger();
    // A.pdf and a.pdf both arrive, so names that differ only in case do not overwrite each other
    // in the target.
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A.pdf", "a.pdf", "doc.pdf", "x;y.pdf"}));
    EXPECT_FALSE(f.Tab().pasteAction()->isEnabled());
    // A finished paste empties the session's cut list, which is why paste is disabled again.
    EXPECT_TRUE(f.window->session().state().CutFiles.empty());
    EXPECT_EQ(ReadText(f.root + "b/doc.pdf"), "bytes");
    EXPECT_EQ(ReadText(f.root + "b/a.pdf"), "lower");
    EXPECT_EQ(ReadText(f.root + "b/A.pdf"), "upper");
    EXPECT_FALSE(platform::PathExists(odd));
    struct stat after {};
    ::stat((f.root + "b/doc.pdf").c_str(), &after);
    // Only whole seconds of the modification time are compared.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(catalog.DocIDOfFile(f.root + "b/doc.pdf"), id);
    // Row 2 is doc.pdf, and its tag t shows the moved index entry is still found under the new
    // path.
    EXPECT_EQ(f.List().topLevelItem(2)->text(1).toStdString(), "t");
    // Four moves with no clash give no message at all.
    EXPECT_TRUE(f.prompter.messages.empty());
}

// Pasting into the folder the documents were cut from must leave the bytes as they are and ask no
// question.
TEST(OrganizeTab, CutAndPasteIntoItsOwnFolderDoesNothing) {
    Organize f;
    f.Put("b/doc.pdf", "bytes");
    f.Open();
    f.Show("b");
    f.Select({"doc.pdf"});
    f.List().cutAction()->trigger();
    f.Tab().pasteAction()->trigger();
    EXPECT_EQ(ReadText(f.root + "b/doc.pdf"), "bytes");
    EXPECT_TRUE(f.prompter.questions.empty());
}

// Onto a document of the same name: No keeps both. A vanished document fails.
TEST(OrganizeTab, CutAndPasteOntoTheSameNameAsksAndAVanishedDocumentFails) {
    Organize f;
    f.Put("b/doc.pdf", "bytes");
    f.Put("a/doc.pdf", "newer");
    f.Open();
    f.Show("a");
    f.Select({"doc.pdf"});
    f.List().cutAction()->trigger();
    f.Show("b");
    // The single No answers the replace question, so both documents stay where they were.
    f.prompter.answers = {false};
    f.Tab().pasteAction()->trigger();
    EXPECT_EQ(f.prompter.questions.back(), "A document named doc.pdf already exists in the target folder. Replace it?");
    EXPECT_EQ(ReadText(f.root + "a/doc.pdf"), "newer");
    EXPECT_EQ(ReadText(f.root + "b/doc.pdf"), "bytes");
    f.Show("a");
    f.Select({"doc.pdf"});
    f.List().cutAction()->trigger();
    // The file is deleted after the cut, so the paste finds its source gone and reports it with
    // the count and the quoted path.
    platform::DeleteFileAt(f.root + "a/doc.pdf");
    f.Show("b");
    f.Tab().pasteAction()->trigger();
    EXPECT_EQ(f.prompter.errors, std::vector<std::string>{"1 document(s) could not be moved.\n\"" + f.root +
                                                          "a/doc.pdf\" could not be moved: it is no longer there."});
    EXPECT_EQ(ReadText(f.root + "b/doc.pdf"), "bytes");
}

TEST(OrganizeTab, DropsMoveOnlyFromTheDocumentList) {
    Organize f;
    f.Put("a/one.pdf", "1");
    f.Put("a/two.pdf", "2");
    f.Put("b/two.pdf", "old");
    f.Open();
    f.Show("a");
    f.Select({"one.pdf", "two.pdf"});
    f.prompter.answers = {true};
    f.Tab().moveSelectedDocumentsTo(f.root + "b/");
    EXPECT_TRUE(f.Names().empty());
    EXPECT_EQ(ReadText(f.root + "b/two.pdf"), "2");
    EXPECT_EQ(f.prompter.questions.size(), 1u);

    // A drag from anywhere else is refused.
    QMimeData mime;
    // Data of the documents type made here and not by the list: the tree must refuse it on move
    // and must not emit documentsDropped on drop.
    mime.setData(kDocumentsMimeType, QByteArray("/etc/passwd"));
    const QPoint at = f.Tree().visualItemRect(f.Tree().topLevelItem(0)).center();
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Tree().viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QSignalSpy dropped(&f.Tree(), &FolderTree::documentsDropped);
    QApplication::sendEvent(f.Tree().viewport(), &drop);
    EXPECT_EQ(dropped.count(), 0);
    // b/one.pdf, from the earlier move, is still there: the refused drop changed nothing.
    EXPECT_TRUE(platform::FileExists(f.root + "b/one.pdf"));
}

TEST(OrganizeTab, RenameDocuments) {
    Organize f;
    f.Put("a/doc.pdf", "mine");
    f.Put("a/other.pdf", "theirs");
    f.Open();
    f.Show("a");
    // Each case renames the result of the case before, so current tracks the file's name from one
    // case to the next.
    struct Case {
        std::string input;
        std::string message;  // "" for none
        std::string nameAfter;
    };
    const std::string taken = "there is already a file or folder of the new name.";
    const std::string notAllowed = "the new name is not allowed.";
    // In order: the sibling's name, a name holding a separator, empty, a parent reference, the
    // unchanged name, a new name, and a change of case only; the first four leave doc.pdf as it
    // was with a message.
    const Case cases[] = {
        {"other.pdf", taken, "doc.pdf"},      {"../x.pdf", notAllowed, "doc.pdf"}, {"", notAllowed, "doc.pdf"},
        {"..", notAllowed, "doc.pdf"},        {"doc.pdf", "", "doc.pdf"},          {"New name.pdf", "", "New name.pdf"},
        {"NEW NAME.pdf", "", "NEW NAME.pdf"},
    };
    std::string current = "doc.pdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        f.prompter.messages.clear();
        f.Select({current.c_str()});
        f.List().setFocus();
        f.prompter.inputs = {c.input};
        // F2 starts a rename only while the list has the focus, and the queued input answers the
        // name prompt.
        QTest::keyClick(&f.List(), Qt::Key_F2);
        EXPECT_EQ(f.prompter.errors, c.message.empty()
                                         ? std::vector<std::string>{}
                                         : std::vector<std::string>{"File could not be renamed.\n\"" + f.root + "a/" +
                                                                    current + "\" could not be renamed: " + c.message});
        f.prompter.errors.clear();
        EXPECT_EQ(ReadText(f.root + "a/" + c.nameAfter), "mine");
        EXPECT_EQ(ReadText(f.root + "a/other.pdf"), "theirs");
        current = c.nameAfter;
        // After each rename, successful or not, the one selected path is the file under its
        // current name.
        EXPECT_EQ(f.List().selectedPaths(), std::vector<std::string>{f.root + "a/" + current});
    }
    // Two selected: F2 does nothing.
    f.prompter.questions.clear();
    // With two documents selected, F2 asks nothing.
    f.Select({current.c_str(), "other.pdf"});
    QTest::keyClick(&f.List(), Qt::Key_F2);
    EXPECT_TRUE(f.prompter.questions.empty());
    // The shortcut belongs to the list: with the focus in the tree, F2 does nothing.
    f.Select({current.c_str()});
    // The shortcut belongs to the list, so F2 in the tree must not start a rename.
    f.Tree().setFocus();
    QTest::keyClick(&f.Tree(), Qt::Key_F2);
    EXPECT_TRUE(f.prompter.questions.empty());
}

TEST(OrganizeTab, FolderCommands) {
    Organize f;
    platform::ForceDirectories(f.root + "a/a");
    f.PutPdf("b/doc.pdf");
    f.Open();
    // Add: levels, and nothing outside the root.
    f.Show("a");
    // Two inputs for two triggers: a nested path creates every level while the current folder
    // stays a/, and a path climbing above the root is refused.
    f.prompter.inputs = {"x/y", "../../z"};
    f.Tab().addFolderAction()->trigger();
    EXPECT_TRUE(platform::DirectoryExists(f.root + "a/x/y"));
    EXPECT_EQ(f.Tree().currentFolder(), f.root + "a/");
    f.Tab().addFolderAction()->trigger();
    EXPECT_FALSE(platform::PathExists(f.dir.path() + "/../z"));
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"Folder could not be created."});

    // Delete: a folder with documents stays.
    f.prompter.messages.clear();
    f.Show("b");
    // b holds doc.pdf, so deleting it is refused with a message.
    f.Tab().deleteFolderAction()->trigger();
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"Directory does not seem to be empty."});
    f.Show("a/x/y");
    f.Tab().deleteFolderAction()->trigger();
    EXPECT_FALSE(platform::PathExists(f.root + "a/x/y"));
    // Deleting the current folder moves the selection to its parent.
    EXPECT_EQ(f.Tree().currentFolder(), f.root + "a/x/");

    // Rename: No to the question does nothing; a name repeated higher up stays.
    f.Show("a/a");
    // Renaming first asks about the index rebuild; No stops before any name is asked for.
    f.prompter.answers = {false};
    f.Tab().renameFolderAction()->trigger();
    EXPECT_TRUE(platform::DirectoryExists(f.root + "a/a"));
    f.prompter.answers = {true};
    f.prompter.inputs = {"renamed"};
    f.Tab().renameFolderAction()->trigger();
    EXPECT_TRUE(platform::DirectoryExists(f.root + "a/renamed"));
    // Renaming a/a must leave the parent of the same name alone.
    EXPECT_TRUE(platform::DirectoryExists(f.root + "a"));
    EXPECT_EQ(f.Tree().currentFolder(), f.root + "a/renamed/");
    // Wait for the index rebuild the rename starts; the report shows it counted the one PDF.
    ASSERT_TRUE(f.WaitIdle());  // the rebuild that follows
    EXPECT_TRUE(f.Report().starts_with("Index for 1 files built")) << f.Report();

    // Renaming the root moves the root.
    f.Tree().selectFolder(f.root);
    f.prompter.answers = {true};
    f.prompter.inputs = {"moved"};
    f.Tab().renameFolderAction()->trigger();
    // Renaming the root renames it within its parent, so the root field, the tab and the tree all
    // follow the new path.
    const std::string moved = f.dir.path() + "/moved/";
    EXPECT_EQ(f.Tab().root(), moved);
    EXPECT_EQ(f.Tab().rootEdit()->text().toStdString(), moved);
    EXPECT_EQ(f.Tree().currentFolder(), moved);
    ASSERT_TRUE(f.WaitIdle());
    // The rebuilt index finds the one document under the moved root.
    EXPECT_EQ(f.window->session().catalog().DocIDOfFile(moved + "b/doc.pdf"), 1);
}

TEST(OrganizeTab, RenamingAFolderRebuildsTheIndexOnceTheUserAgreed) {
    const std::string question = "The index must be rebuilt after renaming folders. Do you want to continue?";
    struct Case {
        const char* what;
        bool yes;
        std::optional<std::string> name;  // nullopt: the input box is cancelled
        bool rebuilt;
        std::vector<std::string> messages;
    };
    // Each case uses a fresh fixture; any Yes leads to a rebuild, even when the name box is
    // cancelled, the name is unchanged or the rename fails.
    const std::vector<Case> cases = {
        {"No", false, "c", false, {}},
        {"Yes, then Cancel", true, std::nullopt, true, {}},
        {"Yes, the same name", true, "a", true, {}},
        {"Yes, a sibling's name",
         true,
         "b",
         true,
         {"Folder could not be renamed.\n\"%s\" could not be renamed: there is already a file or folder of the new "
          "name."}},
        {"Yes, a new name", true, "c", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Organize f;
        f.PutMp3("a/song.mp3");
        f.Open();
        f.Show("a");
        QSignalSpy rebuilt(f.window->indexRebuildRunner(), &IndexRebuildRunner::rebuilt);
        f.prompter.answers = {c.yes};
        if (c.name) f.prompter.inputs = {*c.name};
        f.Tab().renameFolderAction()->trigger();
        ASSERT_TRUE(f.WaitIdle());
        EXPECT_EQ(rebuilt.count(), c.rebuilt ? 1 : 0);
        EXPECT_EQ(f.prompter.questions.front(), question);
        // The second question is the name prompt, asked only after Yes.
        EXPECT_EQ(f.prompter.questions.size(), c.yes ? 2u : 1u);
        std::vector<std::string> messages;
        // The %s slot of the expected message is filled with the path of folder a.
        for (const std::string& m : c.messages) messages.push_back(FillTemplate(m, {f.root + "a"}));
        EXPECT_EQ(f.prompter.messages, messages);
        // Only a Yes with the new name c moves the song; every other case leaves it in a/.
        const std::string folder = c.yes && c.name == "c" ? "c/" : "a/";
        EXPECT_TRUE(platform::FileExists(f.root + folder + "song.mp3"));
        if (c.rebuilt) {
            // After a rebuild the tags of the song are read back from its new or old place.
            EXPECT_EQ(f.window->session().catalog().JoinedMatches(f.root + folder + "song.mp3", false), "old;tags");
        }
    }
}

TEST(OrganizeTab, OpenHandsTheExactPathToTheOpener) {
    Organize f;
    // A name with spaces, a hash, a percent sign and non-ASCII bytes, which the opener must
    // receive unchanged.
    const std::string name = "spaces # 100% \xC3\xA4.pdf";
    f.Put("a/" + name);
    f.Open();
    f.Show("a");
    f.Select({name.c_str()});
    f.List().setFocus();
    // Ctrl+Return and a double click both open the selected document; F5 opens its folder, given
    // with a trailing separator.
    QTest::keyClick(&f.List(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.opener.opened, std::vector<std::string>{f.root + "a/" + name});
    emit f.List().itemDoubleClicked(f.List().topLevelItem(0), 0);
    EXPECT_EQ(f.opener.opened.size(), 2u);
    QTest::keyClick(&f.List(), Qt::Key_F5);
    EXPECT_EQ(f.opener.opened.back(), f.root + "a/");
    EXPECT_TRUE(f.prompter.messages.empty());
    // A false result from the opener is reported with a message.
    f.opener.result = false;
    QTest::keyClick(&f.List(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"Error while trying to open the document."});
}

TEST(OrganizeTab, AThrowingOpenerGivesOneMessage) {
    Organize f;
    f.Put("a/doc.pdf");
    ThrowingOpener opener;
    // The window is rebuilt over the throwing opener; openSelectedDocument and openCurrentFolder
    // each give one message.
    f.window = std::make_unique<MainWindow>(f.prompter, opener, MainWindowOptions{f.data, MORVEL_TRANSLATIONS_DIR});
    f.window->show();
    f.Show("a");
    f.Select({"doc.pdf"});
    f.Tab().openSelectedDocument();
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"Error while trying to open the document."});
    f.Tab().openCurrentFolder();
    EXPECT_EQ(f.prompter.messages.size(), 2u);
    // The window was built over the local opener, so it is destroyed here while opener still
    // exists.
    f.window.reset();
}

TEST(OrganizeTab, RootFieldAndChooseButton) {
    Organize f;
    f.PutPdf("a/doc.pdf");
    f.Open();
    QLineEdit* edit = f.Tab().rootEdit();
    // A text naming no folder changes nothing but says so.
    edit->setFocus();
    edit->setText(QString::fromStdString(f.root + "missing"));
    QTest::keyClick(edit, Qt::Key_Return);
    // A text naming no folder leaves the root and the field as they were; the message names the
    // path with a trailing separator added.
    EXPECT_EQ(f.Tab().root(), f.root);
    EXPECT_EQ(edit->text().toStdString(), f.root);
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"The folder " + f.root + "missing/ does not exist."});
    f.prompter.messages.clear();

    // Enter: one message, one rebuild, the tree gets the focus.
    edit->setFocus();
    edit->setText(QString::fromStdString(f.root + "a"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter gives one index notice, one rebuild, and the focus moves to the tree.
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{kIndexNeeded});
    EXPECT_EQ(f.Tab().root(), f.root + "a/");
    EXPECT_TRUE(f.Tree().hasFocus());
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_TRUE(f.Report().starts_with("Index for 1 files built")) << f.Report();

    // Leaving the field unchanged ends editing too.
    edit->setFocus();
    // Moving the focus out of the field ends the edit as Enter does, and the second index notice
    // shows the root was set again.
    f.List().setFocus();
    EXPECT_EQ(f.prompter.messages.size(), 2u);
    ASSERT_TRUE(f.WaitIdle());

    // The choose button: Cancel does nothing, a folder becomes the root.
    f.prompter.paths = {std::nullopt, f.root + "b"};
    f.Tab().chooseRootButton()->click();
    EXPECT_EQ(f.Tab().root(), f.root + "a/");
    // The folder dialog starts at the current root.
    EXPECT_EQ(f.prompter.dialogStarts.back(), f.root + "a/");
    f.Tab().chooseRootButton()->click();
    EXPECT_EQ(f.Tab().root(), f.root + "b/");
    EXPECT_EQ(f.prompter.messages.size(), 3u);
    ASSERT_TRUE(f.WaitIdle());
    // b holds no documents, so the rebuilt catalog is empty.
    EXPECT_EQ(f.window->session().catalog().DocumentCount(), 0u);
}

TEST(OrganizeTab, CtrlASelectsEveryDocumentAndTellsTheTagList) {
    Organize f;
    for (const char* n : {"1.pdf", "2.pdf", "3.pdf"}) f.Put(std::string("a/") + n);
    f.Open();
    f.Show("a");
    QSignalSpy selected(&f.List(), &DocumentList::highlightedDocumentsChanged);
    f.List().setFocus();
    f.List().setCurrentItem(f.List().topLevelItem(0));
    // Setting the current item already counts as one change of the highlighted documents.
    EXPECT_EQ(selected.count(), 1);
    QTest::keyClick(&f.List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.List().selectedCount(), 3);
    EXPECT_EQ(f.List().selectedPaths().size(), 3u);  // what every command acts on
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(f.Status(), "3 document(s) selected");
    // Rename is disabled while more than one document is selected.
    EXPECT_FALSE(f.List().renameAction()->isEnabled());
    // refreshAndReselect selects without a status text, and tells.
    f.List().refreshAndReselect(f.root + "a/", {f.root + "a/2.pdf"}, f.root + "a/2.pdf");
    EXPECT_EQ(f.List().selectedPaths(), std::vector<std::string>{f.root + "a/2.pdf"});
    EXPECT_EQ(f.List().currentPath(), f.root + "a/2.pdf");
    EXPECT_GE(selected.count(), 3);
    EXPECT_EQ(f.Status(), "3 document(s) selected");
    // Leaving the list clears the status panel.
    f.Tree().setFocus();
    // With the focus out of the list the status panel is empty.
    EXPECT_EQ(f.Status(), "");
}

TEST(OrganizeTab, ContextMenuOrderWithTheOtherPartsActions) {
    Organize f;
    f.Open();
    QAction* metadata = f.Tab().metadataCommand()->action();  // the tab inserted it
    std::vector<std::string> order;
    for (QAction* a : f.List().contextMenu()->actions()) order.push_back(a->text().toStdString());
    // The metadata action is placed between the list's paste and the tag commands.
    EXPECT_EQ(order, (std::vector<std::string>{"Open PDF (double click)", "Rename file", "Cut File(s)", "Paste File(s)",
                                               "Show / edit full meta data", "Copy tag(s) to clipboard",
                                               "Paste tag(s) from clipboard", "Replace tag(s) with clipboard",
                                               "Open location in file manager"}));
    EXPECT_TRUE(f.List().actions().contains(metadata));
    // The F3 shortcut of the metadata command works anywhere inside the list, children included.
    EXPECT_EQ(metadata->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    // The tag list and the pool sit in the tab.
    EXPECT_TRUE(f.Tab().isAncestorOf(f.Tab().selectedTagsList()));
    EXPECT_TRUE(f.Tab().isAncestorOf(f.Tab().poolTree()));
    EXPECT_EQ(metadata->shortcut(), QKeySequence(Qt::Key_F3));
}
