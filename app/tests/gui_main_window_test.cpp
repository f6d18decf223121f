#include "app/gui/main_window.h"

#include <QLocale>
#include <atomic>
#include <gtest/gtest.h>

#include "app/core/catalog_files.h"
#include "app/gui/find_tab.h"
#include "app/tests/gui_window_fixture.h"
#include "platform/settings_keys.h"

using namespace app;
using testing_support::ReadText;
using app::testing::RebuildGate;
using app::testing::WaitFor;
using app::testing::WindowFixture;
namespace settings = platform::settings;

namespace {

const std::string kRebuildQuestion =
    "This will (re)build a search index for the current root directory and subdirectories. Depending on the "
    "number of files, it might take a while. Continue?";
const std::string kRebuildQuestionGerman =
    "Damit wird ein Suchindex f\xC3\xBCr den aktuellen Stammordner und seine Unterordner (neu) erstellt. Je nach "
    "Anzahl der Dateien kann das eine Weile dauern. Fortfahren?";

}  // namespace

TEST(MainWindow, OpensWithFourTabsAndTheVersion) {
    WindowFixture f;
    f.Settings();
    MainWindow& w = f.Open();
    EXPECT_EQ(w.windowTitle(), "Morvel");
    ASSERT_EQ(w.tabs()->count(), 4);
    EXPECT_EQ(w.tabs()->tabText(0), "Organize");
    EXPECT_EQ(w.tabs()->tabText(1), "Find");
    EXPECT_EQ(w.tabs()->tabText(2), "Options");
    EXPECT_EQ(w.tabs()->tabText(3), "About");
    EXPECT_EQ(w.tabs()->currentIndex(), 0);
    EXPECT_EQ(w.versionLabel()->text(), "Morvel Version 1.0.1");
    EXPECT_EQ(w.session().AppDataDir(), f.data);
    EXPECT_EQ(w.session().TagSeparator(), ';');
    EXPECT_EQ(f.Tree().currentFolder(), f.root);
    EXPECT_TRUE(f.prompter.messages.empty());
    EXPECT_EQ(w.tabs()->widget(1), static_cast<QWidget*>(w.findTab()));
    // Other parts of the window replace the placeholders.
    auto* options = new QWidget;
    w.setOptionsTab(options);
    EXPECT_EQ(w.tabs()->widget(2), options);
    EXPECT_EQ(w.tabs()->tabText(2), "Options");
}

TEST(MainWindow, FirstStartRestartAndAVanishedRoot) {
    WindowFixture f;
    f.Open();
    EXPECT_EQ(f.Tab().root(), platform::ExecutableDir());
    f.Tab().setRoot(f.root);
    f.window->resize(700, 500);
    f.Close();
    platform::IniFile ini(f.data + "config.ini");
    // Exactly the settings of a first start: the boxes that start checked, the
    // theme as shown (Light), the root and the size. No separator, backup or
    // language until the user changes them.
    EXPECT_EQ(ReadText(f.data + "config.ini"),
              "[Prompts]\nConfirm_Delete_tag=1\nInclude_subs=1\nChangeModifyDate=1\nXML_Prio=1\nTheme=0\n\n"
              "[Dateien]\nVerzeichnis=" + f.root + "\n\n[Form]\nWidth=700\nHeight=500\n");
    for (const char* name : CatalogTableNames) EXPECT_TRUE(platform::FileExists(CatalogFilePath(f.data, name)));

    f.Open();
    EXPECT_EQ(f.Tab().root(), f.root);
    EXPECT_EQ(f.Tab().rootEdit()->text().toStdString(), f.root);
    EXPECT_EQ(f.window->width(), 700);
    EXPECT_EQ(f.window->height(), 500);
    f.Close();

    // A vanished root gives home; a size beyond the screen is clamped.
    f.Settings("[Form]\nWidth=90000\nHeight=70000\n");
    platform::RemoveTree(f.root);
    f.Open();
    EXPECT_EQ(f.Tab().root(), platform::IncludeTrailingPathDelimiter(std::getenv("HOME")));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(f.window->width(), screen.width());
    EXPECT_LE(f.window->height(), screen.height());
    EXPECT_TRUE(f.prompter.messages.empty());
}

