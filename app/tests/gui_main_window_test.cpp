#include "app/gui/main_window.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <atomic>

#include <QButtonGroup>
#include <QCheckBox>
#include <QSpinBox>

#include "app/core/backup_copies.h"
#include "app/core/tag_pipeline.h"
#include "app/gui/find_tab.h"
#include "app/gui/interface_language.h"
#include "app/gui/options_tab.h"
#include "app/gui/selected_tags_list.h"
#include "app/gui/startup_theme.h"
#include "app/index/catalog_files.h"
#include "app/tests/gui_window_fixture.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "testing/scoped_env.h"

using namespace app;
using app::testing::Pump;
using app::testing::RebuildGate;
using app::testing::WaitFor;
using app::testing::WindowFixture;
using testing_support::ReadText;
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
    EXPECT_EQ(w.runStatusBar()->versionLabel()->text(), "Morvel Version 1.0.1");
    EXPECT_EQ(w.session().appDataDir(), f.data);
    EXPECT_EQ(w.session().tagSeparator(), ';');
    EXPECT_EQ(f.Tree().currentFolder(), f.root);
    EXPECT_TRUE(f.prompter.messages.empty());
    EXPECT_EQ(w.tabs()->widget(1), static_cast<QWidget*>(w.findTab()));
    // The other parts of the window sit in their tabs.
    EXPECT_EQ(w.tabs()->widget(2), static_cast<QWidget*>(w.optionsTab()));
    EXPECT_EQ(w.tabs()->tabText(2), "Options");
}

namespace {

// A window over a home of the test's own whose desktop names "Dokumente" as
// its documents folder.
struct DesktopHome : WindowFixture {
    std::string homeFolder = dir.file("home") + "/";
    testing_support::ScopedEnv homeEnv{{"HOME", homeFolder.c_str()}, {"XDG_CONFIG_HOME", nullptr}};
    DesktopHome() {
        platform::ForceDirectories(homeFolder + "Dokumente");
        platform::ForceDirectories(homeFolder + ".config");
        testing_support::WriteText(homeFolder + ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    }
};

}  // namespace

// A first start shows the desktop's documents folder, not the program's own,
// and builds its index; the root the user picks, the size and only the
// settings of a first start are stored, and the next start shows them.
TEST(MainWindow, FirstStartShowsTheDocumentsFolderAndTheRestartWhatWasStored) {
    DesktopHome f;
    const std::string& home = f.homeFolder;
    f.indexForRoot = false;  // a first start: no index
    f.Open();
    // The desktop's documents folder, not the program's own folder; its
    // index is built, with the notice of a new root.
    EXPECT_EQ(f.Tab().root(), home + "Dokumente/");
    const std::string notice =
        "Morvel has to create a search index for the current root directory. This may take some time.";
    ASSERT_TRUE(WaitFor([&] { return !f.prompter.messages.empty(); }));
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{notice});
    // The user picks another root.
    f.prompter.paths.push_back(f.root);
    QTest::mouseClick(f.Tab().chooseRootButton(), Qt::LeftButton);
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_EQ(f.prompter.messages, (std::vector<std::string>{notice, notice}));
    f.prompter.messages.clear();
    f.window->resize(700, 500);
    f.Close();
    platform::IniFile ini(f.data + "config.ini");
    // Exactly the settings of a first start: the boxes that start checked
    // (backups included), the theme as shown (Light), that an index was
    // built, the root and the size. No separator or language until the user
    // changes them.
    EXPECT_EQ(ReadText(f.data + "config.ini"),
              "[Prompts]\nConfirm_Delete_tag=1\nInclude_subs=1\nChangeModifyDate=1\nBackup=1\nXML_Prio=1\nTheme=0\n\n"
              "[Catalog]\nExists=1\n\n[Dateien]\nVerzeichnis=" +
                  f.root + "\n\n[Form]\nWidth=700\nHeight=500\n");
    for (const char* name : CatalogTableNames) EXPECT_TRUE(platform::FileExists(CatalogFilePath(f.data, name)));

    f.Open();
    EXPECT_EQ(f.Tab().root(), f.root);
    EXPECT_EQ(f.Tab().rootEdit()->text().toStdString(), f.root);
    EXPECT_EQ(f.window->width(), 700);
    EXPECT_EQ(f.window->height(), 500);
    EXPECT_TRUE(f.prompter.messages.empty());
    f.Close();
}

