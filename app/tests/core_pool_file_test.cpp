/*
 * Tests the storage of the tag pool. PoolStore loads at start with a fixed fallback order, keeps
 * damaged files as numbered .bad copies, and refuses to overwrite a damaged file it could not
 * copy. The backup and restore dialogs are driven by a FakePrompter, which answers from its queued
 * paths, ends as Cancelled when none is queued, and records each dialog and its start folder. Pool
 * text uses CRLF line ends and one tab per level of depth. Each test works in TempDir folders and
 * checks the bytes on disk, SerializePool, and the returned notice or outcome records.
 */
#include "app/core/pool_file.h"

#include <gtest/gtest.h>

#include "app/core/pool_backup.h"
#include "app/index/catalog_files.h"
#include "app/tests/fake_prompter.h"
#include "platform/file_reading.h"
#include "platform/ini_file.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

std::string ReadText(const std::string& path) {
    // The whole file as a string, so contents can be compared byte for byte, carriage returns
    // included.
    const auto bytes = platform::ReadWholeFile(path);
    return {bytes.begin(), bytes.end()};
}

// Two categories with tags one tab deep, five nodes in all; tests compare serialized pools against
// this text exactly.
const std::string kPool = "Projects\r\n\tAlpha\r\n\tBeta\r\nYears\r\n\t2024\r\n";
// Dialog title and filter; the prompter records a dialog as "save: title" or "open: title".
const PoolDialogTexts kTexts{"title", "*.dat (*.dat)"};

}  // namespace

TEST(PoolStore, StartsFromKeywordsDatThenExampleDatThenEmpty) {
    TempDir data, program, backups;
    platform::IniFile ini;
    TagPool pool;
    PoolStore store(data.path());
    // keywords.dat lives directly in the data folder.
    EXPECT_EQ(store.path(), data.path() + "/keywords.dat");

    // Nothing anywhere: an empty pool.
    EXPECT_FALSE(store.loadAtStart(pool, ini, program.path() + "/"));
    EXPECT_TRUE(pool.empty());

    // Example.dat beside the program.
    testing_support::WriteText(program.file("Example.dat"), "Program\r\n");
    EXPECT_FALSE(store.loadAtStart(pool, ini, program.path() + "/"));
    EXPECT_EQ(pool.categories(), std::vector<std::string>{"Program"});

    // "BackupPath" set (with or without its delimiter) wins over the program's folder.
    testing_support::WriteText(backups.file("Example.dat"), "Backup\r\n");
    // The backup folder is found whether or not the setting ends with a delimiter.
    for (const std::string& set : {backups.path(), backups.path() + "/"}) {
        ini.Write(platform::settings::kBackupPath, set);
        EXPECT_FALSE(store.loadAtStart(pool, ini, program.path() + "/"));
        EXPECT_EQ(pool.categories(), std::vector<std::string>{"Backup"});
    }
    // Set but empty (a first-use Cancel stored it): the program's folder.
    ini.Write(platform::settings::kBackupPath, "");
    store.loadAtStart(pool, ini, program.path() + "/");
    EXPECT_EQ(pool.categories(), std::vector<std::string>{"Program"});
    EXPECT_EQ(PoolBackupFolder(ini, ""), "");  // never "/Example.dat"

    // keywords.dat wins over both.
    testing_support::WriteText(store.path(), kPool);
    EXPECT_FALSE(store.loadAtStart(pool, ini, program.path() + "/"));
    // keywords.dat is read back and serializes to exactly its own text.
    EXPECT_EQ(SerializePool(pool), kPool);
}

TEST(PoolStore, ADamagedKeywordsDatIsKeptOnceBeforeAnyWrite) {
    TempDir data, program;
    const platform::IniFile ini;
    PoolStore store(data.path());
    // The third line jumps from one tab to three, which is a LevelJump; reading stops there, so
    // the later category "Lost" is dropped.
    const std::string damaged = "Kept\r\n\tone\r\n\t\t\tjump\r\nLost\r\n";
    testing_support::WriteText(store.path(), damaged);
    testing_support::WriteText(store.path() + ".bad", "an older copy");

    TagPool pool;
    const auto notice = store.loadAtStart(pool, ini, program.path() + "/");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->file, store.path());
    EXPECT_EQ(notice->error, PoolReadError::LevelJump);
    EXPECT_EQ(notice->line, 3);
    EXPECT_EQ(notice->keptCopy, store.path() + ".bad1");  // the next free name
    EXPECT_FALSE(notice->copyFailed);
    EXPECT_EQ(ReadText(store.path() + ".bad1"), damaged);
    // An existing .bad is left intact, and the damaged text goes to the next numbered name.
    EXPECT_EQ(ReadText(store.path() + ".bad"), "an older copy");
    EXPECT_EQ(SerializePool(pool), "Kept\r\n\tone\r\n");  // the nodes read before the fault

    // The next write goes ahead; the copy stays.
    EXPECT_TRUE(store.save(pool).ok);
    EXPECT_EQ(ReadText(store.path()), "Kept\r\n\tone\r\n");
    EXPECT_EQ(ReadText(store.path() + ".bad1"), damaged);
}

