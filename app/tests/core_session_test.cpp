#include "app/core/session.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <fstream>
#include <iostream>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/core/find_search.h"
#include "app/core/pool_file.h"
#include "app/core/write_outcome_text.h"
#include "app/index/catalog_files.h"
#include "app/tests/tagged_info.h"
#include "formats/tag_list.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/settings_keys.h"
#include "testing/child_process.h"
#include "testing/file_size_limit.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace app;
using app::testing::Tagged;
using testing_support::ReadText;
using testing_support::RunInChild;
using testing_support::TempDir;
namespace settings = platform::settings;

TEST(Session, FirstStartCreatesTheFolderAndCloseWritesOnlyItsOwnKeys) {
    TempDir dir;
    const std::string data = dir.file("deep/data");
    {
        Session s(data);
        s.open();
        EXPECT_TRUE(platform::DirectoryExists(data));
        EXPECT_EQ(s.appDataDir(), data + "/");
        EXPECT_FALSE(s.settingsRefused());
        EXPECT_FALSE(s.indexRefused());
        EXPECT_EQ(s.tagSeparator(), ';');
        EXPECT_EQ(s.catalog().DocumentCount(), 0u);
        EXPECT_TRUE(s.close({dir.path() + "/", 800, 600}).empty());
    }
    EXPECT_EQ(ReadText(data + "/config.ini"),
              "[Dateien]\nVerzeichnis=" + dir.path() + "/\n\n[Form]\nWidth=800\nHeight=600\n");
    for (const char* name : CatalogTableNames) EXPECT_TRUE(platform::FileExists(CatalogFilePath(data + "/", name)));

    Session again(data);
    again.open();
    EXPECT_EQ(again.chooseStartRoot().folder, dir.path() + "/");
    EXPECT_EQ(again.ini().Read(settings::kWidth), 800);
}