// A vanished root (an unplugged drive) shows the documents folder, says so
// once, and stays stored until the user picks another; a size beyond the
// screen is clamped.
TEST(MainWindow, AVanishedRootShowsTheDocumentsFolderAndStaysStored) {
    DesktopHome f;
    const std::string& home = f.homeFolder;
    f.Settings("[Form]\nWidth=90000\nHeight=70000\n");
    f.MakeIndexForRoot();
    platform::RemoveTree(f.root);
    f.Open();
    EXPECT_EQ(f.Tab().root(), home + "Dokumente/");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(f.window->width(), screen.width());
    EXPECT_LE(f.window->height(), screen.height());
    ASSERT_TRUE(WaitFor([&] { return !f.prompter.messages.empty(); }));
    Pump();
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_NE(f.prompter.messages[0].find(f.root), std::string::npos) << f.prompter.messages[0];
    EXPECT_NE(f.prompter.messages[0].find("documents folder " + home + "Dokumente"), std::string::npos)
        << f.prompter.messages[0];
    f.Close();
    EXPECT_EQ(platform::IniFile(f.data + "config.ini").Read(settings::kRootFolder), f.root);
    // Picking another root stores it.
    f.Open();
    f.prompter.paths.push_back(home);
    QTest::mouseClick(f.Tab().chooseRootButton(), Qt::LeftButton);
    f.WaitIdle();
    f.Close();
    EXPECT_EQ(platform::IniFile(f.data + "config.ini").Read(settings::kRootFolder), home);
}

// A vanished root: meanwhile the desktop's documents folder where the
// desktop names one, else the home folder, whose hidden folders the tree
// does not show; the message names what is shown, in either language.
TEST(MainWindow, AVanishedRootShowsTheDocumentsFolderElseHomeWithoutItsHiddenFolders) {
    const struct {
        bool documentsNamed;
        const char* language;
        const char* says;
    } cases[] = {
        {true, "en", "Morvel shows your documents folder "},
        {false, "en", "Morvel shows your home folder meanwhile"},
        {true, "de", "Morvel zeigt solange Ihren Dokumentenordner "},
        {false, "de", "Morvel zeigt solange Ihren pers\xC3\xB6nlichen Ordner und"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.documentsNamed ? ", documents named" : ", no documents named"));
        WindowFixture f;
        const std::string home = f.dir.file("home") + "/";
        for (const char* rel : {"Dokumente", "Music", ".cache", ".config", ".local/share"})
            platform::ForceDirectories(home + rel);
        if (c.documentsNamed)
            testing_support::WriteText(home + ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        testing_support::ScopedEnv env{{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", nullptr}};
        f.Settings(std::string("[Prompts]\nLanguage=") + c.language + "\n");
        platform::RemoveTree(f.root);
        f.Open();
        const std::string shown = c.documentsNamed ? home + "Dokumente/" : home;
        EXPECT_EQ(f.Tab().root(), shown);
        if (!c.documentsNamed) {
            QTreeWidgetItem* top = f.Tree().topLevelItem(0);
            ASSERT_NE(top, nullptr);
            std::vector<std::string> labels;
            for (int i = 0; i < top->childCount(); ++i) labels.push_back(top->child(i)->text(0).toStdString());
            EXPECT_EQ(labels, (std::vector<std::string>{"Dokumente", "Music"}));
        }
        ASSERT_TRUE(WaitFor([&] { return !f.prompter.messages.empty(); }));
        ASSERT_EQ(f.prompter.messages.size(), 1u);
        EXPECT_NE(f.prompter.messages[0].find(c.says), std::string::npos) << f.prompter.messages[0];
        EXPECT_EQ(f.prompter.messages[0].find("Pers\xC3\xB6nlichen"), std::string::npos) << f.prompter.messages[0];
        f.Close();
    }
    InterfaceLanguage(QString(MORVEL_TRANSLATIONS_DIR)).apply("en");
}

// Without config.ini, and again after a close that changed nothing: the
// look the start-up chooses, the Options tab's theme, the backup box, what
// the backup routine does and what the file holds all say the same.
TEST(MainWindow, BackupAndThemeAgreeInTheBoxTheRoutineAndTheFile) {
    WindowFixture f;
    const std::string mp3 = f.PutMp3("song.mp3");
    platform::ForceDirectories(f.dir.file("home"));
    testing_support::ScopedEnv env{{"HOME", f.dir.file("home").c_str()}, {"XDG_CONFIG_HOME", nullptr}};
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "first start" : "second start");
        const int theme = StartupThemeSetting(f.data + "config.ini");
        EXPECT_EQ(theme, 0);  // light: the platform's own look
        MainWindow& w = f.Open();
        OptionsTab& options = *w.optionsTab();
        EXPECT_EQ(options.themeGroup->checkedId(), theme);
        EXPECT_TRUE(options.backupBox->isChecked());
        EXPECT_TRUE(options.backupCount->isVisibleTo(&options));
        EXPECT_EQ(options.backupCount->value(), 0);

        ASSERT_EQ(UpdateTagsOfSelectedFiles({mp3}, {{}, {"tag" + std::to_string(start)}}, w.session().catalog(),
                                            w.session().rules())
                      .errors,
                  0);
        EXPECT_TRUE(platform::FileExists(BackupCopyPath(mp3, 0)));  // the routine made the copy the box promises
        platform::RemoveTree(f.root + ".backup");
        f.Close();
        const platform::IniFile stored(f.data + "config.ini");
        EXPECT_EQ(stored.Stored(settings::kBackup), "1");
        EXPECT_EQ(stored.Stored(settings::kTheme), "0");
        EXPECT_EQ(StartupThemeSetting(f.data + "config.ini"), theme);
    }
}