// A keywords.dat cut short in the middle of its last line (by another
// program, a full disk or a copy that ended early) is reported and kept, and
// what is written at close holds no node cut short.
TEST(PoolStore, AKeywordsDatCutInItsLastLineIsReportedAndKept) {
    TempDir data, program;
    const platform::IniFile ini;
    PoolStore store(data.path());
    // Dropping the last four characters leaves the final tag without its line end and cut
    // mid-word.
    const std::string cut = kPool.substr(0, kPool.size() - 4);  // "...Years\r\n\t20"
    testing_support::WriteText(store.path(), cut);

    TagPool pool;
    const auto notice = store.loadAtStart(pool, ini, program.path() + "/");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->file, store.path());
    EXPECT_EQ(notice->error, PoolReadError::CutShort);
    EXPECT_EQ(notice->line, 5);
    // Here the plain .bad name is free, so no number is added.
    EXPECT_EQ(notice->keptCopy, store.path() + ".bad");
    EXPECT_EQ(ReadText(store.path() + ".bad"), cut);
    // The cut node is reported as CutShort on the fifth line and is not added to the pool.
    EXPECT_EQ(SerializePool(pool), "Projects\r\n\tAlpha\r\n\tBeta\r\nYears\r\n");
    EXPECT_TRUE(store.save(pool).ok);
    EXPECT_EQ(ReadText(store.path()), "Projects\r\n\tAlpha\r\n\tBeta\r\nYears\r\n");

    // The next start reads what was written without a word.
    EXPECT_FALSE(store.loadAtStart(pool, ini, program.path() + "/"));
}

TEST(PoolStore, WhenTheDamagedFileCannotBeKeptNothingOverwritesIt) {
    TempDir data, program;
    const platform::IniFile ini;
    PoolStore store(data.path());
    platform::ForceDirectories(store.path());  // "keywords.dat" is a folder: unreadable, uncopyable
    TagPool pool;
    const auto notice = store.loadAtStart(pool, ini, program.path() + "/");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->error, PoolReadError::Unreadable);
    EXPECT_TRUE(notice->copyFailed);
    // Adding a tag gives save something to write; it is still refused because the damaged file
    // could not be kept.
    pool.add(nullptr, "new");
    const PoolWriteResult w = store.save(pool);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.blocked);
    EXPECT_TRUE(platform::DirectoryExists(store.path()));
}

TEST(PoolStore, AFailedWriteKeepsTheOldBytes) {
    TempDir data;
    PoolStore store(data.path());
    testing_support::WriteText(store.path(), kPool);
    TagPool pool = std::move(ParsePool(kPool).pool);
    // Two hundred more categories push the text past the 1000-byte limit; with kPool's five nodes,
    // that gives a size of 205.
    for (int i = 0; i < 200; ++i) pool.add(nullptr, "category number " + std::to_string(i));
    PoolWriteResult w;
    {
        const testing_support::FileSizeLimit limit(1000);
        w = store.save(pool);
    }
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(w.blocked);
    EXPECT_EQ(w.file, store.path());
    EXPECT_FALSE(w.reason.empty());
    // A failed save names the file and gives a reason, is not marked as blocked, and keeps
    // keywords.dat's old bytes.
    EXPECT_EQ(ReadText(store.path()), kPool);
    EXPECT_EQ(pool.size(), 205u);  // the pool in memory keeps the change
}