// Without a stored root the desktop's documents folder is the first root;
// the program's own folder never is.
TEST(Session, FirstStartShowsTheDocumentsFolder) {
    struct Case {
        const char* what;
        std::optional<std::string> userDirs;  // nullopt: no user-dirs.dirs
        std::string expected;                 // below home
    } cases[] = {
        {"no list of the user's folders", std::nullopt, ""},
        {"documents named", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n", "Papiere/"},
        {"documents named but not there", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", ""},
        {"documents are home", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        platform::ForceDirectories(home.file("Papiere"));
        platform::ForceDirectories(home.file("cfg"));
        if (c.userDirs) testing_support::WriteText(home.file("cfg/user-dirs.dirs"), *c.userDirs);
        testing_support::ScopedEnv env{{"HOME", home.path().c_str()}, {"XDG_CONFIG_HOME", home.file("cfg").c_str()}};
        Session s(home.file("data"));
        s.open();
        const Session::StartRoot start = s.chooseStartRoot();
        EXPECT_EQ(start.folder, home.path() + "/" + c.expected);
        EXPECT_NE(start.folder, platform::ExecutableDir());
        EXPECT_EQ(start.missing, "");
    }
}

// A stored root that is not there (an unplugged drive) shows the home folder
// meanwhile (on a desktop that names no documents folder) and stays stored
// until the user chooses another root.
TEST(Session, AMissingStoredRootIsNamedAndKept) {
    TempDir home;
    platform::ForceDirectories(home.file("Letters"));
    testing_support::WriteText(home.file("a-file"), "x");
    testing_support::ScopedEnv env{{"HOME", home.path().c_str()}, {"XDG_CONFIG_HOME", nullptr}};
    struct Case {
        const char* what;
        std::string stored;
        std::string shown;  // the root shown
        bool missing;       // named as missing and kept
    } cases[] = {
        {"gone", "/media/usb-stick/Docs/", home.path() + "/", true},
        {"a file", home.file("a-file"), home.path() + "/", true},
        {"relative, below home", "Letters/", home.path() + "/Letters/", false},
        {"relative, nowhere", "Nowhere/", home.path() + "/", true},
        {"without delimiter", home.file("Letters"), home.path() + "/Letters/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        const std::string before = "[Dateien]\nVerzeichnis=" + c.stored + "\n";
        testing_support::WriteText(data.file("config.ini"), before);
        {
            Session s(data.path());
            s.open();
            const Session::StartRoot start = s.chooseStartRoot();
            EXPECT_EQ(start.folder, c.shown);
            EXPECT_EQ(start.missing, c.missing ? c.stored : "");
            EXPECT_TRUE(s.close({start.folder, 800, 600}).empty());
        }
        const std::string kept = c.missing ? before : "[Dateien]\nVerzeichnis=" + c.shown + "\n";
        EXPECT_EQ(ReadText(data.file("config.ini")), kept + "\n[Form]\nWidth=800\nHeight=600\n");
        if (!c.missing) continue;
        // Once the user picks a root, it is stored.
        Session s(data.path());
        s.open();
        s.chooseStartRoot();
        s.rootChosen(home.file("Letters/"));
        EXPECT_TRUE(s.close({home.file("Letters/"), 800, 600}).empty());
        EXPECT_EQ(ReadText(data.file("config.ini")),
                  "[Dateien]\nVerzeichnis=" + home.file("Letters/") + "\n\n[Form]\nWidth=800\nHeight=600\n");
    }
}

// Where the desktop names a documents folder that is there, a missing root
// shows it meanwhile, as a first start does; otherwise the home folder.
TEST(Session, AMissingStoredRootShowsTheDesktopsDocumentsFolderMeanwhile) {
    const struct {
        const char* what;
        const char* userDirs;  // nullptr: no user-dirs.dirs
        std::string shown;     // below home
    } cases[] = {
        {"documents named", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "Dokumente/"},
        {"documents named but not there", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", ""},
        {"no list of the user's folders", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        platform::ForceDirectories(home.file("Dokumente"));
        platform::ForceDirectories(home.file(".config"));
        if (c.userDirs) testing_support::WriteText(home.file(".config/user-dirs.dirs"), c.userDirs);
        testing_support::ScopedEnv env{{"HOME", home.path().c_str()}, {"XDG_CONFIG_HOME", nullptr}};
        TempDir data;
        testing_support::WriteText(data.file("config.ini"), "[Dateien]\nVerzeichnis=/media/usb-stick/Docs/\n");
        Session s(data.path());
        s.open();
        const Session::StartRoot start = s.chooseStartRoot();
        EXPECT_EQ(start.folder, home.path() + "/" + c.shown);
        EXPECT_EQ(start.missing, "/media/usb-stick/Docs/");
    }
}

// A root renamed to a name with a line break cannot be stored: the file keeps
// the root before, its size is stored, and the close says why.
TEST(Session, ARootWithALineBreakIsNotStored) {
    TempDir dir;
    testing_support::WriteText(dir.file("config.ini"), "[Dateien]\nVerzeichnis=/old/\n");
    Session s(dir.path());
    s.open();
    const auto failures = s.close({"/docs\n[Prompts]\nSeparator=0/", 640, 480});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, SessionFile::Settings);
    EXPECT_EQ(ReadText(dir.file("config.ini")), "[Dateien]\nVerzeichnis=/old/\n\n[Form]\nWidth=640\nHeight=480\n");
}

// A data folder that cannot be made, or a file in its place, or one that is
// not writable is known at start with its path and reason.
TEST(Session, AnUnusableDataFolderIsKnownAtStart) {
    TempDir dir;
    testing_support::WriteText(dir.file("file"), "x");
    platform::ForceDirectories(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    const bool root = ::geteuid() == 0;  // root writes anywhere
    struct Case {
        const char* what;
        std::string folder;
        bool problem;
    } cases[] = {
        {"a file in its place", dir.file("file"), true},
        {"below a file", dir.file("file/data"), true},
        {"not writable", dir.file("locked"), !root},
        {"fine", dir.file("fresh"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(c.folder);
        s.open();
        ASSERT_EQ(s.dataFolderProblem().has_value(), c.problem);
        if (!c.problem) continue;
        EXPECT_EQ(s.dataFolderProblem()->path, c.folder + "/");
        EXPECT_FALSE(s.dataFolderProblem()->reason.empty());
    }
    ::chmod(dir.file("locked").c_str(), 0755);
}

TEST(Session, IndexSurvivesARestartAndADamagedTableIsReported) {
    TempDir dir;
    {
        Session s(dir.path());
        s.open();
        s.catalog().AddFileToCatalog("/r/a.pdf", Tagged("x;y"));
        EXPECT_TRUE(s.close({"/r/", 1, 1}).empty());
    }
    {
        Session s(dir.path());
        s.open();
        EXPECT_FALSE(s.indexRefused());
        EXPECT_EQ(s.catalog().JoinedMatches("/r/a.pdf", false), "x;y");
    }
    testing_support::WriteText(CatalogFilePath(dir.path() + "/", "TTags"), "damaged");
    Session s(dir.path());
    s.open();
    EXPECT_TRUE(s.indexRefused());
    EXPECT_EQ(s.catalog().DocIDOfFile("/r/a.pdf"), 1);  // the other tables load
    EXPECT_EQ(s.catalog().Table(CatalogTable::TTags).RecordCount(), 0u);
}

TEST(Session, AnUnreadableSettingsFileIsNeverWrittenOver) {
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {{"too large", std::string(kMaxSettingsSize + 1, 'x')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testing_support::WriteText(dir.file("config.ini"), c.content);
        Session s(dir.path());
        s.open();
        EXPECT_TRUE(s.settingsRefused());
        EXPECT_EQ(s.ini().Stored(settings::kWidth), std::nullopt);
        const auto failures = s.close({"/", 10, 10});
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].file, SessionFile::Settings);
        EXPECT_TRUE(failures[0].notReadAtStart);
        EXPECT_EQ(failures[0].path, dir.file("config.ini"));
        EXPECT_EQ(ReadText(dir.file("config.ini")), c.content);
        EXPECT_TRUE(platform::FileExists(CatalogFilePath(dir.path() + "/", "TDoks")));  // other steps ran
    }
    // A folder in the file's place.
    TempDir dir;
    platform::ForceDirectories(dir.file("config.ini"));
    Session s(dir.path());
    s.open();
    EXPECT_TRUE(s.settingsRefused());
    EXPECT_EQ(s.close({"/", 1, 1}).size(), 1u);
}

// A config.ini that is no settings file (random text, keys before any
// section, bytes that are not text) is reported and kept as "config.ini.bad"
// before anything writes over it; the session goes on with the settings in
// their places, and the next close writes a settings file.
TEST(Session, ASettingsFileThatIsNoSettingsFileIsReportedAndKept) {
    struct Case {
        const char* what;
        std::string content;
        int faultLine;
        int separator;  // as read from what was kept
    };
    const Case cases[] = {
        {"random text", "Lorem ipsum dolor sit amet,\nconsectetur adipiscing elit.\nSeparator=0\n", 1, 1},
        {"keys before any section", "Width=5\n[Prompts]\nSeparator=0\n", 1, 0},
        {"bytes that are not text", std::string("[Prompts]\nSeparator=0\n\x7F\0\x01\x02\xFF", 27), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("config.ini");
        testing_support::WriteText(path, c.content);
        // The start-up's own look at the file keeps nothing.
        platform::IniFile early;
        EXPECT_TRUE(LoadSettingsFile(path, early).fault);
        EXPECT_FALSE(platform::PathExists(path + ".bad"));

        Session s(dir.path());
        s.open();
        EXPECT_FALSE(s.settingsRefused());
        ASSERT_TRUE(s.settingsStartNotice());
        EXPECT_EQ(s.settingsStartNotice()->file, path);
        EXPECT_TRUE(s.settingsStartNotice()->fault.ends_with(" in line " + std::to_string(c.faultLine)))
            << s.settingsStartNotice()->fault;
        EXPECT_EQ(s.settingsStartNotice()->keptCopy, path + ".bad");
        EXPECT_EQ(ReadText(path + ".bad"), c.content);
        EXPECT_EQ(s.ini().Read(settings::kSeparator), c.separator);
        EXPECT_EQ(s.ini().Stored(settings::kWidth), std::nullopt);
        EXPECT_TRUE(s.close({"/", 800, 600}).empty());
        EXPECT_FALSE(platform::FindIniFault(ReadText(path))) << ReadText(path);

        Session again(dir.path());
        again.open();
        EXPECT_FALSE(again.settingsStartNotice());
        EXPECT_EQ(again.ini().Read(settings::kWidth), 800);
        EXPECT_EQ(again.ini().Read(settings::kSeparator), c.separator);
        EXPECT_FALSE(platform::PathExists(path + ".bad1"));
        EXPECT_EQ(ReadText(path + ".bad"), c.content);
    }
}

// A damaged file that cannot be kept is never written over.
TEST(Session, ASettingsFileThatIsNoSettingsFileAndCannotBeKeptIsNeverWrittenOver) {
    TempDir dir;
    const std::string path = dir.file("config.ini"), content = "Width=5\n[Prompts]\nSeparator=0\n";
    testing_support::WriteText(path, content);
    Session s(dir.path());
    {
        const testing_support::FileSizeLimit limit(content.size() - 1);
        s.open();
    }
    EXPECT_TRUE(s.settingsRefused());
    EXPECT_FALSE(s.settingsStartNotice());
    EXPECT_EQ(s.settingsProblem(), "not a settings file: a setting before the first section in line 1");
    const auto failures = s.close({"/", 800, 600});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].notReadAtStart);
    EXPECT_EQ(ReadText(path), content);
}

TEST(Session, CloseRunsEveryStepAndNamesEachFailure) {
    TempDir dir;
    Session s(dir.path());
    s.open();
    // The old files stay; folders in the places of a new index file and of
    // the settings' temporary file make both writes fail.
    testing_support::WriteText(dir.file("TDoks.dat"), "old index");
    platform::ForceDirectories(dir.file("TMatch.dat/x"));
    platform::ForceDirectories(dir.file("config.ini/x"));
    s.ini().Write(settings::kBackup, true);
    const auto failures = s.close({"/", 1, 1});
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].file, SessionFile::Index);
    EXPECT_EQ(failures[1].file, SessionFile::Settings);
    EXPECT_FALSE(failures[0].reason.empty());
    EXPECT_FALSE(failures[1].notReadAtStart);
    EXPECT_EQ(ReadText(dir.file("TDoks.dat")), "old index");
}

TEST(Session, InstallCatalogKeepsTheObjectAndItsSettings) {
    TempDir dir;
    testing_support::WriteText(dir.file("config.ini"), "[Prompts]\nSeparator=0\n");
    Session s(dir.path());
    s.open();
    Catalog& live = s.catalog();
    live.AddFileToCatalog("/old.pdf", Tagged("o"));
    Catalog fresh;
    fresh.AddFileToCatalog("/new.pdf", Tagged("n;m"));
    s.installCatalog(std::move(fresh));
    EXPECT_EQ(&live, &s.catalog());
    EXPECT_EQ(live.DocIDOfFile("/old.pdf"), -1);
    EXPECT_EQ(live.TagSeparator(), ',');
    EXPECT_EQ(live.JoinedMatches("/new.pdf", false), "m,n");
}

// The session remembers its index files from the start on: a close that
// changed nothing takes every compressed piece over, and one after a rebuild
// was installed writes the files a save without that memory writes.
TEST(Session, CloseTakesTheUnchangedIndexFilesOverAndAfterARebuildWritesTheFreshFiles) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    {
        Session s(dir.path());
        s.open();
        for (int d = 0; d < 50; ++d) s.catalog().AddFileToCatalog("/r/" + std::to_string(d) + ".pdf", Tagged("x;y"));
        ASSERT_TRUE(s.close({"/r/", 1, 1}).empty());
        EXPECT_EQ(s.indexFiles().LastSave().reusedPieces, 0u) << "nothing known at the first start";
    }
    auto files = [&] {
        std::vector<std::vector<uint8_t>> f;
        for (CatalogTable t : kCatalogTables) f.push_back(testing_support::ReadBytes(CatalogFilePath(folder, t)));
        return f;
    };
    const auto before = files();
    {
        Session s(dir.path());
        s.open();
        ASSERT_TRUE(s.close({"/r/", 1, 1}).empty());
        EXPECT_EQ(s.indexFiles().LastSave().reusedPieces, 4u);
        EXPECT_EQ(s.indexFiles().LastSave().deflatedPieces, 0u);
        EXPECT_EQ(files(), before);
    }
    Session s(dir.path());
    s.open();
    Catalog rebuilt;
    rebuilt.AddFileToCatalog("/r/new.pdf", Tagged("z"));
    s.installCatalog(std::move(rebuilt));
    ASSERT_TRUE(s.close({"/r/", 1, 1}).empty());
    TempDir fresh;
    SaveCatalog(s.catalog(), fresh.path() + "/");
    for (CatalogTable t : kCatalogTables)
        EXPECT_EQ(testing_support::ReadBytes(CatalogFilePath(folder, t)),
                  testing_support::ReadBytes(CatalogFilePath(fresh.path() + "/", t)))
            << CatalogTableName(t);
}

TEST(Session, ACloseThatChangedNothingOfTheIndexWritesNoFile) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    {
        Session s(dir.path());
        s.open();
        for (int d = 0; d < 20; ++d) s.catalog().AddFileToCatalog("/r/" + std::to_string(d) + ".pdf", Tagged("x;y"));
        ASSERT_TRUE(s.close({"/r/", 1, 1}).empty());
        EXPECT_EQ(s.indexFiles().LastSave().filesWritten, 4u);
    }
    auto identities = [&] {
        std::vector<platform::FileIdentity> ids;
        for (CatalogTable t : kCatalogTables) ids.push_back(platform::IdentityOf(CatalogFilePath(folder, t)));
        return ids;
    };
    // What happens between the start and the close, and when the files are
    // written: not at all, by the close, or at once (a rebuilt index).
    enum Written { Never, AtClose, AtOnce };
    struct Case {
        const char* what;
        std::function<void(Session&)> change;
        Written written;
    } cases[] = {
        {"nothing", [](Session&) {}, Never},
        {"only reading", [](Session& s) { (void)s.catalog().JoinedMatches("x", true); }, Never},
        {"a document indexed", [](Session& s) { s.catalog().AddFileToCatalog("/r/new.pdf", Tagged("z")); }, AtClose},
        {"a document indexed again as it was",
         [](Session& s) { s.catalog().AddFileToCatalog("/r/1.pdf", Tagged("x;y")); }, Never},
        {"a tag withdrawn",
         [](Session& s) {
             formats::TagList x(';');
             x.Add("x");
             s.catalog().RemoveTagsFromCatalog("/r/2.pdf", x);
         },
         AtClose},
        {"a rebuilt index taken in",
         [](Session& s) {
             Catalog rebuilt;
             rebuilt.AddFileToCatalog("/r/0.pdf", Tagged("x;y"));
             s.installCatalog(std::move(rebuilt));
         },
         AtOnce},
        {"an index file replaced by another program meanwhile",
         [&](Session&) {
             const std::string path = CatalogFilePath(folder, CatalogTable::TGroups);
             platform::AtomicReplaceFile(path, platform::ReadWholeFile(path));
         },
         AtClose},
    };
    for (const Case& c : cases) {
        Session s(dir.path());
        s.open();
        const auto before = identities();
        c.change(s);
        const auto changedOnDisk = identities();
        ASSERT_TRUE(s.close({"/r/", 1, 1}).empty()) << c.what;
        EXPECT_EQ(s.indexFiles().LastSave().filesWritten, c.written == AtClose ? 4u : 0u) << c.what;
        if (c.written == Never) {
            EXPECT_EQ(identities(), before) << c.what << ": the files are the ones that were there";
            EXPECT_EQ(s.indexFiles().LastSave().deflatedPieces, 0u) << c.what;
        } else if (c.written == AtClose) {
            EXPECT_NE(identities(), changedOnDisk) << c.what;
        } else {
            EXPECT_NE(changedOnDisk, before) << c.what << ": written before the close";
            EXPECT_EQ(identities(), changedOnDisk) << c.what << ": and not again";
        }
        // Whatever the close did, the files hold the session's index.
        Catalog reloaded;
        ASSERT_EQ(LoadCatalog(reloaded, folder), (CatalogLoadResult{true, true, true, true})) << c.what;
        TempDir fresh, again;
        SaveCatalog(s.catalog(), fresh.path() + "/");
        SaveCatalog(reloaded, again.path() + "/");
        for (CatalogTable t : kCatalogTables)
            EXPECT_EQ(testing_support::ReadBytes(CatalogFilePath(fresh.path() + "/", t)),
                      testing_support::ReadBytes(CatalogFilePath(again.path() + "/", t)))
                << c.what << " " << CatalogTableName(t);
    }
}

// The settings and the tag pool too: a close that changed nothing leaves
// every file of the data folder as it was; a changed window size writes the
// settings alone, a changed pool the pool file alone, and both hold the change.
TEST(Session, ACloseThatChangedNothingWritesNoFile) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    {
        Session s(dir.path());
        s.open();
        s.catalog().AddFileToCatalog("/r/0.pdf", Tagged("x;y"));
        ASSERT_TRUE(s.close({"/r/", 800, 600}).empty());
    }
    const std::string settingsFile = folder + "config.ini";
    const std::string poolFile = Session(dir.path()).poolStore().path();
    auto identities = [&] {
        std::map<std::string, platform::FileIdentity> ids;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            ids[entry.path().filename().string()] = platform::IdentityOf(entry.path().string());
        return ids;
    };
    ASSERT_TRUE(platform::FileExists(settingsFile));
    ASSERT_TRUE(platform::FileExists(poolFile));
    // What happens between the start and the close, and which files the close writes.
    struct Case {
        const char* what;
        std::function<void(Session&)> change;
        int width;
        std::set<std::string> written;
    } cases[] = {
        {"nothing", [](Session&) {}, 800, {}},
        {"the window's size", [](Session&) {}, 900, {settingsFile}},
        {"a category added to the pool", [](Session& s) { s.pool().add(nullptr, "Added"); }, 900, {poolFile}},
        {"the settings file removed meanwhile",
         [&](Session&) { std::remove(settingsFile.c_str()); },
         900,
         {settingsFile}},
    };
    for (const Case& c : cases) {
        Session s(dir.path());
        s.open();
        c.change(s);
        const auto before = identities();
        ASSERT_TRUE(s.close({"/r/", c.width, 600}).empty()) << c.what;
        const auto after = identities();
        for (const auto& [name, id] : after) {
            const bool written = c.written.count(folder + name) > 0;
            const auto was = before.find(name);
            EXPECT_EQ(was == before.end() || was->second != id, written) << c.what << ": " << name;
        }
        Session again(dir.path());
        again.open();
        EXPECT_EQ(again.ini().Read(settings::kWidth), c.width) << c.what;
        EXPECT_EQ(SerializePool(again.pool()), SerializePool(s.pool())) << c.what;
    }
}

// A damaged index is reported at every start and its files stay as they are
// until a rebuild; the close after the rebuild keeps them as "<name>.bad"
// and writes the rebuilt index.
TEST(Session, ADamagedIndexStaysReportedUntilARebuildAndItsFilesAreKept) {
    TempDir dir, elsewhere;
    const std::string folder = dir.path() + "/";
    {
        Session s(dir.path());
        s.open();
        s.catalog().AddFileToCatalog("/r/a.pdf", Tagged("x;y"));
        ASSERT_TRUE(s.close({"/r/", 1, 1}).empty());
    }
    // TTags.dat of another index: the set no longer holds together.
    Catalog other;
    other.AddFileToCatalog("/r/other.pdf", Tagged("z"));
    SaveCatalog(other, elsewhere.path() + "/");
    platform::CopyFileKeepTimes(CatalogFilePath(elsewhere.path() + "/", "TTags"), CatalogFilePath(folder, "TTags"));
    std::vector<std::string> paths = {IndexSetPath(folder)};
    for (const char* table : CatalogTableNames) paths.push_back(CatalogFilePath(folder, table));
    std::vector<std::vector<uint8_t>> damaged;
    for (const std::string& p : paths) damaged.push_back(testing_support::ReadBytes(p));

    for (int start = 0; start < 2; ++start) {
        Session s(dir.path());
        s.open();
        EXPECT_TRUE(s.indexRefused()) << "start " << start;
        EXPECT_EQ(s.catalog().JoinedMatches("/r/a.pdf", false), "") << "no tag that the files do not vouch for";
        s.catalog().AddFileToCatalog("/r/b.pdf", Tagged("w"));
        EXPECT_TRUE(s.close({"/r/", 1, 1}).empty());
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(testing_support::ReadBytes(paths[i]), damaged[i]) << paths[i];
        EXPECT_FALSE(platform::PathExists(CatalogFilePath(folder, "TTags") + ".bad"));
    }
    {
        Session s(dir.path());
        s.open();
        Catalog rebuilt;
        rebuilt.AddFileToCatalog("/r/a.pdf", Tagged("x;y"));
        s.installCatalog(std::move(rebuilt));
        EXPECT_TRUE(s.close({"/r/", 1, 1}).empty());
    }
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(testing_support::ReadBytes(paths[i] + ".bad"), damaged[i]) << paths[i];
    Session s(dir.path());
    s.open();
    EXPECT_FALSE(s.indexRefused());
    EXPECT_EQ(s.catalog().JoinedMatches("/r/a.pdf", false), "x;y");
}

// The temporary files of writes that were ended before their end (their
// process gone) go at the next start; those of a writer that is still at
// work, and other files, stay.
TEST(Session, LeftoverTemporaryFilesOfTheDataFolderGoAtStart) {
    TempDir dir;
    // The process id of a writer that has ended.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    auto temporary = [&](const std::string& file, pid_t writer) {
        return "." + file + ".~morvel-" + std::to_string(writer) + "-abcdefghij.tmp";
    };
    const std::vector<std::string> leftovers = {temporary("TDoks.dat", gone), temporary("TMatch.dat", gone),
                                                temporary("keywords.dat", gone), temporary("config.ini", gone),
                                                temporary("Index.set", gone)};
    const std::vector<std::string> others = {temporary("TDoks.dat", ::getpid()),
                                             ".Table(CatalogTable::TDoks).dat.abcdefghij.tmp", "notes.tmp",
                                             "TDoks.dat.bad"};
    for (const auto& name : leftovers) testing_support::WriteText(dir.file(name), "x");
    for (const auto& name : others) testing_support::WriteText(dir.file(name), "x");
    Session s(dir.path());
    s.open();
    for (const auto& name : leftovers) EXPECT_FALSE(platform::PathExists(dir.file(name))) << name;
    for (const auto& name : others) EXPECT_TRUE(platform::PathExists(dir.file(name))) << name;
}