TEST(MainWindow, ADamagedIndexFileIsReportedOnceAndTheOthersLoad) {
    WindowFixture f;
    f.Settings();
    {
        Session s(f.data);
        s.open();
        formats::Info info;
        info.Keywords = "a;b";
        Catalog index;
        index.AddFileToCatalog(f.root + "x.pdf", info);
        s.installCatalog(std::move(index), f.root);
        ASSERT_TRUE(s.close({f.root, 800, 600}).empty());
    }
    testing_support::WriteText(CatalogFilePath(f.data, "TTags"), "damaged");
    f.Open();
    app::testing::Pump();
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"The search index could not be read. Please rebuild it."});
    EXPECT_EQ(f.window->session().catalog().DocIDOfFile(f.root + "x.pdf"), 1);
}

// A file where the data folder should be is reported once, at start, with
// the folder and the reason; the window works all the same.
TEST(MainWindow, AFileInThePlaceOfTheDataFolderIsReportedAtStart) {
    WindowFixture f;
    const std::string blocked = f.dir.file("blocked");
    testing_support::WriteText(blocked, "not a folder");
    testing_support::ScopedEnv env{{"HOME", f.root.c_str()}, {"XDG_CONFIG_HOME", nullptr}};
    MainWindow w(f.prompter, f.opener, MainWindowOptions{blocked, MORVEL_TRANSLATIONS_DIR});
    w.show();
    ASSERT_TRUE(WaitFor([&] { return !f.prompter.messages.empty(); }));
    Pump();
    // The root's index is built all the same, for this session.
    ASSERT_EQ(f.prompter.messages.size(), 2u);
    EXPECT_EQ(f.prompter.messages[0], "Morvel cannot keep its data in the folder " + blocked +
                                          "/ (Not a directory). The tag pool, the search "
                                          "index and the settings of this session cannot be saved.");
    EXPECT_EQ(f.prompter.messages[1],
              "Morvel has to create a search index for the current root directory. This may take some time.");
    EXPECT_EQ(w.organizeTab()->root(), f.root);
    EXPECT_TRUE(WaitFor([&] { return !w.runStatusBar()->runBusy(); }));
}

TEST(MainWindow, SaveFailuresAtCloseGiveOneMessageNamingBoth) {
    WindowFixture f;
    f.Settings("[Form]\nWidth=800\n");
    f.Open();
    testing_support::WriteText(CatalogFilePath(f.data, "TDoks"), "old index");
    // Folders in the places of an index file and of config.ini make both writes fail.
    platform::DeleteFileAt(f.data + "config.ini");
    platform::ForceDirectories(f.data + "config.ini/x");
    platform::DeleteFileAt(CatalogFilePath(f.data, "TMatch"));
    platform::ForceDirectories(CatalogFilePath(f.data, "TMatch") + "/x");
    f.Close();
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    const std::string& m = f.prompter.messages[0];
    EXPECT_NE(
        m.find("The search index: \"" + f.data + "TMatch.dat\" could not be written: it is a folder, not a file."),
        std::string::npos)
        << m;
    EXPECT_NE(m.find("The settings: \"" + f.data + "config.ini\" could not be written: it is a folder, not a file."),
              std::string::npos)
        << m;
    EXPECT_EQ(ReadText(CatalogFilePath(f.data, "TDoks")), "old index");
}

