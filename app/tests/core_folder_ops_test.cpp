/*
 * Tests index row moves and removals, folder listings, moving and renaming documents, and adding,
 * renaming and deleting folders, each in a fresh temporary directory. The Folders fixture gives a
 * root with folders a/ and b/, an empty catalog, settings read through RulesOf, and a confirm
 * callback that records each name asked about and returns the answer field. Its Move hands all of
 * these to MoveDocuments, so one fixture serves a whole sequence of moves. After each call, tests
 * check both the file system (bytes, modification time, mode) and the catalog's document IDs and
 * joined tags.
 */
#include "app/core/folder_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/core/list_documents.h"
#include "app/tests/scripted_io.h"
#include "app/tests/tagged_info.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"

using namespace app;
using app::testing::Tagged;
using testing_support::ReadText;
using testing_support::TempDir;

namespace {

// Folder of MP3 sample files under MORVEL_SOURCE_DIR; the unindexed-move test copies one of them
// so the file carries real tags to be read at its new place.
const std::string kMp3 = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/mp3/";

// The result of ::stat is ignored and st starts zeroed, so a missing file reads as time 0 and mode
// 0 and fails the checks that follow.
struct stat Stat(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// A root with two folders and an index that knows some of their documents.
struct Folders {
    TempDir dir;
    // root ends with a slash, so a and b end with one too, the form used here for move targets and
    // AddFolder's parent.
    std::string root = dir.path() + "/";
    std::string a = root + "a/", b = root + "b/";
    Catalog catalog;
    platform::IniFile ini;
    std::vector<std::string> asked;
    // confirm reads answer at each call, so a test can flip it between moves; asked keeps every
    // name in order, which lets tests show that no question was put.
    bool answer = true;
    // The lambda captures this, so a copy of Folders would still write to the original's asked and
    // read the original's answer.
    ConfirmReplaceFn confirm = [this](const std::string& name) {
        asked.push_back(name);
        return answer;
    };
    Folders() {
        platform::ForceDirectories(a);
        platform::ForceDirectories(b);
    }
    std::string Put(const std::string& path, const std::string& text = "document") {
        testing_support::WriteText(path, text);
        return path;
    }
    MoveReport Move(std::vector<std::string> sources, const std::string& to) {
        // Calls the overload without a DocumentIo; the ScriptedIo test below passes one
        // explicitly.
        return MoveDocuments(sources, to, catalog, RulesOf(ini), confirm);
    }
};

}  // namespace

// ---------------------------------------------------------------- index

TEST(CatalogMove, MovedRowKeepsItsIdAndTagsAndReplacesTheTargetsRow) {
    Catalog c;
    c.AddFileToCatalog("/r/a.pdf", Tagged("x;y"));
    c.AddFileToCatalog("/r/b/a.pdf", Tagged("old;z"));
    const int32_t id = c.DocIDOfFile("/r/a.pdf");
    // The target path was already indexed, so its row is replaced: the count drops to one and the
    // moved document keeps the source's ID and tags.
    ASSERT_TRUE(c.MoveDocument("/r/a.pdf", "/r/b/a.pdf"));
    EXPECT_EQ(c.DocIDOfFile("/r/b/a.pdf"), id);
    EXPECT_EQ(c.DocIDOfFile("/r/a.pdf"), -1);
    EXPECT_EQ(c.JoinedMatches("/r/b/a.pdf", false), "x;y");
    EXPECT_EQ(c.DocumentCount(), 1u);
    // The target's tags that no other document carries went with its row.
    EXPECT_EQ(c.TagIDOfTag("old"), -1);
    EXPECT_EQ(c.TagIDOfTag("z"), -1);
    // Moving a path the index does not hold returns false and leaves the count as it was.
    EXPECT_FALSE(c.MoveDocument("/r/none.pdf", "/r/x.pdf"));
    EXPECT_EQ(c.DocumentCount(), 1u);
}

TEST(CatalogMove, RemoveDocumentDropsOrphanTagsAndCategories) {
    Catalog c;
    // Only x and y have a category, so Cat lives exactly as long as some document carries x or y.
    c.SetCategoryOfTag([](const std::string& t) { return t == "x" || t == "y" ? "Cat" : ""; });
    c.AddFileToCatalog("/r/1.pdf", Tagged("x;shared"));
    c.AddFileToCatalog("/r/2.pdf", Tagged("y;shared"));
    ASSERT_TRUE(c.RemoveDocument("/r/1.pdf"));
    EXPECT_EQ(c.TagIDOfTag("x"), -1);
    EXPECT_NE(c.TagIDOfTag("shared"), -1);
    EXPECT_NE(c.GroupIDOfGroup("Cat"), -1);  // y still has it
    EXPECT_EQ(c.JoinedMatches("shared", true), "/r/2.pdf");
    ASSERT_TRUE(c.RemoveDocument("/r/2.pdf"));
    EXPECT_EQ(c.GroupIDOfGroup("Cat"), -1);
    // Once the last document is gone, the tag, match and category tables are all empty; removing
    // it a second time returns false.
    EXPECT_EQ(c.Table(CatalogTable::TTags).RecordCount() + c.Table(CatalogTable::TMatch).RecordCount() +
                  c.Table(CatalogTable::TGroups).RecordCount(),
              0u);
    EXPECT_FALSE(c.RemoveDocument("/r/2.pdf"));
}

// ---------------------------------------------------------------- listing

TEST(ListDocuments, ListsDocumentsWithTagsAndCountsLockFiles) {
    TempDir dir;
    const std::string folder = dir.path() + "/";
    // Six files and one folder named sub.pdf; notes.txt and the folder are not documents.
    for (const char* n : {"report.pdf", "~$report.docx", "notes.txt", "B.pdf", "a.PDF", "c.mp3"})
        testing_support::WriteText(folder + n, "x");
    platform::ForceDirectories(folder + "sub.pdf");
    Catalog c;
    c.AddFileToCatalog(folder + "B.pdf", Tagged("two;one"));
    const DocumentListing l = ListDocuments(folder, c);
    // Five matches: the four listed rows plus the ~$ lock file, which is counted but not listed.
    EXPECT_EQ(l.matchingFiles, 5);
    ASSERT_EQ(l.rows.size(), 4u);
    // Rows sort without regard to case: a.PDF, B.pdf, c.mp3, report.pdf.
    EXPECT_EQ(l.rows[0].name, "a.PDF");
    EXPECT_EQ(l.rows[1].name, "B.pdf");
    EXPECT_EQ(l.rows[1].tags, c.JoinedMatches(folder + "B.pdf", false));
    // Stored as "two;one", the tags read back sorted.
    EXPECT_EQ(l.rows[1].tags, "one;two");
    EXPECT_EQ(l.rows[2].name, "c.mp3");
    EXPECT_EQ(l.rows[2].kind, DocumentKind::Mp3);
    EXPECT_EQ(l.rows[3].name, "report.pdf");
    EXPECT_EQ(l.rows[3].kind, DocumentKind::Pdf);
    EXPECT_TRUE(l.rows[3].tags.empty());
    // A folder that does not exist gives an empty listing rather than an error.
    EXPECT_EQ(ListDocuments(folder + "missing/", c).rows.size(), 0u);
}

TEST(ListDocuments, NamesSortWithoutCaseTiesByBytes) {
    EXPECT_TRUE(DocumentNameLess("a.pdf", "B.pdf"));
    EXPECT_TRUE(DocumentNameLess("B.pdf", "c.pdf"));
    // Equal without case, the tie goes by bytes: 'A' is 0x41 and 'a' is 0x61, so A.pdf comes
    // first.
    EXPECT_TRUE(DocumentNameLess("A.pdf", "a.pdf"));
    EXPECT_FALSE(DocumentNameLess("a.pdf", "A.pdf"));
}

// ---------------------------------------------------------------- moves

TEST(MoveDocuments, KeepsBytesTimesModeAndTheIndexRow) {
    Folders f;
    const std::string src = f.Put(f.a + "x.pdf", "exact bytes");
    ::chmod(src.c_str(), 0640);
    // times[0] is the access time and times[1] the modification time; only the seconds of the
    // latter, 1200000000, are checked after the move.
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 123}};
    ::utimensat(AT_FDCWD, src.c_str(), times, 0);
    f.catalog.AddFileToCatalog(src, Tagged("t1;t2"));
    const int32_t id = f.catalog.DocIDOfFile(src);

    const MoveReport r = f.Move({src}, f.b);
    EXPECT_EQ(r.moved, 1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_FALSE(platform::PathExists(src));
    EXPECT_EQ(ReadText(f.b + "x.pdf"), "exact bytes");
    EXPECT_EQ(Stat(f.b + "x.pdf").st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(Stat(f.b + "x.pdf").st_mode & 07777, 0640u);
    // The row is moved, not re-added: the ID taken before the move is found at the new path.
    EXPECT_EQ(f.catalog.DocIDOfFile(f.b + "x.pdf"), id);
    EXPECT_EQ(f.catalog.JoinedMatches(f.b + "x.pdf", false), "t1;t2");
}

TEST(MoveDocuments, AnUnindexedDocumentIsIndexedAtItsNewPlace) {
    Folders f;
    // song.mp3 is not in the catalog, so its tags after the move can only come from reading the
    // file at b.
    platform::CopyFileKeepTimes(kMp3 + "v11-track-zero-padded.mp3", f.a + "song.mp3");
    EXPECT_EQ(f.Move({f.a + "song.mp3"}, f.b).moved, 1);
    EXPECT_EQ(f.catalog.JoinedMatches(f.b + "song.mp3", false), "old;tags");
    EXPECT_EQ(f.catalog.DocIDOfFile(f.a + "song.mp3"), -1);
}

// A document the index did not know is read at its new place through the
// DocumentIo handed in (the session's, in the window), not the formats directly.
TEST(MoveDocuments, AnUnindexedDocumentIsReadThroughTheDocumentIoGiven) {
    Folders f;
    std::vector<std::string> read;
    // ScriptedIo records each path it is asked to read and fills the same tags, so the paths list
    // shows that both a move and a rename read the new path through io, in call order.
    const ScriptedIo io([&](const std::string& path, formats::Info& info) {
        read.push_back(path);
        info = Tagged("from;io");
    });
    f.Put(f.a + "moved.pdf");
    f.Put(f.a + "renamed.pdf");
    EXPECT_EQ(MoveDocuments({f.a + "moved.pdf"}, f.b, f.catalog, RulesOf(f.ini), f.confirm, io).moved, 1);
    EXPECT_EQ(RenameDocument(f.a, "renamed.pdf", "new.pdf", f.catalog, RulesOf(f.ini), io).status,
              RenameStatus::Renamed);
    EXPECT_EQ(read, (std::vector<std::string>{f.b + "moved.pdf", f.a + "new.pdf"}));
    EXPECT_EQ(f.catalog.JoinedMatches(f.b + "moved.pdf", false), "from;io");
    EXPECT_EQ(f.catalog.JoinedMatches(f.a + "new.pdf", false), "from;io");
}

TEST(MoveDocuments, OwnFolderReplaceQuestionAndOddNames) {
    Folders f;
    // Into its own folder, also by another spelling of the folder: nothing happens.
    const std::string own = f.Put(f.a + "own.pdf", "own");
    EXPECT_EQ(f.Move({own}, f.a).moved, 0);
    // b/../a/ names a itself, so this is also a move into the own folder: nothing moves and
    // nothing is asked.
    EXPECT_EQ(f.Move({own}, f.root + "b/../a/").moved, 0);
    EXPECT_EQ(ReadText(own), "own");
    EXPECT_TRUE(f.asked.empty());

    // Same name in the target: No keeps both, Yes replaces and drops the old row.
    const std::string src = f.Put(f.a + "same.pdf", "new");
    const std::string old = f.Put(f.b + "same.pdf", "old");
    f.catalog.AddFileToCatalog(old, Tagged("stale"));
    f.catalog.AddFileToCatalog(src, Tagged("fresh"));
    // With No, the source is listed in kept and counted neither as moved nor as failed, and both
    // files keep their bytes.
    f.answer = false;
    MoveReport r = f.Move({src}, f.b);
    EXPECT_EQ(r.moved, 0);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.kept.size(), 1u);
    EXPECT_EQ(ReadText(src), "new");
    EXPECT_EQ(ReadText(old), "old");
    f.answer = true;
    // With Yes, the target's bytes and tags are replaced by the source's, and stale, carried only
    // by the replaced row, leaves the index.
    r = f.Move({src}, f.b);
    EXPECT_EQ(r.moved, 1);
    // Each of the two moves asked once, by file name only.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"same.pdf", "same.pdf"}));
    EXPECT_EQ(ReadText(old), "new");
    EXPECT_EQ(f.catalog.JoinedMatches(old, false), "fresh");
    EXPECT_EQ(f.catalog.TagIDOfTag("stale"), -1);

    // ";" in a name, and two names that differ only in case, all move.
    const std::vector<std::string> odd = {f.Put(f.a + "x;y.pdf"), f.Put(f.a + "A.pdf", "upper"),
                                          f.Put(f.a + "a.pdf", "lower")};
    // a.pdf and A.pdf both land in b as two files, which needs the temporary directory to be on a
    // case-sensitive file system.
    r = f.Move(odd, f.b);
    EXPECT_EQ(r.moved, 3);
    EXPECT_TRUE(platform::FileExists(f.b + "x;y.pdf"));
    EXPECT_EQ(ReadText(f.b + "A.pdf"), "upper");
    EXPECT_EQ(ReadText(f.b + "a.pdf"), "lower");
}