TEST(PoolBackup, WritesTheBytesAndRemembersTheFolder) {
    TempDir data, target;
    platform::IniFile ini;
    FakePrompter prompter;
    const TagPool pool = std::move(ParsePool(kPool).pool);
    std::string last;

    // First use, Cancel: "BackupPath" becomes "".
    ini.Write(platform::settings::kBackupPath, "/somewhere/");
    // With no queued path the dialog ends as Cancelled; it still opened at the stored folder.
    EXPECT_EQ(BackupPool(pool, ini, prompter, last, kTexts, "/program/").kind, PoolBackupOutcome::Cancelled);
    // A Cancel on first use stores BackupPath as empty rather than removing it.
    EXPECT_TRUE(ini.ValueExists(platform::settings::kBackupPath));
    EXPECT_EQ(ini.Stored(platform::settings::kBackupPath), "");
    EXPECT_EQ(prompter.dialogStarts.back(), "/somewhere/");

    // OK: the bytes, and the folder with its delimiter.
    prompter.paths.push_back(target.file("pool.dat"));
    EXPECT_EQ(BackupPool(pool, ini, prompter, last, kTexts, "/program/").kind, PoolBackupOutcome::Written);
    EXPECT_EQ(ReadText(target.file("pool.dat")), kPool);
    // The folder of the chosen file is stored with its trailing delimiter.
    EXPECT_EQ(ini.Stored(platform::settings::kBackupPath), target.path() + "/");
    EXPECT_EQ(prompter.dialogs.back(), "save: title");

    // A later Cancel keeps the folder of the last file name.
    ini.Write(platform::settings::kBackupPath, "");
    // With BackupPath empty, the dialog starts in the folder of the last chosen file, and Cancel
    // stores that folder.
    EXPECT_EQ(BackupPool(pool, ini, prompter, last, kTexts, "/program/").kind, PoolBackupOutcome::Cancelled);
    EXPECT_EQ(ini.Stored(platform::settings::kBackupPath), target.path() + "/");
    EXPECT_EQ(prompter.dialogStarts.back(), target.path() + "/");

    // A folder as target: a failure that changes nothing.
    ini.Write(platform::settings::kBackupPath, "/before/");
    platform::ForceDirectories(target.file("folder.dat"));
    prompter.paths.push_back(target.file("folder.dat"));
    // When the target is a folder, the write fails, BackupPath stays "/before/", and `last` keeps
    // the previous good file.
    const PoolBackupOutcome f = BackupPool(pool, ini, prompter, last, kTexts, "/program/");
    EXPECT_EQ(f.kind, PoolBackupOutcome::Failed);
    EXPECT_EQ(f.write.file, target.file("folder.dat"));
    EXPECT_FALSE(f.write.reason.empty());
    EXPECT_EQ(ini.Stored(platform::settings::kBackupPath), "/before/");
    EXPECT_EQ(last, target.file("pool.dat"));
    // A folder that does not exist.
    prompter.paths.push_back(target.file("missing/pool.dat"));
    EXPECT_EQ(BackupPool(pool, ini, prompter, last, kTexts, "/program/").kind, PoolBackupOutcome::Failed);
}

TEST(PoolRestore, ReplacesThePoolOnlyWithAGoodFile) {
    TempDir dir, program;
    platform::IniFile ini;
    FakePrompter prompter;
    TagPool pool = std::move(ParsePool("Mine\r\n").pool);

    // A real index file, picked in the "*.dat" dialog.
    Catalog catalog;
    formats::Info info;
    info.Keywords = "alpha;beta;gamma";
    // Twenty documents that share tags; SaveCatalog writes the index files, TDoks.dat among them,
    // into dir.
    for (int i = 0; i < 20; ++i) catalog.AddFileToCatalog("/docs/document" + std::to_string(i) + ".pdf", info);
    SaveCatalog(catalog, dir.path() + "/");
    testing_support::WriteText(dir.file("damaged.dat"), "A\r\n\tb\r\n\t\t\tc\r\n");
    testing_support::WriteText(dir.file("good.dat"), kPool);

    struct Case {
        std::string file;
        PoolRestoreOutcome::Kind kind;
        PoolReadError error;
    };
    // Each bad choice fails with its own error and leaves the pool unchanged.
    const Case cases[] = {
        {dir.file("TDoks.dat"), PoolRestoreOutcome::Failed, PoolReadError::NotPoolFile},
        {dir.file("damaged.dat"), PoolRestoreOutcome::Failed, PoolReadError::LevelJump},
        {dir.file("missing.dat"), PoolRestoreOutcome::Failed, PoolReadError::Unreadable},
    };
    for (const Case& c : cases) {
        prompter.paths.push_back(c.file);
        const PoolRestoreOutcome r = RestorePool(pool, ini, prompter, kTexts, program.path() + "/");
        EXPECT_EQ(r.kind, c.kind) << c.file;
        EXPECT_EQ(r.error, c.error) << c.file;
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(SerializePool(pool), "Mine\r\n") << c.file;
    }
    // With the queue empty the dialog is cancelled; since BackupPath is unset, it starts in the
    // program folder.
    EXPECT_EQ(RestorePool(pool, ini, prompter, kTexts, program.path() + "/").kind, PoolRestoreOutcome::Cancelled);
    EXPECT_EQ(prompter.dialogStarts.back(), program.path() + "/");

    // Once BackupPath is set, the open dialog starts there.
    ini.Write(platform::settings::kBackupPath, dir.path() + "/");
    prompter.paths.push_back(dir.file("good.dat"));
    EXPECT_EQ(RestorePool(pool, ini, prompter, kTexts, program.path() + "/").kind, PoolRestoreOutcome::Restored);
    EXPECT_EQ(prompter.dialogStarts.back(), dir.path() + "/");
    EXPECT_EQ(prompter.dialogs.back(), "open: title");
    EXPECT_EQ(SerializePool(pool), kPool);
    // The restored pool maps each tag to its category.
    EXPECT_EQ(pool.categoryOfTag("Alpha"), "Projects");
}

TEST(PoolStore, TheShippedExampleIsAGoodPoolFile) {
    const std::string example = std::string(MORVEL_SOURCE_DIR) + "/app/resources/Example.dat";
    // The file shipped in resources must parse without error and give a non-empty pool.
    const PoolParseResult r = ReadPoolFile(example);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.pool.empty());
    EXPECT_EQ(SerializePool(r.pool), ReadText(example));  // sorted and in the file's own form
}