TEST(MainWindow, ADamagedIndexFileIsReportedOnceAndTheOthersLoad) {
    WindowFixture f;
    f.Settings();
    {
        Session s(f.data);
        s.Open();
        formats::Info info;
        info.Keywords = "a;b";
        s.catalog().AddFileToCatalog(f.root + "x.pdf", info);
        ASSERT_TRUE(s.Close({f.root, 800, 600}).empty());
    }
    testing_support::WriteText(CatalogFilePath(f.data, "TTags"), "damaged");
    f.Open();
    app::testing::Pump();
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"The search index could not be read. Please rebuild it."});
    EXPECT_EQ(f.window->session().catalog().DocIDOfFile(f.root + "x.pdf"), 1);
}

TEST(MainWindow, SaveFailuresAtCloseGiveOneMessageNamingBoth) {
    WindowFixture f;
    f.Settings("[Form]\nWidth=800\n");
    f.Open();
    testing_support::WriteText(CatalogFilePath(f.data, "TDoks"), "old index");
    // Folders in the places of an index file and of config.ini make both writes fail.
    platform::DeleteFileAt(f.data + "config.ini");
    platform::ForceDirectories(f.data + "config.ini/x");
    platform::ForceDirectories(CatalogFilePath(f.data, "TMatch") + "/x");
    f.Close();
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    const std::string& m = f.prompter.messages[0];
    EXPECT_NE(m.find("The search index: \"" + f.data + "TMatch.dat\" could not be written: it is a folder, not a file."),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("The settings: \"" + f.data + "config.ini\" could not be written: it is a folder, not a file."),
              std::string::npos)
        << m;
    EXPECT_EQ(ReadText(CatalogFilePath(f.data, "TDoks")), "old index");
}

TEST(MainWindow, AnUnreadableSettingsFileIsKept) {
    WindowFixture f;
    const std::string binary("[Form]\nWidth=1\0\x01", 15);
    testing_support::WriteText(f.data + "config.ini", binary);
    f.Open();
    app::testing::Pump();
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_NE(f.prompter.messages[0].find("could not be read"), std::string::npos);
    f.Close();
    ASSERT_EQ(f.prompter.messages.size(), 2u);
    EXPECT_NE(f.prompter.messages[1].find("was not written"), std::string::npos);
    EXPECT_EQ(ReadText(f.data + "config.ini"), binary);
}

// ---------------------------------------------------------------- rebuild

TEST(MainWindowRebuild, NoChangesNothingYesBuildsWithTheLocalesSeparator) {
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        WindowFixture f;
        f.Settings(std::string("[Prompts]\nLanguage=") + language + "\n");
        f.PutMp3("a.mp3");
        f.PutMp3("sub/b.mp3");
        f.PutMp3("sub/c.mp3");
        MainWindow& w = f.Open();
        int rebuilt = 0;
        QObject::connect(&w, &MainWindow::indexRebuilt, [&] { ++rebuilt; });
        f.window->showStatus("before");
        f.prompter.answers = {false, true};
        w.organizeTab()->rebuildButton()->click();
        EXPECT_FALSE(w.runBusy());
        EXPECT_EQ(f.Status(), "before");
        EXPECT_EQ(w.session().catalog().TDoks.RecordCount(), 0u);
        w.organizeTab()->rebuildButton()->click();
        ASSERT_TRUE(f.WaitIdle());
        // The stored language applies to the texts and to the number format.
        const bool german = std::string(language) == "de";
        const std::string question = german ? kRebuildQuestionGerman : kRebuildQuestion;
        EXPECT_EQ(f.prompter.questions, (std::vector<std::string>{question, question}));
        EXPECT_TRUE(f.Status().starts_with(german ? "Index f\xC3\xBCr 3 Dateien in 0," : "Index for 3 files built in 0."))
            << f.Status();
        EXPECT_TRUE(f.Status().ends_with(german ? " Sekunden erstellt." : " seconds.")) << f.Status();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(rebuilt, 1);
        EXPECT_EQ(w.session().catalog().GetMatches(f.root + "sub/b.mp3", false), "old;tags");
        EXPECT_TRUE(w.session().Ini().ReadBool(settings::kCatalogExists, false));
        // The list shows the new tags.
        EXPECT_EQ(f.List().topLevelItem(0)->text(1).toStdString(), "old;tags");
        EXPECT_TRUE(f.prompter.messages.empty());
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(MainWindowRebuild, UnreadableDocumentsAreListed) {
    WindowFixture f;
    f.Settings();
    f.PutMp3("a.mp3");
    f.Put("broken.docx", "not a zip");
    MainWindow& w = f.Open();
    w.rebuildIndex(false);
    ASSERT_TRUE(f.WaitIdle());
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0], "1 file(s) could not be read and are not in the index.\n" + f.root + "broken.docx");
    EXPECT_TRUE(f.Status().starts_with("Index for 2 files built")) << f.Status();
}