TEST(MoveDocuments, FailuresLeaveTheSourceAndTheIndex) {
    Folders f;
    // A vanished source, and a folder in the target file's place.
    const std::string blocked = f.Put(f.a + "blocked.pdf", "keep me");
    platform::ForceDirectories(f.b + "blocked.pdf");
    f.catalog.AddFileToCatalog(blocked, Tagged("t"));
    // Both sources fail and failedPaths keeps them in the order given; the folder standing at the
    // target name is neither replaced nor asked about.
    const MoveReport r = f.Move({f.a + "gone.pdf", blocked}, f.b);
    EXPECT_EQ(r.moved, 0);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(r.failedPaths, (std::vector<std::string>{f.a + "gone.pdf", blocked}));
    EXPECT_EQ(ReadText(blocked), "keep me");
    EXPECT_EQ(f.catalog.JoinedMatches(blocked, false), "t");
    EXPECT_TRUE(f.asked.empty());
    // A target folder that does not exist.
    EXPECT_EQ(f.Move({blocked}, f.root + "nowhere/").failed, 1);
    EXPECT_EQ(ReadText(blocked), "keep me");
}

TEST(MoveDocuments, AcrossFileSystems) {
    struct stat shm {
    }, tmp{};
    TempDir here;
    // Equal st_dev values mean the same file system, and then this move would not cross file
    // systems, so the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(here.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    // Created outside TempDir, so the test removes it at the end; failed EXPECTs do not stop the
    // test, so that removal still runs.
    const std::string other = platform::MakeUniqueDirectory("/dev/shm", "morvel-test-");
    Folders f;
    const std::string src = f.Put(f.a + "far.pdf", "travels");
    struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, src.c_str(), times, 0);
    ::chmod(src.c_str(), 0604);
    f.catalog.AddFileToCatalog(src, Tagged("far"));
    const MoveReport r = f.Move({src}, other + "/");
    EXPECT_EQ(r.moved, 1);
    EXPECT_FALSE(platform::PathExists(src));
    EXPECT_EQ(ReadText(other + "/far.pdf"), "travels");
    // Across file systems the move still keeps the modification time and the mode bits.
    EXPECT_EQ(Stat(other + "/far.pdf").st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(Stat(other + "/far.pdf").st_mode & 07777, 0604u);
    EXPECT_EQ(f.catalog.JoinedMatches(other + "/far.pdf", false), "far");
    platform::RemoveTree(other);
}

