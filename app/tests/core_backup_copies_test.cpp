/*
 * Tests the backup generations kept beside a document: the names of the copies, how the stored
 * count is limited, and how older copies rotate when the count changes. The Document helper
 * rewrites one file as "v1", "v2", … and runs BackupFile before each write. Every version gets its
 * own timestamp, so Generations can tell from a copy's text which version it holds. It then checks
 * that the copy kept that version's modification time.
 */
#include "app/core/backup_copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/tests/fake_documents.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

using namespace app;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// A document rewritten in turn with the texts "v1", "v2", ..., each write
// stamped one hour after the last and preceded by BackupFile.
struct Document {
    TempDir dir;
    std::string file = dir.file("Report.pdf");
    platform::IniFile ini;
    // Starting 100 hours in the past keeps every stamp start + v hours in the past as well.
    fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(100);
    int version = 0;

    // The document holds "v1" before any backup, so the first backup has something to copy.
    Document() { Write(); }
    void Write() {
        ++version;
        testing_support::WriteText(file, "v" + std::to_string(version));
        fs::last_write_time(file, Stamp(version));
    }
    fs::file_time_type Stamp(int v) const { return start + std::chrono::hours(v); }
    // The document is rewritten only after BackupFile succeeds; a refused backup leaves it as it
    // was.
    bool BackupAndWrite() {
        const bool ok = BackupFile(file, RulesOf(ini).backup);
        if (ok) Write();
        return ok;
    }
    // The version each generation 0..n holds ("" when missing); its mtime is checked too.
    std::vector<std::string> Generations(int n) const {
        std::vector<std::string> out;
        for (int k = 0; k <= n; ++k) {
            const std::string copy = BackupCopyPath(file, k);
            if (!platform::FileExists(copy)) {
                out.push_back("");
                continue;
            }
            const std::string text = ReadText(copy);
            out.push_back(text);
            // A copy reading "v3" gives substr(1) = "3", so its mtime must equal Stamp(3), the
            // time of the write that made that version.
            EXPECT_EQ(fs::last_write_time(copy), Stamp(std::stoi(text.substr(1)))) << copy;
        }
        return out;
    }
};

}  // namespace

TEST(BackupCopies, NamesOfTheGenerations) {
    EXPECT_EQ(BackupCopyPath("/docs/Report.pdf", 0), "/docs/.backup/Report0.pdf");
    EXPECT_EQ(BackupCopyPath("/docs/Report.pdf", 2), "/docs/.backup/Report2.pdf");
    EXPECT_EQ(BackupCopyPath("/docs/a.b.docx", 0), "/docs/.backup/a.b0.docx");
    EXPECT_EQ(BackupCopyPath("/docs/Notes", 0), "/docs/.backup/Notes0");
    EXPECT_EQ(BackupFolderOf("/docs/Notes"), "/docs/.backup");
}

TEST(BackupCopies, GenerationsHeldToZeroToFive) {
    platform::IniFile ini;
    // The count is clamped: "99" gives 5, while "-3", "x" and "" all give 0.
    const std::pair<const char*, int> cases[] = {{"", 0}, {"0", 0}, {"2", 2}, {"5", 5}, {"99", 5}, {"-3", 0}, {"x", 0}};
    for (const auto& [stored, held] : cases) {
        ini.Store(platform::settings::kBackups, stored);
        EXPECT_EQ(RulesOf(ini).backup.olderCopies, held) << stored;
    }
}

TEST(BackupCopies, RotateOlderGenerationsAndKeepTheTimes) {
    struct Case {
        const char* backups;
        int writes;
        std::vector<std::string> generations;  // 0, 1, 2, 3
    } cases[] = {
        {"0", 3, {"v3", "", "", ""}},        {"2", 3, {"v3", "v2", "v1", ""}},
        {"2", 4, {"v4", "v3", "v2", ""}},  // the state before the first write is gone
        {"99", 4, {"v4", "v3", "v2", "v1"}}, {"-3", 2, {"v2", "", "", ""}},
    };
    // For example, "2" with 4 writes leaves the document at "v5", copy 0 at "v4" and copies 1 and
    // 2 at "v3" and "v2".
    for (const auto& c : cases) {
        Document doc;
        doc.ini.Store(platform::settings::kBackups, c.backups);
        for (int i = 0; i < c.writes; ++i) ASSERT_TRUE(doc.BackupAndWrite());
        EXPECT_EQ(doc.Generations(3), c.generations) << c.backups << " x" << c.writes;
        // With at most five older copies the highest generation is 5, so copy 6 never appears.
        EXPECT_FALSE(platform::FileExists(BackupCopyPath(doc.file, 6)));
    }
}

TEST(BackupCopies, LoweringTheNumberLeavesTheOlderGenerationsAlone) {
    Document doc;
    doc.ini.Write(platform::settings::kBackups, 5);
    for (int i = 0; i < 6; ++i) doc.BackupAndWrite();
    EXPECT_EQ(doc.Generations(5), (std::vector<std::string>{"v6", "v5", "v4", "v3", "v2", "v1"}));
    doc.ini.Write(platform::settings::kBackups, 1);
    // After the count drops to 1, only copies 0 and 1 shift: "v7" goes to 0 and "v6" to 1. "v5" is
    // overwritten, and copies 2 to 5 stay as they were.
    doc.BackupAndWrite();
    EXPECT_EQ(doc.Generations(5), (std::vector<std::string>{"v7", "v6", "v4", "v3", "v2", "v1"}));
}

TEST(BackupCopies, CopyKeepsTheModeAndIsByteIdentical) {
    Document doc;
    ::chmod(doc.file.c_str(), 0640);
    ASSERT_TRUE(BackupFile(doc.file, RulesOf(doc.ini).backup));
    const std::string copy = BackupCopyPath(doc.file, 0);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testing_support::ReadBytes(copy), testing_support::ReadBytes(doc.file));
    // Nothing but the generations is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(BackupFolderOf(doc.file))) ++entries;
    // A single entry means the backup left no temporary file behind.
    EXPECT_EQ(entries, 1);
}

TEST(BackupCopies, NothingToDo) {
    TempDir dir;
    platform::IniFile ini;
    // A missing document has nothing to back up: the call succeeds and creates no folder.
    EXPECT_TRUE(BackupFile(dir.file("missing.pdf"), RulesOf(ini).backup));  // nothing to keep
    EXPECT_FALSE(platform::PathExists(dir.file(".backup")));

    Document doc;
    doc.ini.Write(platform::settings::kBackup, false);
    EXPECT_TRUE(BackupFile(doc.file, RulesOf(doc.ini).backup));
    EXPECT_FALSE(platform::PathExists(BackupFolderOf(doc.file)));
}

TEST(BackupCopies, AFileInTheFolderPlaceRefusesTheWrite) {
    Document doc;
    // A regular file where the backup folder belongs makes BackupFile fail, and it leaves that
    // file's content alone.
    testing_support::WriteText(BackupFolderOf(doc.file), "not a folder");
    EXPECT_FALSE(BackupFile(doc.file, RulesOf(doc.ini).backup));
    EXPECT_EQ(ReadText(doc.file), "v1");
    EXPECT_EQ(ReadText(BackupFolderOf(doc.file)), "not a folder");
}
