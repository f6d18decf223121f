// The pool in the main window: loaded at start, expanded when first shown,
// written as it changes (a drag, a restore) and at close; a damaged keywords.dat is kept and told once; F3 on the
// document list opens the metadata window.

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTableWidget>
#include <QTimer>

#include "app/gui/metadata_command.h"
#include "app/gui/metadata_editor.h"
#include "app/gui/pool_drag.h"
#include "app/gui/pool_tree.h"
#include "app/tests/gui_window_fixture.h"
#include "platform/file_reading.h"
#include "platform/ini_file.h"

using namespace app;
using namespace app::testing;

namespace {

// The bytes become a string unchanged, so the "\r\n" line ends stay and the comparisons below are
// byte for byte.
std::string ReadText(const std::string& path) {
    const auto bytes = platform::ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

// Two categories at the top, each with its children one tab deeper, and every line ends in "\r\n".
const std::string kPool = "Projects\r\n\tAlpha\r\n\tBeta\r\nYears\r\n\t2024\r\n";

}  // namespace

TEST(PoolWindow, LoadedExpandedAndWrittenAsItChanges) {
    WindowFixture f;
    f.Settings();
    testing_support::WriteText(f.data + "keywords.dat", kPool);
    f.Open();
    PoolTree& tree = *f.Tab().poolTree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    EXPECT_EQ(f.window->session().catalog().TagSeparator(), ';');

    // A drag changes the tree and, at once, the file.
    QTreeWidgetItem* alpha = tree.topLevelItem(0)->child(0);
    // The drag carries Alpha's node id and text. It is dropped on the centre of the "Years" row,
    // so Alpha goes below Years, after 2024, as the expected file shows.
    std::unique_ptr<QMimeData> mime(MakePoolNodeDrag(tree.nodeOf(alpha)->id(), "Alpha"));
    const QPoint p = tree.visualItemRect(tree.topLevelItem(1)).center();
    // The enter event goes first, as in a real drag, so the view has taken the drag before the
    // drop comes.
    QDragEnterEvent enter(p, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDropEvent drop(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    // This read comes before Close, so the drop must already have written the file.
    EXPECT_EQ(ReadText(f.data + "keywords.dat"), "Projects\r\n\tBeta\r\nYears\r\n\t2024\r\n\tAlpha\r\n");
    EXPECT_EQ(f.window->session().pool().categoryOfTag("Alpha"), "Years");

    // First-use Cancel of the backup dialog: "" in "BackupPath" after close.
    tree.backupAction()->trigger();
    f.Close();
    EXPECT_EQ(ReadText(f.data + "keywords.dat"), "Projects\r\n\tBeta\r\nYears\r\n\t2024\r\n\tAlpha\r\n");
    const platform::IniFile ini(f.data + "config.ini");
    // Checking both ValueExists and the empty value tells "stored as empty" apart from "never
    // written".
    EXPECT_TRUE(ini.ValueExists(platform::settings::kBackupPath));
    EXPECT_EQ(ini.Stored(platform::settings::kBackupPath), "");
    EXPECT_TRUE(f.prompter.messages.empty());
}

TEST(PoolWindow, BackupPathAfterOkAndARestoreWrittenAtOnce) {
    WindowFixture f;
    f.Settings();
    testing_support::WriteText(f.data + "keywords.dat", kPool);
    testing_support::WriteText(f.dir.file("restore.dat"), "Restored\r\n\tone\r\n");
    f.Open();
    PoolTree& tree = *f.Tab().poolTree();
    // The paths are handed out in order: the first to the backup, the second to the restore.
    f.prompter.paths = {f.dir.file("backup.dat"), f.dir.file("restore.dat")};
    tree.backupAction()->trigger();
    EXPECT_EQ(ReadText(f.dir.file("backup.dat")), kPool);
    tree.restoreAction()->trigger();
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Restored");
    EXPECT_EQ(ReadText(f.data + "keywords.dat"), "Restored\r\n\tone\r\n");
    f.Close();
    EXPECT_EQ(ReadText(f.data + "keywords.dat"), "Restored\r\n\tone\r\n");
    // Only the folder of the chosen backup file is stored, ending in "/", not the file name.
    EXPECT_EQ(platform::IniFile(f.data + "config.ini").Stored(platform::settings::kBackupPath), f.dir.path() + "/");
}

TEST(PoolWindow, ADamagedKeywordsDatIsKeptAndToldOnce) {
    const struct {
        const char* what;
        std::string damaged;
        std::string told;  // where the message places the fault
    } cases[] = {
        {"a level jump", "Kept\r\n\tone\r\n\t\t\tjump\r\n", "keywords.dat, line 3"},
        {"cut in its last line", "Kept\r\n\tone\r\n\tcu", "keywords.dat ends in line 3, which has no line end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowFixture f;
        f.Settings();
        testing_support::WriteText(f.data + "keywords.dat", c.damaged);
        f.Open();
        // Pump runs the pending events, so a message posted after Open is counted too.
        Pump();
        ASSERT_EQ(f.prompter.messages.size(), 1u);
        EXPECT_NE(f.prompter.messages[0].find(f.data + c.told), std::string::npos) << f.prompter.messages[0];
        EXPECT_NE(f.prompter.messages[0].find(f.data + "keywords.dat.bad"), std::string::npos);
        // The damaged text is kept byte for byte beside the pool file.
        EXPECT_EQ(ReadText(f.data + "keywords.dat.bad"), c.damaged);
        f.Close();
        // Close adds no second message.
        EXPECT_EQ(f.prompter.messages.size(), 1u);
        // Only the lines before the fault are kept. For the jump, "Kept" and "one" stay and the
        // line three tabs deep goes. For the cut, "\tcu" goes because it has no line end.
        EXPECT_EQ(ReadText(f.data + "keywords.dat"), "Kept\r\n\tone\r\n");
        EXPECT_EQ(ReadText(f.data + "keywords.dat.bad"), c.damaged);
    }
}

TEST(PoolWindow, F3OpensTheMetadataWindowOnTheSelectedDocument) {
    WindowFixture f;
    f.Settings();
    f.PutMp3("song.mp3");
    f.Open();
    f.Select({"song.mp3"});
    int rows = 0;
    // rows is checked only after trigger returns, so this zero timer runs while trigger is still
    // busy. It reads the editor's rows and closes it, which lets trigger return.
    QTimer::singleShot(0, f.window.get(), [&] {
        rows = f.Tab().metadataEditor()->table()->rowCount();
        f.Tab().metadataEditor()->close();
    });
    f.Tab().metadataCommand()->action()->trigger();
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(f.prompter.messages.empty());
}