TEST(MainWindowRebuild, RunsBesideTheWindowAndCancelKeepsTheOldIndex) {
    WindowFixture f;
    f.Settings();
    f.PutMp3("a.mp3");
    f.PutMp3("b.mp3");
    MainWindow& w = f.Open();
    formats::Info info;
    info.Keywords = "kept";
    w.session().catalog().AddFileToCatalog("/old.pdf", info);
    RebuildGate gate;
    gate.Install(w);
    w.rebuildIndex(false);
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));
    // While it runs: busy cursor, progress and Cancel shown, changing commands off.
    EXPECT_TRUE(w.runBusy());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.cancelButton()->isVisible());
    EXPECT_TRUE(w.progressBar()->isVisible());
    EXPECT_FALSE(f.Tab().rebuildButton()->isEnabled());
    EXPECT_FALSE(f.Tab().rootEdit()->isEnabled());
    EXPECT_FALSE(f.Tab().renameFolderAction()->isEnabled());
    EXPECT_FALSE(f.List().cutAction()->isEnabled());
    EXPECT_FALSE(f.List().renameAction()->isEnabled());
    EXPECT_TRUE(f.List().openAction()->isEnabled());
    w.rebuildIndex(false);  // a second one does not start
    w.cancelButton()->click();
    gate.open = true;
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_EQ(f.Status(), "Index build cancelled after 1 files.");
    EXPECT_EQ(w.session().catalog().GetMatches("/old.pdf", false), "kept");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.cancelButton()->isVisible());
    EXPECT_TRUE(f.Tab().rebuildButton()->isEnabled());
    EXPECT_TRUE(f.Tab().renameFolderAction()->isEnabled());
    EXPECT_FALSE(f.Tab().pasteAction()->isEnabled());  // as it was before the run
}

TEST(MainWindowRebuild, TheFocusWaitsOnCancelAndNeverFallsIntoTheRootField) {
    // Disabling the focused rebuild button used to hand the focus on to the
    // root field; leaving that field afterwards started a second rebuild.
    WindowFixture f;
    f.Settings();
    f.PutMp3("a.mp3");
    MainWindow& w = f.Open();
    f.Tab().rebuildButton()->setFocus();
    ASSERT_TRUE(f.Tab().rebuildButton()->hasFocus());
    RebuildGate gate;
    gate.Install(w);
    w.rebuildIndex(false);
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));
    EXPECT_TRUE(w.cancelButton()->hasFocus());
    EXPECT_FALSE(f.Tab().rootEdit()->hasFocus());
    gate.open = true;
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_TRUE(f.Tab().rebuildButton()->hasFocus());
    const size_t questions = f.prompter.questions.size();
    const size_t messages = f.prompter.messages.size();
    f.Tab().folderTree()->setFocus();
    app::testing::Pump();
    EXPECT_FALSE(w.runBusy());
    EXPECT_EQ(f.prompter.questions.size(), questions);
    EXPECT_EQ(f.prompter.messages.size(), messages);
}

TEST(MainWindowRebuild, ACloseDuringTheRunStopsItThenSaves) {
    WindowFixture f;
    f.Settings();
    f.PutMp3("a.mp3");
    f.PutMp3("b.mp3");
    MainWindow& w = f.Open();
    RebuildGate gate;
    gate.Install(w);
    w.rebuildIndex(false);
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    gate.open = true;
    ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
    EXPECT_FALSE(w.runBusy());
    EXPECT_TRUE(platform::IniFile(f.data + "config.ini").ValueExists(settings::kWidth));
    EXPECT_EQ(w.session().catalog().TDoks.RecordCount(), 0u);  // the cancelled index was not installed
    f.window.reset();
}