// ---------------------------------------------------------------- renames

TEST(RenameDocument, Table) {
    struct Case {
        std::string newName;
        RenameStatus want;
    };
    // Existing targets, separators, empty and dot names, and an embedded NUL (a seven-byte string)
    // all fail; the same name is Unchanged, while a change of case alone renames.
    const Case cases[] = {
        {"new.pdf", RenameStatus::Renamed},   {"other.pdf", RenameStatus::Failed},  // exists
        {"../x.pdf", RenameStatus::Failed},   {"a/b.pdf", RenameStatus::Failed},
        {"", RenameStatus::Failed},           {".", RenameStatus::Failed},
        {"..", RenameStatus::Failed},         {std::string("n\0l.pdf", 7), RenameStatus::Failed},
        {"doc.pdf", RenameStatus::Unchanged}, {"DOC.pdf", RenameStatus::Renamed},  // case only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        // A new fixture per case, so a rename in one case never shows in the next.
        Folders f;
        f.Put(f.a + "doc.pdf", "mine");
        f.Put(f.a + "other.pdf", "theirs");
        f.catalog.AddFileToCatalog(f.a + "doc.pdf", Tagged("k"));
        const int32_t id = f.catalog.DocIDOfFile(f.a + "doc.pdf");
        EXPECT_EQ(RenameDocument(f.a, "doc.pdf", c.newName, f.catalog, RulesOf(f.ini)).status, c.want);
        EXPECT_EQ(ReadText(f.a + "other.pdf"), "theirs");
        // Renamed cases are checked at the new name; all others must leave the bytes and the ID at
        // doc.pdf.
        const std::string now = c.want == RenameStatus::Renamed ? f.a + c.newName : f.a + "doc.pdf";
        EXPECT_EQ(ReadText(now), "mine");
        EXPECT_EQ(f.catalog.DocIDOfFile(now), id);
        EXPECT_EQ(f.catalog.DocumentCount(), 1u);
        // Shows that ../x.pdf did not create a file in the root above a.
        EXPECT_FALSE(platform::PathExists(f.root + "x.pdf"));
    }
}