// A config.ini that is no settings file is told and kept as config.ini.bad;
// the close writes a settings file in its place.
TEST(MainWindow, ADamagedSettingsFileIsToldAndKept) {
    WindowFixture f;
    f.indexForRoot = false;  // no session may read the file before the window
    const std::string binary("[Form]\nWidth=1\0\x01", 15);
    testing_support::WriteText(f.data + "config.ini", binary);
    f.Open();
    app::testing::Pump();
    // Without a stored root the documents folder shows, which gets its index.
    ASSERT_EQ(f.prompter.messages.size(), 2u);
    EXPECT_EQ(f.prompter.messages[0], "The settings file " + f.data +
                                          "config.ini is damaged (bytes that are not text in line 2): it was kept as " +
                                          f.data +
                                          "config.ini.bad, and Morvel goes on with the settings it could read in it.");
    EXPECT_NE(f.prompter.messages[1].find("has to create a search index"), std::string::npos);
    ASSERT_TRUE(f.WaitIdle());
    f.Close();
    EXPECT_EQ(f.prompter.messages.size(), 2u);
    EXPECT_EQ(ReadText(f.data + "config.ini.bad"), binary);
    EXPECT_FALSE(platform::FindIniFault(ReadText(f.data + "config.ini")));
}

// One that cannot be read is told and never written.
TEST(MainWindow, AnUnreadableSettingsFileIsKept) {
    WindowFixture f;
    platform::ForceDirectories(f.data + "config.ini");
    f.Open();
    app::testing::Pump();
    ASSERT_EQ(f.prompter.messages.size(), 2u);
    EXPECT_NE(f.prompter.messages[0].find("could not be read"), std::string::npos);
    EXPECT_NE(f.prompter.messages[1].find("has to create a search index"), std::string::npos);
    ASSERT_TRUE(f.WaitIdle());
    f.Close();
    ASSERT_EQ(f.prompter.messages.size(), 3u);
    EXPECT_NE(f.prompter.messages[2].find("was not written"), std::string::npos);
    EXPECT_TRUE(platform::DirectoryExists(f.data + "config.ini"));
}

