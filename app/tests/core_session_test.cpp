#include "app/core/session.h"

#include <gtest/gtest.h>

#include "app/core/catalog_files.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"
#include "app/tests/tagged_info.h"
#include "testing/temp_dir.h"

using namespace app;
using app::testing::Tagged;
using testing_support::ReadText;
using testing_support::TempDir;
namespace settings = platform::settings;

TEST(Session, FirstStartCreatesTheFolderAndCloseWritesOnlyItsOwnKeys) {
    TempDir dir;
    const std::string data = dir.file("deep/data");
    {
        Session s(data);
        s.Open();
        EXPECT_TRUE(platform::DirectoryExists(data));
        EXPECT_EQ(s.AppDataDir(), data + "/");
        EXPECT_FALSE(s.settingsRefused());
        EXPECT_FALSE(s.indexRefused());
        EXPECT_EQ(s.TagSeparator(), ';');
        EXPECT_EQ(s.catalog().TDoks.RecordCount(), 0u);
        EXPECT_EQ(s.StartRoot(), platform::ExecutableDir());
        EXPECT_TRUE(s.Close({dir.path() + "/", 800, 600}).empty());
    }
    EXPECT_EQ(ReadText(data + "/config.ini"),
              "[Dateien]\nVerzeichnis=" + dir.path() + "/\n\n[Form]\nWidth=800\nHeight=600\n");
    for (const char* name : CatalogTableNames) EXPECT_TRUE(platform::FileExists(CatalogFilePath(data + "/", name)));

    Session again(data);
    again.Open();
    EXPECT_EQ(again.StartRoot(), dir.path() + "/");
    EXPECT_EQ(again.Ini().ReadInteger(settings::kWidth, 0), 800);
}

TEST(Session, AVanishedRootGivesHome) {
    TempDir dir;
    testing_support::WriteText(dir.file("config.ini"), "[Dateien]\nVerzeichnis=" + dir.path() + "/gone/\n");
    Session s(dir.path());
    s.Open();
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home && platform::DirectoryExists(home));
    EXPECT_EQ(s.StartRoot(), platform::IncludeTrailingPathDelimiter(home));
}

TEST(Session, IndexSurvivesARestartAndADamagedTableIsReported) {
    TempDir dir;
    {
        Session s(dir.path());
        s.Open();
        s.catalog().AddFileToCatalog("/r/a.pdf", Tagged("x;y"));
        EXPECT_TRUE(s.Close({"/r/", 1, 1}).empty());
    }
    {
        Session s(dir.path());
        s.Open();
        EXPECT_FALSE(s.indexRefused());
        EXPECT_EQ(s.catalog().GetMatches("/r/a.pdf", false), "x;y");
    }
    testing_support::WriteText(CatalogFilePath(dir.path() + "/", "TTags"), "damaged");
    Session s(dir.path());
    s.Open();
    EXPECT_TRUE(s.indexRefused());
    EXPECT_EQ(s.catalog().DocIDOfFile("/r/a.pdf"), 1);  // the other tables load
    EXPECT_EQ(s.catalog().TTags.RecordCount(), 0u);
}

TEST(Session, AnUnreadableSettingsFileIsNeverWrittenOver) {
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {{"binary", std::string("[Form]\nWidth=1\0\x01\x02", 16)},
                          {"too large", std::string(kMaxSettingsSize + 1, 'x')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testing_support::WriteText(dir.file("config.ini"), c.content);
        Session s(dir.path());
        s.Open();
        EXPECT_TRUE(s.settingsRefused());
        EXPECT_EQ(s.Ini().ReadInteger(settings::kWidth, 7), 7);
        const auto failures = s.Close({"/", 10, 10});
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
    s.Open();
    EXPECT_TRUE(s.settingsRefused());
    EXPECT_EQ(s.Close({"/", 1, 1}).size(), 1u);
}

TEST(Session, CloseRunsEveryStepAndNamesEachFailure) {
    TempDir dir;
    Session s(dir.path());
    s.Open();
    s.Ini().WriteBool(settings::kBackup, true);
    // The old files stay; folders in the places of a new index file and of
    // the settings' temporary file make both writes fail.
    testing_support::WriteText(dir.file("TDoks.dat"), "old index");
    platform::ForceDirectories(dir.file("TMatch.dat/x"));
    platform::ForceDirectories(dir.file("config.ini/x"));
    const auto failures = s.Close({"/", 1, 1});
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
    s.Open();
    Catalog& live = s.catalog();
    live.AddFileToCatalog("/old.pdf", Tagged("o"));
    Catalog fresh;
    fresh.AddFileToCatalog("/new.pdf", Tagged("n;m"));
    s.InstallCatalog(std::move(fresh));
    EXPECT_EQ(&live, &s.catalog());
    EXPECT_EQ(live.DocIDOfFile("/old.pdf"), -1);
    EXPECT_EQ(live.TagSeparator(), ',');
    EXPECT_EQ(live.GetMatches("/new.pdf", false), "m,n");
}

// The session remembers its index files from the start on: a close that
// changed nothing takes every compressed piece over, and one after a rebuild
// was installed writes the files a save without that memory writes.
TEST(Session, CloseTakesTheUnchangedIndexFilesOverAndAfterARebuildWritesTheFreshFiles) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    {
        Session s(dir.path());
        s.Open();
        for (int d = 0; d < 50; ++d) s.catalog().AddFileToCatalog("/r/" + std::to_string(d) + ".pdf", Tagged("x;y"));
        ASSERT_TRUE(s.Close({"/r/", 1, 1}).empty());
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
        s.Open();
        ASSERT_TRUE(s.Close({"/r/", 1, 1}).empty());
        EXPECT_EQ(s.indexFiles().LastSave().reusedPieces, 4u);
        EXPECT_EQ(s.indexFiles().LastSave().deflatedPieces, 0u);
        EXPECT_EQ(files(), before);
    }
    Session s(dir.path());
    s.Open();
    Catalog rebuilt;
    rebuilt.AddFileToCatalog("/r/new.pdf", Tagged("z"));
    s.InstallCatalog(std::move(rebuilt));
    ASSERT_TRUE(s.Close({"/r/", 1, 1}).empty());
    TempDir fresh;
    SaveCatalog(s.catalog(), fresh.path() + "/");
    for (CatalogTable t : kCatalogTables)
        EXPECT_EQ(testing_support::ReadBytes(CatalogFilePath(folder, t)),
                  testing_support::ReadBytes(CatalogFilePath(fresh.path() + "/", t)))
            << CatalogTableName(t);
}