// A second name of the same file (a hard link) or a link to it is an existing
// file like any other: the rename fails and both names stay as they were.
TEST(RenameDocument, AnotherNameOfTheSameFileIsNotReplaced) {
    for (const bool hardLink : {true, false}) {
        SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
        Folders f;
        f.Put(f.a + "doc.pdf", "mine");
        if (hardLink)
            ASSERT_EQ(::link((f.a + "doc.pdf").c_str(), (f.a + "other.pdf").c_str()), 0);
        else
            ASSERT_EQ(::symlink("doc.pdf", (f.a + "other.pdf").c_str()), 0);
        f.catalog.AddFileToCatalog(f.a + "doc.pdf", Tagged("k"));
        f.catalog.AddFileToCatalog(f.a + "other.pdf", Tagged("t"));
        EXPECT_EQ(RenameDocument(f.a, "doc.pdf", "other.pdf", f.catalog, RulesOf(f.ini)).status, RenameStatus::Failed);
        EXPECT_EQ(ReadText(f.a + "doc.pdf"), "mine");
        struct stat st {};
        // lstat examines the link itself, so a symbolic link must still be one after the failed
        // rename.
        ASSERT_EQ(::lstat((f.a + "other.pdf").c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), !hardLink);
        EXPECT_NE(f.catalog.DocIDOfFile(f.a + "doc.pdf"), -1);
        EXPECT_EQ(f.catalog.JoinedMatches(f.a + "other.pdf", false), "t");
    }
}