// A first start over documents that carry tags, without an index: the
// root's index is built with the notice of a new root, and the Tags column
// and the tag list show the documents' own tags, without a rebuild by hand.
TEST(MainWindow, AFirstStartShowsTheDocumentsTagsWithoutARebuildByHand) {
    WindowFixture f;
    f.Settings();
    f.indexForRoot = false;
    f.PutMp3("song.mp3");
    platform::CopyFileKeepTimes(std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/office/libreoffice.docx",
                                f.root + "report.docx");
    f.Open();
    ASSERT_TRUE(WaitFor([&] { return !f.prompter.messages.empty(); }));
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_EQ(f.prompter.messages, std::vector<std::string>{"Morvel has to create a search index for the current "
                                                            "root directory. This may take some time."});
    ASSERT_EQ(f.Names(), (std::vector<std::string>{"report.docx", "song.mp3"}));
    EXPECT_EQ(f.List().topLevelItem(0)->text(1).toStdString(),
              "alpha;beta;gamma;Stra\xC3\x9F"
              "e");
    EXPECT_EQ(f.List().topLevelItem(1)->text(1).toStdString(), "old;tags");
    // A click on the song shows its tags in the tag list.
    QTreeWidgetItem* song = f.List().topLevelItem(1);
    QTest::mouseClick(f.List().viewport(), Qt::LeftButton, Qt::NoModifier, f.List().visualItemRect(song).center());
    QStringList shown;
    for (int i = 0; i < f.Tab().selectedTagsList()->count(); ++i) shown << f.Tab().selectedTagsList()->item(i)->text();
    EXPECT_EQ(shown, (QStringList{"old", "tags"}));
    f.Close();
    // The next start has the index: no notice, no rebuild.
    f.prompter.messages.clear();
    f.Open();
    Pump();
    EXPECT_TRUE(f.prompter.messages.empty());
    EXPECT_FALSE(f.window->runStatusBar()->runBusy());
    EXPECT_EQ(f.List().topLevelItem(1)->text(1).toStdString(), "old;tags");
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
        QObject::connect(w.indexRebuildRunner(), &IndexRebuildRunner::rebuilt, [&] { ++rebuilt; });
        f.window->runStatusBar()->showStatus("before");
        f.prompter.answers = {false, true};
        w.organizeTab()->rebuildButton()->click();
        EXPECT_FALSE(w.runStatusBar()->runBusy());
        EXPECT_EQ(f.Status(), "before");
        EXPECT_EQ(w.session().catalog().DocumentCount(), 0u);
        w.organizeTab()->rebuildButton()->click();
        ASSERT_TRUE(f.WaitIdle());
        // The stored language applies to the texts and to the number format.
        const bool german = std::string(language) == "de";
        const std::string question = german ? kRebuildQuestionGerman : kRebuildQuestion;
        EXPECT_EQ(f.prompter.questions, (std::vector<std::string>{question, question}));
        EXPECT_TRUE(
            f.Report().starts_with(german ? "Index f\xC3\xBCr 3 Dateien in 0," : "Index for 3 files built in 0."))
            << f.Report();
        EXPECT_TRUE(f.Report().ends_with(german ? " Sekunden erstellt." : " seconds.")) << f.Report();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(rebuilt, 1);
        EXPECT_EQ(w.session().catalog().JoinedMatches(f.root + "sub/b.mp3", false), "old;tags");
        EXPECT_TRUE(w.session().ini().Read(settings::kCatalogExists));
        // The list shows the new tags.
        EXPECT_EQ(f.List().topLevelItem(0)->text(1).toStdString(), "old;tags");
        EXPECT_TRUE(f.prompter.messages.empty());
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The status counts the documents in the index and those that could not be
// read; the message names them.
TEST(MainWindowRebuild, UnreadableDocumentsAreListedAndNotCounted) {
    WindowFixture f;
    f.Settings();
    f.PutMp3("a.mp3");
    f.PutMp3("sub/b.mp3");
    f.PutMp3("sub/c.mp3");
    f.Put("broken.docx", "not a zip");
    f.Put("sub/broken.odt", "not a zip either");
    MainWindow& w = f.Open();
    w.rebuildIndex(false);
    ASSERT_TRUE(f.WaitIdle());
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0], "2 file(s) could not be read and are not in the index.\n" + f.root +
                                          "broken.docx\n" + f.root + "sub/broken.odt");
    EXPECT_EQ(w.session().catalog().DocumentCount(), 3u);
    EXPECT_TRUE(f.Report().starts_with("Index for 3 files built in ")) << f.Report();
    EXPECT_TRUE(f.Report().ends_with(" seconds; 2 file(s) could not be read.")) << f.Report();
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
    EXPECT_TRUE(w.runStatusBar()->runBusy());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(w.runStatusBar()->cancelButton()->isVisible());
    EXPECT_TRUE(w.runStatusBar()->progressBar()->isVisible());
    EXPECT_FALSE(f.Tab().rebuildButton()->isEnabled());
    EXPECT_FALSE(f.Tab().rootEdit()->isEnabled());
    EXPECT_FALSE(f.Tab().renameFolderAction()->isEnabled());
    EXPECT_FALSE(f.List().cutAction()->isEnabled());
    EXPECT_FALSE(f.List().renameAction()->isEnabled());
    EXPECT_TRUE(f.List().openAction()->isEnabled());
    w.rebuildIndex(false);  // a second one does not start
    w.runStatusBar()->cancelButton()->click();
    gate.open = true;
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_EQ(f.Report(), "Index build cancelled after 1 files.");
    EXPECT_EQ(w.session().catalog().JoinedMatches("/old.pdf", false), "kept");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.runStatusBar()->cancelButton()->isVisible());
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
    EXPECT_TRUE(w.runStatusBar()->cancelButton()->hasFocus());
    EXPECT_FALSE(f.Tab().rootEdit()->hasFocus());
    gate.open = true;
    ASSERT_TRUE(f.WaitIdle());
    EXPECT_TRUE(f.Tab().rebuildButton()->hasFocus());
    const size_t questions = f.prompter.questions.size();
    const size_t messages = f.prompter.messages.size();
    f.Tab().folderTree()->setFocus();
    app::testing::Pump();
    EXPECT_FALSE(w.runStatusBar()->runBusy());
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
    EXPECT_FALSE(w.runStatusBar()->runBusy());
    EXPECT_TRUE(platform::IniFile(f.data + "config.ini").ValueExists(settings::kWidth));
    EXPECT_EQ(w.session().catalog().DocumentCount(), 0u);  // the cancelled index was not installed
    f.window.reset();
}