namespace {

// What a close reports: for each failure, the file it concerns and the message.
std::vector<std::string> CloseReport(Session& s) {
    std::vector<std::string> lines;
    for (const CloseFailure& f : s.close({"/r/", 1, 1})) {
        const char* kind = f.file == SessionFile::Pool ? "pool" : f.file == SessionFile::Index ? "index" : "settings";
        lines.push_back(std::string(kind) + ": " + WriteOutcomeText(f.outcome));
    }
    return lines;
}

// A session that has something of every kind to save.
void FillSession(Session& s) {
    s.open();
    s.pool().add(nullptr, "Colours");
    s.catalog().AddFileToCatalog("/r/a.pdf", Tagged("x"));
    s.ini().Write(settings::kWidth, 5);
}

}  // namespace

// A read-only pool file, settings file or index file is not replaced, and
// the close names the file and the cause.
TEST(Session, CloseOfAReadOnlyFileNamesTheFileAndTheCause) {
    for (const char* file : {"keywords.dat", "config.ini", "TDoks.dat"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        {
            Session first(dir.path());
            FillSession(first);
            ASSERT_TRUE(first.close({"/r/", 1, 1}).empty());
        }
        platform::SetReadOnly(dir.file(file), true);
        const auto before = testing_support::ReadBytes(dir.file(file));
        Session s(dir.path());
        FillSession(s);
        s.catalog().AddFileToCatalog("/r/b.pdf", Tagged("y"));
        const std::string kind = file[0] == 'k' ? "pool" : file[0] == 'c' ? "settings" : "index";
        EXPECT_EQ(CloseReport(s), std::vector<std::string>{kind + ": \"" + dir.file(file) +
                                                           "\" could not be written: the file is read-only."});
        EXPECT_EQ(testing_support::ReadBytes(dir.file(file)), before);
        EXPECT_TRUE(platform::IsReadOnly(dir.file(file)));
    }
}

// So it does for a full disk and a read-only folder, on a small file system
// mounted for the test in a child process of its own (when the machine lets a
// test mount one).
TEST(Session, CloseOnAFullDiskOrAReadOnlyFolderNamesTheCauseForEachFile) {
    const struct {
        const char* name;
        const char* cause;  // %s: the folder
    } mounted[] = {{"full", "there is no space left on the disk."}, {"read-only", "the folder \"%s\" is read-only."}};
    for (const auto& m : mounted) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        const std::string folder = dir.path() + "/";
        const std::string reportFile = dir.file("report.txt");
        const std::string data = dir.file("data");
        platform::ForceDirectories(data);
        const int ended = RunInChild([&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m") != 0)
                return 77;
            Session s(data);
            FillSession(s);
            if (m.name[0] == 'f') {
                std::ofstream fill(data + "/fill", std::ios::binary);
                const std::string block(4096, 'f');
                while (fill.write(block.data(), std::streamsize(block.size()))) {}
            } else if (::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                return 77;
            }
            std::string text;
            for (const std::string& line : CloseReport(s)) text += line + "\n";
            std::ofstream(reportFile) << text;
            return 0;
        });
        if (ended == 77) {
            std::cout << "[  SKIPPED ] no file system of its own for the test: " << m.name << "\n";
            continue;
        }
        ASSERT_EQ(ended, 0);
        std::string cause = m.cause;
        if (const size_t at = cause.find("%s"); at != std::string::npos) cause.replace(at, 2, data);
        EXPECT_EQ(testing_support::ReadText(reportFile),
                  "pool: \"" + data + "/keywords.dat\" could not be written: " + cause + "\n" + "index: \"" + data +
                      "/TDoks.dat\" could not be written: " + cause + "\n" + "settings: \"" + data +
                      "/config.ini\" could not be written: " + cause + "\n");
    }
}