// ---------------------------------------------------------------- folders

TEST(FolderOps, AddFolderMakesLevelsButStaysBelowTheRoot) {
    Folders f;
    std::string created;
    // x/y makes both levels at once; created gets the new folder's full path with a trailing
    // slash.
    EXPECT_EQ(AddFolder(f.root, f.a, "x/y", created), AddFolderStatus::Created);
    EXPECT_EQ(created, f.a + "x/y/");
    EXPECT_TRUE(platform::DirectoryExists(f.a + "x/y"));
    EXPECT_EQ(AddFolder(f.root, f.a, "x/y", created), AddFolderStatus::Failed);  // exists
    EXPECT_EQ(AddFolder(f.root, f.a, "", created), AddFolderStatus::Nothing);
    EXPECT_EQ(AddFolder(f.root, f.a, "../../z", created), AddFolderStatus::Failed);
    EXPECT_EQ(AddFolder(f.root, f.a, "..", created), AddFolderStatus::Failed);
    EXPECT_EQ(AddFolder(f.root, f.a, "/tmp/abs", created), AddFolderStatus::Failed);
    // ../c from a resolves to root/c, which is still below the root, so it is allowed.
    EXPECT_EQ(AddFolder(f.root, f.a, "../c", created), AddFolderStatus::Created);  // still below the root
    EXPECT_EQ(created, f.root + "c/");
    // The rejected ../../z must not have created z beside the temporary directory.
    EXPECT_FALSE(platform::PathExists(platform::ExtractFileDir(f.dir.path()) + "/z"));
    f.Put(f.a + "file");
    // A path that runs through a file cannot be made into folders.
    EXPECT_EQ(AddFolder(f.root, f.a, "file/sub", created), AddFolderStatus::Failed);
}

