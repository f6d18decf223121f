// After every run the status bar says what the run did (changed, unchanged,
// failed, cancelled) and keeps saying it until the next command: the user
// selects, switches tabs and clicks around meanwhile. Driven with the mouse
// and the keyboard on the real window.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>

#include "app/core/metadata_io.h"
#include "app/gui/selected_tags_list.h"
#include "app/tests/gui_window_fixture.h"
#include "app/tests/scripted_io.h"

using namespace app;
using app::testing::RebuildGate;
using app::testing::WaitFor;
using app::testing::WindowFixture;

namespace {

// A window over a root holding a/one.mp3, a/two.mp3, a/three.mp3 (each
// tagged old;tags), indexed, with the folder "a" shown.
struct Reported : WindowFixture {
    Reported() {
        Settings("[Prompts]\nBackup=0\n");
        for (const char* rel : {"a/one.mp3", "a/two.mp3", "a/three.mp3"}) PutMp3(rel);
        Open();
        window->rebuildIndex(false);
        EXPECT_TRUE(WaitIdle());
        EXPECT_TRUE(Tab().showFolder(root + "a/"));
    }
    SelectedTagsList& Tags() { return *Tab().selectedTagsList(); }
    void ClickDocument(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTreeWidgetItem* item = List().topLevelItem(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(List().viewport(), Qt::LeftButton, modifiers, List().visualItemRect(item).center());
    }
    // Every document selected with Ctrl+A, then Ins on the tag list with `tag` typed.
    void AddTagToAll(const std::string& tag) {
        ClickDocument(0);
        QTest::keyClick(&List(), Qt::Key_A, Qt::ControlModifier);
        AddTagToSelected(tag);
    }
    void AddTagToSelected(const std::string& tag) {
        prompter.inputs = {tag};
        Tags().setFocus();
        QTest::keyClick(&Tags(), Qt::Key_Insert);
        EXPECT_TRUE(WaitIdle());
    }
};

}  // namespace

TEST(RunReport, ATagRunSaysWhatItChangedAndItStaysUntilTheNextCommand) {
    Reported f;
    f.AddTagToAll("Crash");
    EXPECT_EQ(f.Report(), "Tags updated: 3 file(s) changed, 0 unchanged, 0 failed.");

    // Selecting, the count of the selection, another tab and back: the report stays.
    f.ClickDocument(1);
    EXPECT_EQ(f.Status(), "1 document(s) selected");
    QTest::keyClick(f.window->tabs()->tabBar(), Qt::Key_Right);
    EXPECT_EQ(f.window->tabs()->currentIndex(), 1);
    QTest::keyClick(f.window->tabs()->tabBar(), Qt::Key_Left);
    EXPECT_EQ(f.Report(), "Tags updated: 3 file(s) changed, 0 unchanged, 0 failed.");

    // A tag that one document holds already: it is left unchanged; and a
    // document whose write fails.
    f.ClickDocument(0);
    f.AddTagToSelected("Solo");
    EXPECT_EQ(f.Report(), "Tags updated: 1 file(s) changed, 0 unchanged, 0 failed.");
    const std::string refused = f.root + "a/two.mp3";
    const platform::IniFile& ini = f.window->session().ini();
    f.window->session().replaceDocumentIo(
        std::make_unique<ScriptedIo>(ReadDocumentFn(), [&](const std::string& file, const formats::Info& info) {
            if (file == refused) return platform::FileOutcome::Failed(platform::FileFailure::ReadOnly, file);
            return WriteMetaData(file, info, RulesOf(ini).write);
        }));
    f.AddTagToAll("Solo");
    EXPECT_EQ(f.Report(), "Tags updated: 1 file(s) changed, 1 unchanged, 1 failed.");
    EXPECT_EQ(f.prompter.errors.size(), 1u);  // the failure's message, as before

    // The next command that changes something ends the report: here F2,
    // the rename of a document.
    f.ClickDocument(0);
    f.prompter.inputs = {"renamed.mp3"};
    QTest::keyClick(&f.List(), Qt::Key_F2);
    EXPECT_TRUE(platform::FileExists(f.root + "a/renamed.mp3"));
    EXPECT_EQ(f.Report(), "");
}

TEST(RunReport, ACancelledTagRunSaysHowFarItCame) {
    Reported f;
    // The user presses Cancel in the status bar while the first document is read.
    QPushButton* cancel = f.window->runStatusBar()->cancelButton();
    const platform::IniFile& ini = f.window->session().ini();
    int reads = 0;  // the first document is read, and read back after its write
    f.window->session().replaceDocumentIo(
        std::make_unique<ScriptedIo>([&](const std::string& file, formats::Info& info) {
            if (++reads == 1) QTest::mouseClick(cancel, Qt::LeftButton);
            ReadMetaData(file, info, RulesOf(ini).read);
        }));
    f.AddTagToAll("Crash");
    EXPECT_EQ(f.Report(), "Tag update cancelled: 1 file(s) changed, 0 unchanged, 0 failed, 2 not reached.");
    EXPECT_EQ(f.window->session().catalog().JoinedMatches("Crash", true), f.root + "a/one.mp3");
    // Clicking around keeps it.
    f.ClickDocument(2);
    EXPECT_EQ(f.Report(), "Tag update cancelled: 1 file(s) changed, 0 unchanged, 0 failed, 2 not reached.");
}

TEST(RunReport, ARebuildSaysWhatItIndexedOrWhereItWasCancelled) {
    Reported f;
    f.Put("a/broken.docx", "not a zip");
    f.prompter.answers = {true};
    QTest::mouseClick(f.Tab().rebuildButton(), Qt::LeftButton);
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_TRUE(f.Report().starts_with("Index for 3 files built in ")) << f.Report();
    EXPECT_TRUE(f.Report().ends_with(" seconds; 1 file(s) could not be read.")) << f.Report();
    // The folder list that the rebuild reloads does not take its place.
    f.ClickDocument(0);
    EXPECT_TRUE(f.Report().starts_with("Index for 3 files built in ")) << f.Report();

    RebuildGate gate;
    gate.Install(*f.window);
    f.prompter.answers = {true};
    QTest::mouseClick(f.Tab().rebuildButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));
    EXPECT_EQ(f.Report(), "");  // nothing of the last run while this one runs
    QTest::mouseClick(f.window->runStatusBar()->cancelButton(), Qt::LeftButton);
    gate.open = true;
    ASSERT_TRUE(f.WaitIdle());
    // broken.docx, which fails, then one.mp3, where the gate holds the run.
    EXPECT_EQ(f.Report(), "Index build cancelled after 2 files.");
}