// A tag's category changed in the pool reaches Find at once: dragged into
// another category, added to one, deleted from the pool, or a pool restored
// from a backup; the index's categories are then those a rebuild would give.
TEST(Session, ATagsNewCategoryInThePoolReachesFindAtOnce) {
    TempDir dir;
    Session s(dir.path());
    s.open();
    TagPool& pool = s.pool();
    const TagPool::Node* reisen = pool.add(nullptr, "Reisen");
    const TagPool::Node* karte = pool.add(reisen, "Karte");
    s.catalog().AddFileToCatalog("/r/a.pdf", Tagged("Karte;Meer"));
    s.catalog().AddFileToCatalog("/r/b.pdf", Tagged("Meer"));
    ASSERT_EQ(CategoryResults(s.catalog(), "Reisen"), std::vector<std::string>{"/r/a.pdf"});

    struct Step {
        const char* what;
        std::function<void()> change;
        std::map<std::string, std::vector<std::string>> found;  // category: documents
    } steps[] = {
        {"Karte dragged into a new category",
         [&] { pool.moveUnder(karte, pool.add(nullptr, "Familie")); },
         {{"Familie", {"/r/a.pdf"}}, {"Reisen", {}}}},
        {"Meer added to it",
         [&] { pool.add(pool.findFirst("Familie"), "Meer"); },
         {{"Familie", {"/r/a.pdf", "/r/b.pdf"}}}},
        {"Karte deleted from the pool",
         [&] { pool.remove(pool.findFirst("Karte")); },
         {{"Familie", {"/r/a.pdf", "/r/b.pdf"}}}},
        {"Meer deleted too", [&] { pool.remove(pool.findFirst("Meer")); }, {{"Familie", {}}}},
        {"a pool restored that puts Karte under Reisen",
         [&] {
             TagPool restored;
             restored.add(restored.add(nullptr, "Reisen"), "Karte");
             pool = std::move(restored);
         },
         {{"Reisen", {"/r/a.pdf"}}, {"Familie", {}}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (const auto& [category, documents] : step.found)
            EXPECT_EQ(CategoryResults(s.catalog(), category), documents) << category;
        // What a rebuild with this pool would record.
        Catalog rebuilt;
        rebuilt.SetCategoryOfTag([&](const std::string& tag) { return pool.categoryOfTag(tag); });
        rebuilt.AddFileToCatalog("/r/a.pdf", Tagged("Karte;Meer"));
        rebuilt.AddFileToCatalog("/r/b.pdf", Tagged("Meer"));
        EXPECT_EQ(IndexedCategories(s.catalog()), IndexedCategories(rebuilt));
        for (const char* tag : {"Karte", "Meer"})
            EXPECT_EQ(s.catalog().CategoryOfIndexedTag(tag), rebuilt.CategoryOfIndexedTag(tag)) << tag;
    }
}