TEST(FolderOps, RenameAndDeleteFolders) {
    Folders f;
    // A name repeated higher up in the path stays.
    platform::ForceDirectories(f.a + "a");
    std::string renamed;
    EXPECT_EQ(RenameFolder(f.a + "a/", "q", renamed).status, RenameStatus::Renamed);
    EXPECT_EQ(renamed, f.a + "q/");
    EXPECT_TRUE(platform::DirectoryExists(f.a + "q"));
    EXPECT_TRUE(platform::DirectoryExists(f.a));
    EXPECT_EQ(RenameFolder(f.a + "q/", "q", renamed).status, RenameStatus::Unchanged);
    // Renaming b to a fails because root/a already exists, and b stays.
    EXPECT_EQ(RenameFolder(f.b, "a", renamed).status, RenameStatus::Failed);  // exists
    for (const char* bad : {"", ".", "..", "x/y"})
        EXPECT_EQ(RenameFolder(f.b, bad, renamed).status, RenameStatus::Failed);
    EXPECT_TRUE(platform::DirectoryExists(f.b));

    f.Put(f.b + "doc.pdf");
    // A folder holding a file is reported NotEmpty and its file stays; a folder already deleted
    // reports Failed.
    EXPECT_EQ(DeleteFolder(f.b), DeleteFolderStatus::NotEmpty);
    EXPECT_TRUE(platform::FileExists(f.b + "doc.pdf"));
    EXPECT_EQ(DeleteFolder(f.a + "q/"), DeleteFolderStatus::Deleted);
    EXPECT_FALSE(platform::PathExists(f.a + "q"));
    EXPECT_EQ(DeleteFolder(f.a + "q/"), DeleteFolderStatus::Failed);
    // f.a + "x/" was never created in this fixture, yet its parent is still returned, with a
    // trailing slash.
    EXPECT_EQ(ParentFolder(f.a + "x/"), f.a);
}
