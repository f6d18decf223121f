/*
 * Tests the catalog rebuild: how documents under a root are listed by mask in case-insensitive
 * order, which backup folders and lock files a rebuild passes over, and what BuildCatalog records,
 * counts and reports. A Tree fixture copies real MP3 fixtures into a temporary folder, some of
 * them where they must be skipped, and Docs reads back the indexed paths from the TDoks table.
 * Parameterised tests run with one reader and with four, and expect the same documents, order,
 * counts, failures and progress calls either way. Further tests cover cancellation, non-standard
 * exceptions, byte-identical saved index files and the status text.
 */
#include "app/core/catalog_rebuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "app/core/metadata_io.h"
#include "app/index/catalog_files.h"
#include "app/tests/scripted_io.h"
#include "platform/ascii.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

// Ends with a slash so fixture names can be appended directly.
const std::string kMp3 = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/mp3/";

// A small collection of real MP3 documents, with the places a rebuild passes over.
struct Tree {
    // Declared before root on purpose: members are initialised in declaration order, so root reads
    // the path of a directory that already exists.
    TempDir dir;
    std::string root = dir.path() + "/";
    // Nine files in all: five are expected in the index (A.MP3, b.mp3, sub/c.mp3,
    // sub/deeper/d.Mp3, sub/short.mp3), the two .backup copies and the ~$ lock file are skipped by
    // the rebuild, and notes.txt falls outside the mask.
    Tree() {
        Put("A.MP3", "latin1-space-padded.mp3");    // café;bär
        Put("b.mp3", "v11-track-zero-padded.mp3");  // old;tags
        Put("sub/c.mp3", "no-tag.mp3");
        Put("sub/deeper/d.Mp3", "v11-track-zero-padded.mp3");
        Put("sub/short.mp3", "short.mp3");  // too short for a tag block
        Put(".backup/b.mp3", "v11-track-zero-padded.mp3");
        Put("sub/.backup/c.mp3", "v11-track-zero-padded.mp3");
        Put("~$lock.mp3", "v11-track-zero-padded.mp3");
        testing_support::WriteText(root + "notes.txt", "not a document");
    }
    void Put(const std::string& rel, const std::string& fixture) {
        // Parent folders are created first, since the fixtures go several levels deep.
        platform::ForceDirectories(platform::ExtractFileDir(root + rel));
        platform::CopyFileKeepTimes(kMp3 + fixture, root + rel);
    }
    // Keeps the order given, so callers list the names in the order the rebuild is expected to
    // record them.
    std::vector<std::string> Paths(std::initializer_list<const char*> rels) const {
        std::vector<std::string> out;
        for (const char* r : rels) out.push_back(root + r);
        return out;
    }
};

// Collects the dokFile column of each TDoks row in the order ForEachRow visits them; the tests
// compare this with sorted lists.
std::vector<std::string> Docs(const Catalog& c) {
    std::vector<std::string> out;
    c.Table(CatalogTable::TDoks).ForEachRow([&](platform::RowId r) {
        out.push_back(c.Table(CatalogTable::TDoks).GetText(r, Catalog::dokFile));
    });
    return out;
}

// The sequential rebuild and the parallel one with several readers: both
// must give the same index.
class CatalogRebuildRun : public ::testing::TestWithParam<int> {
protected:
    int Readers() const { return GetParam(); }
};

// Names the instantiations by reader count: parameter 1 becomes "Sequential", any other
// "Parallel".
INSTANTIATE_TEST_SUITE_P(Readers, CatalogRebuildRun, ::testing::Values(1, 4),
                         [](const auto& run) { return run.param == 1 ? "Sequential" : "Parallel"; });

// Saves the whole catalog into a fresh temporary folder and returns the raw bytes of one table's
// file, so two catalogs can be compared file by file.
std::vector<uint8_t> IndexFileBytes(const Catalog& c, const char* table) {
    TempDir dir;
    SaveCatalog(c, dir.path() + "/");
    return testing_support::ReadBytes(CatalogFilePath(dir.path() + "/", table));
}

}  // namespace

// Of the eighteen files, k.jpeg, n.mp4, t.txt and noext fall outside the mask and sub/w.pdf lies
// below the root, leaving thirteen at the top level; Y.DOCX and p.Pptx show that extensions match
// without regard to case.
TEST(CatalogRebuild, ListsDocumentsByMaskSortedWithoutRegardToCase) {
    TempDir dir;
    const char* names[] = {"x.pdf", "Y.DOCX", "z.xlsx",    "p.Pptx",       "o.odt",  "s.ods",
                           "q.odp", "g.odg",  "j.jpg",     "m.mp3",        "k.jpeg", "n.mp4",
                           "t.txt", "noext",  "sub/w.pdf", "\xC3\xA4.pdf", "B.mp3",  "a.pdf"};
    for (const char* n : names) {
        // Needed only for sub/w.pdf, the one name with a folder.
        platform::ForceDirectories(platform::ExtractFileDir(dir.file(n)));
        testing_support::WriteText(dir.file(n), "x");
    }
    std::vector<std::string> want;
    // "ä" beside its base letter, after "a"; "B" among the lower-case letters.
    for (const char* n : {"a.pdf", "\xC3\xA4.pdf", "B.mp3", "g.odg", "j.jpg", "m.mp3", "o.odt", "p.Pptx", "q.odp",
                          "s.ods", "x.pdf", "Y.DOCX", "z.xlsx"})
        want.push_back(dir.file(n));
    EXPECT_EQ(ListCatalogFiles(dir.path(), false), want);
    want.insert(want.begin() + 10, dir.file("sub/w.pdf"));  // "sub/" sorts between "s.ods" and "x.pdf"
    EXPECT_EQ(ListCatalogFiles(dir.path(), true), want);
}

// A path is skipped when a folder named exactly ".backup" lies below the root, or when the file
// name itself starts with "~$"; a trailing slash on the root changes nothing.
TEST(CatalogRebuild, SkipRules) {
    const struct {
        std::string root, path;
        bool skipped;
    } cases[] = {
        {"/r", "/r/.backup/a.pdf", true},
        {"/r/", "/r/.backup/a.pdf", true},
        {"/r", "/r/sub/.backup/a.pdf", true},
        {"/r", "/r/old.backups/a.pdf", false},  // only a folder named exactly so
        {"/r", "/r/a.backup.pdf", false},
        {"/r", "/r/x.backup/a.pdf", false},
        {"/r", "/r/.Backup/a.pdf", false},  // same case only
        // Root itself and what lies above it do not count.
        {"/home/my.backups", "/home/my.backups/a.pdf", false},
        {"/home/x.backup/", "/home/x.backup/a.pdf", false},
        {"/home/.backup", "/home/.backup/a.pdf", false},
        {"/home/.backup/", "/home/.backup/.backup/a.pdf", true},
        {"/.backup/r", "/.backup/r/sub/a.pdf", false},
        {"/r", "/r/~$report.docx", true},
        {"/r", "/r/x~$report.docx", false},
        {"/r", "/r/~$dir/report.docx", false},  // only the file name counts
        {"/r", "/r/report.docx", false},
    };
    // The message names the root and path, so a failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(SkippedByRebuild(c.root, c.path), c.skipped) << c.root << " " << c.path;
}

// A root whose own name, or that of a folder above it, holds ".backup" is
// indexed; only its backup folders are passed over.
TEST(CatalogRebuild, RootsNamedLikeBackupFoldersAreIndexed) {
    // Each root gets five copies of the tagged fixture: two inside .backup folders, three that
    // must be indexed.
    for (const std::string name : {"my.backups", "x.backup", ".backup", "plain"}) {
        for (const std::string end : {"", "/"}) {
            SCOPED_TRACE(name + end);
            TempDir dir;
            const std::string folder = dir.path() + "/" + name + "/";
            for (const char* rel : {"a.mp3", ".backup/a.mp3", "sub/b.mp3", "sub/.backup/b.mp3", "old.backups/c.mp3"}) {
                platform::ForceDirectories(platform::ExtractFileDir(folder + rel));
                platform::CopyFileKeepTimes(kMp3 + "v11-track-zero-padded.mp3", folder + rel);
            }
            const std::string root = dir.path() + "/" + name + end;
            // Listing applies no skip rules: all five files are returned, and only the rebuild
            // passes over the two in .backup.
            EXPECT_EQ(ListCatalogFiles(root, true).size(), 5u);
            platform::IniFile ini;
            Catalog c;
            // An empty settings file gives the default rules, which include subfolders.
            const RebuildResult r = BuildCatalog(c, root, RulesOf(ini));
            // The paths are built from folder, which ends in a slash, so the rebuild must give the
            // same paths whether the root has a trailing slash or not.
            const std::vector<std::string> want = {folder + "a.mp3", folder + "old.backups/c.mp3",
                                                   folder + "sub/b.mp3"};
            EXPECT_EQ(Docs(c), want);
            EXPECT_EQ(r.Indexed, 3);
            // All three copies carry the "old" tag, so looking up that tag returns every indexed
            // path joined by ';'.
            EXPECT_EQ(c.JoinedMatches("old", true), formats::JoinDelimited(want, ';'));
        }
    }
}

TEST_P(CatalogRebuildRun, IndexesTheTreeInSortedOrderAndPassesOverSkippedFiles) {
    Tree t;
    platform::IniFile ini;
    Catalog c;
    c.AddFileToCatalog("/stale/doc.pdf", formats::Info{});  // a rebuild starts from scratch
    std::vector<std::string> progress;
    RebuildCallbacks cb;
    const auto caller = std::this_thread::get_id();
    // Progress must be reported on the calling thread even with several readers, counting from 1
    // without gaps.
    cb.Progress = [&](const std::string& path, int count) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(count, int(progress.size()) + 1);
        progress.push_back(path);
    };
    const RebuildResult r = BuildCatalog(c, t.root, RulesOf(ini), cb, Readers());

    const auto want = t.Paths({"A.MP3", "b.mp3", "sub/c.mp3", "sub/deeper/d.Mp3", "sub/short.mp3"});
    EXPECT_EQ(Docs(c), want);
    EXPECT_EQ(progress, want);
    EXPECT_EQ(r.Count, 5);
    EXPECT_EQ(r.Indexed, 5);
    EXPECT_EQ(r.Failures, 0);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_GE(r.Seconds, 0.0);
    // Document ids are handed out in sorted path order, whichever reader finishes first.
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(c.FileOfDocID(id), want[size_t(id - 1)]) << "keys follow the sorted paths";
    EXPECT_EQ(c.JoinedMatches("old", true), t.root + "b.mp3;" + t.root + "sub/deeper/d.Mp3");
    EXPECT_EQ(c.JoinedMatches(t.root + "A.MP3", false), "b\xC3\xA4r;caf\xC3\xA9");
    // A document without a tag block is still indexed; it simply has no matches.
    EXPECT_EQ(c.JoinedMatches(t.root + "sub/c.mp3", false), "");
    EXPECT_EQ(ini.ToText(), "") << "the rebuild writes no settings";
}

TEST(CatalogRebuild, WithoutSubfoldersOnlyTheRootsDocuments) {
    Tree t;
    platform::IniFile ini;
    // With Include_subs off, only the two MP3 files directly in the root are taken.
    ini.WriteBool("Prompts", "Include_subs", false);
    Catalog c;
    const RebuildResult r = BuildCatalog(c, t.root, RulesOf(ini));
    EXPECT_EQ(Docs(c), t.Paths({"A.MP3", "b.mp3"}));
    EXPECT_EQ(r.Count, 2);
}

TEST_P(CatalogRebuildRun, UnreadableDocumentsAreCountedAndTheRebuildGoesOn) {
    Tree t;
    platform::IniFile ini;
    Catalog c;
    RebuildCallbacks cb;
    // Replaces real reading: b.mp3 fails with a std::exception, c.mp3 is left empty, and every
    // other path is read normally.
    const ScriptedIo io([&](const std::string& path, formats::Info& info) {
        if (path == t.root + "b.mp3") throw std::runtime_error("cannot read");
        // A reader that fills nothing for c.mp3: the record must not hold b's tags.
        if (path == t.root + "sub/c.mp3") return;
        ReadMetaData(path, info, RulesOf(ini).read);
    });
    cb.Io = &io;
    const RebuildResult r = BuildCatalog(c, t.root, RulesOf(ini), cb, Readers());
    EXPECT_EQ(r.Count, 5);
    EXPECT_EQ(r.Indexed, 4);
    EXPECT_EQ(r.Failures, 1);
    // The failed document is named, counted, and left out of the index, while the rebuild carries
    // on with the rest.
    EXPECT_EQ(r.FailedFiles, t.Paths({"b.mp3"}));
    EXPECT_EQ(Docs(c), t.Paths({"A.MP3", "sub/c.mp3", "sub/deeper/d.Mp3", "sub/short.mp3"}));
    EXPECT_EQ(c.JoinedMatches(t.root + "sub/c.mp3", false), "");
    // Only d.Mp3 still matches "old", because b.mp3 failed and was never recorded.
    EXPECT_EQ(c.JoinedMatches("old", true), t.root + "sub/deeper/d.Mp3");
}

// Seven files: the lock file and the .backup copy are skipped, leaving a count of five, and
// broken.docx fails in its reader, leaving four indexed.
TEST_P(CatalogRebuildRun, DocumentsOfEveryReaderAndABrokenOne) {
    const std::string data = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/";
    TempDir dir;
    const std::string root = dir.path() + "/";
    const struct {
        const char* as;
        const char* fixture;
    } files[] = {
        {"report.pdf", "pdf/classic.pdf"},
        {"letters/notes.odt", "office/several-keywords.odt"},
        {"letters/trip.docx", "office/w3cdtf-dates.docx"},
        {"letters/broken.docx", "office/not-a-zip.docx"},  // no zip package: its reader throws
        {"letters/~$trip.docx", "office/not-a-zip.docx"},  // the office program's lock file
        {"letters/.backup/trip.docx", "office/w3cdtf-dates.docx"},
        {"song.mp3", "mp3/v11-track-zero-padded.mp3"},
    };
    for (const auto& f : files) {
        platform::ForceDirectories(platform::ExtractFileDir(root + f.as));
        platform::CopyFileKeepTimes(data + f.fixture, root + f.as);
    }
    platform::IniFile ini;
    Catalog c;
    const RebuildResult r = BuildCatalog(c, root, RulesOf(ini), {}, Readers());
    EXPECT_EQ(r.Count, 5);
    EXPECT_EQ(r.Indexed, 4);
    EXPECT_EQ(r.Failures, 1);
    EXPECT_EQ(r.FailedFiles, std::vector<std::string>{root + "letters/broken.docx"});
    EXPECT_EQ(Docs(c), (std::vector<std::string>{root + "letters/notes.odt", root + "letters/trip.docx",
                                                 root + "report.pdf", root + "song.mp3"}));
    EXPECT_EQ(c.JoinedMatches("alpha", true), root + "letters/notes.odt;" + root + "report.pdf");
    // The tags of a document come back joined by ';', here the three keywords of the docx fixture.
    EXPECT_EQ(c.JoinedMatches(root + "letters/trip.docx", false), "2023;Berlin;travel");
    const auto pdf = *c.Table(CatalogTable::TDoks).Locate(Catalog::dokFile, root + "report.pdf");
    // Dates are stored as text in year-month-day form.
    EXPECT_EQ(c.Table(CatalogTable::TDoks).GetText(pdf, Catalog::dokErstelldatum), "2021-03-04");
    EXPECT_EQ(c.Table(CatalogTable::TDoks).GetText(pdf, Catalog::dokModdatum), "2022-03-04");
    const auto docx = *c.Table(CatalogTable::TDoks).Locate(Catalog::dokFile, root + "letters/trip.docx");
    EXPECT_EQ(c.Table(CatalogTable::TDoks).GetText(docx, Catalog::dokErstelldatum), "2023-05-01");
}

// Files named .pdf that hold no PDF a reader can take (a picture, an empty
// file, a PDF cut short) are counted as failed and named, not indexed as
// documents without tags.
TEST_P(CatalogRebuildRun, FilesNamedPdfThatHoldNoReadablePdfAreCountedAsFailed) {
    const std::string data = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/pdf/";
    TempDir dir;
    const std::string root = dir.path() + "/";
    platform::CopyFileKeepTimes(data + "classic.pdf", root + "report.pdf");
    platform::CopyFileKeepTimes(data + "png-picture.pdf", root + "picture.pdf");
    testing_support::WriteText(root + "empty.pdf", "");
    const std::string whole = testing_support::ReadText(data + "classic.pdf");
    // The first half of a valid PDF: readable at the start but cut short.
    testing_support::WriteText(root + "cut.pdf", whole.substr(0, whole.size() / 2));
    platform::IniFile ini;
    Catalog c;
    const RebuildResult r = BuildCatalog(c, root, RulesOf(ini), {}, Readers());
    EXPECT_EQ(r.Count, 4);
    EXPECT_EQ(r.Indexed, 1);
    EXPECT_EQ(r.Failures, 3);
    // Failed files are listed in sorted path order, also when several readers finish out of order.
    EXPECT_EQ(r.FailedFiles, (std::vector<std::string>{root + "cut.pdf", root + "empty.pdf", root + "picture.pdf"}));
    EXPECT_EQ(Docs(c), std::vector<std::string>{root + "report.pdf"});
}

TEST_P(CatalogRebuildRun, CancelStopsAfterTheCurrentDocument) {
    Tree t;
    platform::IniFile ini;
    Catalog c;
    int taken = 0;
    RebuildCallbacks cb;
    cb.Progress = [&](const std::string&, int count) { taken = count; };
    // Cancel is asked between documents; once two have been reported it returns true, so exactly
    // two are recorded.
    cb.Cancelled = [&] { return taken >= 2; };
    const RebuildResult r = BuildCatalog(c, t.root, RulesOf(ini), cb, Readers());
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(r.Indexed, 2);
    EXPECT_EQ(Docs(c), t.Paths({"A.MP3", "b.mp3"}));
}

// A cancelled run starts no further document: the readers stop where they
// are, and none is still reading when BuildCatalog returns.
TEST(CatalogRebuild, CancelStartsNoFurtherDocument) {
    // More documents than the readers may read ahead of the index, so that
    // however the threads are scheduled they cannot all be read before the cancel.
    constexpr unsigned kReaders = 2;
    // RebuildReadAhead gives how far the readers may run ahead of the index; 2000 more documents
    // than that cannot all be read before the cancel takes effect.
    const int documents = int(RebuildReadAhead(kReaders)) + 2000;
    TempDir dir;
    const std::string root = dir.path() + "/";
    // Empty files suffice, because the scripted reader never looks at their contents.
    for (int i = 0; i < documents; ++i) testing_support::WriteText(root + "song" + std::to_string(i) + ".mp3", "");
    platform::IniFile ini;
    std::atomic<int> started{0}, inRead{0};
    std::atomic<bool> cancel{false};
    RebuildCallbacks cb;
    // started counts reads begun, inRead the reads still in progress; both are atomic because
    // reader threads update them.
    const ScriptedIo io([&](const std::string&, formats::Info& info) {
        ++started;
        ++inRead;
        info.Keywords = "song";
        --inRead;
    });
    cb.Io = &io;
    cb.Progress = [&](const std::string&, int count) {
        // The cancel is set at the tenth progress call, so the run must end with exactly ten
        // documents recorded.
        if (count == 10) cancel = true;
    };
    cb.Cancelled = [&] { return cancel.load(); };
    Catalog c;
    const RebuildResult r = BuildCatalog(c, root, RulesOf(ini), cb, int(kReaders));
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Count, 10);
    EXPECT_EQ(c.DocumentCount(), 10u);
    // No reader may still be inside a read once BuildCatalog has returned.
    EXPECT_EQ(inRead.load(), 0);
    const int afterReturn = started.load();
    EXPECT_LT(afterReturn, documents) << "the readers stop at the cancel, a bounded distance ahead";
    // After a short pause no new read has started, so no reader thread is left running past the
    // return.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(started.load(), afterReturn);
}

// A cancel asked while the next document is still being read ends the run
// without waiting for it.
TEST(CatalogRebuild, CancelWhileADocumentIsBeingRead) {
    Tree t;
    platform::IniFile ini;
    std::atomic<bool> release{false}, cancel{false};
    RebuildCallbacks cb;
    const ScriptedIo io([&](const std::string& path, formats::Info& info) {
        // The reader of b.mp3 asks for the cancel itself, then blocks until the Cancelled callback
        // releases it.
        if (path == t.root + "b.mp3") {
            cancel = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ReadMetaData(path, info, RulesOf(ini).read);
    });
    cb.Io = &io;
    cb.Cancelled = [&] {
        if (!cancel) return false;
        release = true;  // the slow document may finish now; the run must not take it
        return true;
    };
    Catalog c;
    // Two readers, so b.mp3 can be in its read while the calling thread checks for cancellation.
    const RebuildResult r = BuildCatalog(c, t.root, RulesOf(ini), cb, 2);
    EXPECT_TRUE(r.Cancelled);
    // A.MP3 may or may not have been recorded before the cancel was seen; b.mp3 must never be.
    EXPECT_LE(r.Count, 1);
    EXPECT_EQ(c.Table(CatalogTable::TDoks).Locate(Catalog::dokFile, t.root + "b.mp3"), std::nullopt);
}

TEST(CatalogRebuild, AnExceptionOutsideStdExceptionEndsTheRunAndPassesOn) {
    Tree t;
    platform::IniFile ini;
    // Both reader counts run in one test; each round builds a fresh catalog.
    for (int readers : {1, 4}) {
        RebuildCallbacks cb;
        std::vector<std::string> progress;
        cb.Progress = [&](const std::string& path, int) { progress.push_back(path); };
        const ScriptedIo io([&](const std::string& path, formats::Info& info) {
            // An int, not a std::exception, is thrown, so it must not be counted as an ordinary
            // read failure.
            if (path == t.root + "sub/c.mp3") throw 42;
            ReadMetaData(path, info, RulesOf(ini).read);
        });
        cb.Io = &io;
        Catalog c;
        // The int propagates out of BuildCatalog unchanged.
        EXPECT_THROW(BuildCatalog(c, t.root, RulesOf(ini), cb, readers), int) << readers;
        EXPECT_EQ(Docs(c), t.Paths({"A.MP3", "b.mp3"})) << "the documents before it stay indexed";
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), t.root + "sub/c.mp3") << "the status shows the document that failed";
    }
}

// A tree of real documents of every kind, several copies of each fixture
// under other names, some cut short: the parallel rebuild records them in the
// same order as the sequential one, so the four index files are the same
// byte for byte. The pool's categories are asked on the calling thread only.
TEST(CatalogRebuild, ParallelIndexFilesAreByteIdenticalToSequentialOnes) {
    // Fixtures from both data folders, to cover every reader of the rebuild.
    const std::string source = MORVEL_SOURCE_DIR;
    std::vector<std::string> fixtures = ListCatalogFiles(source + "/formats/tests/data", true);
    for (const auto& f : ListCatalogFiles(source + "/imagemeta/tests/data", true)) fixtures.push_back(f);
    ASSERT_GT(fixtures.size(), 40u);

    TempDir dir;
    const std::string root = dir.path() + "/";
    int n = 0;
    for (int copy = 0; copy < 3; ++copy) {
        for (const auto& f : fixtures) {
            // Seven subfolders per copy spread the documents over several folders.
            const std::string folder = root + "set" + std::to_string(copy) + "/" + std::to_string(n % 7) + "/";
            platform::ForceDirectories(folder);
            // The name keeps the fixture's extension so the mask still selects it; n is
            // incremented here, so the check below sees 17, 34 and so on.
            const std::string to = folder + "doc" + std::to_string(n++) + platform::ExtractFileExt(f);
            if (n % 17 == 0) {  // cut short: a damaged document
                auto bytes = testing_support::ReadBytes(f);
                // Half of the bytes, giving a damaged document that must fail the same way in both
                // runs.
                bytes.resize(bytes.size() / 2);
                testing_support::WriteBytes(to, bytes);
            } else {
                platform::CopyFileKeepTimes(f, to);
            }
        }
    }

    const auto caller = std::this_thread::get_id();
    std::set<std::thread::id> categoryThreads;
    auto build = [&](Catalog& c, int readers) {
        // Records each thread that asks for a category, to check afterwards that only the calling
        // thread did.
        c.SetCategoryOfTag([&](const std::string& tag) {
            categoryThreads.insert(std::this_thread::get_id());
            // For example "Berlin" starts with 'b', below 'm', and becomes "early"; "travel" gets
            // no category.
            return !tag.empty() && platform::AsciiLower(tag[0]) < 'm' ? "early" : "";
        });
        platform::IniFile ini;
        return BuildCatalog(c, root, RulesOf(ini), {}, readers);
    };
    Catalog sequential, parallel;
    const RebuildResult s = build(sequential, 1);
    const RebuildResult p = build(parallel, 8);

    EXPECT_EQ(categoryThreads, std::set<std::thread::id>{caller});
    EXPECT_EQ(p.Count, s.Count);
    EXPECT_EQ(p.Indexed, s.Indexed);
    // Every counted document is either indexed or failed.
    EXPECT_EQ(s.Indexed, s.Count - s.Failures);
    EXPECT_EQ(p.FailedFiles, s.FailedFiles);
    EXPECT_GT(s.Failures, 0) << "the tree holds damaged documents";
    // Enough match and group records that the byte comparison covers tables with real content.
    EXPECT_GT(sequential.Table(CatalogTable::TMatch).RecordCount(), 100u);
    EXPECT_GT(sequential.Table(CatalogTable::TGroups).RecordCount(), 0u);
    // Each of the index files must match byte for byte.
    for (const char* table : CatalogTableNames)
        EXPECT_EQ(IndexFileBytes(parallel, table), IndexFileBytes(sequential, table)) << table;
}

// FormatSeconds writes four decimals with the given separator and rounds: 0.12345 becomes 0.1235,
// and 0.00004 rounds down to 0,0000.
TEST(CatalogRebuild, StatusTextShowsCountAndSecondsWithFourDecimals) {
    const struct {
        double seconds;
        char sep;
        std::string text;
    } cases[] = {
        {0.12345, '.', "0.1235"}, {1.5, ',', "1,5000"},
        {0, '.', "0.0000"},       {12345.678949, '.', "12345.6790"},  // 8 significant digits, then 4 decimals
        {0.00004, ',', "0,0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds, c.sep), c.text) << c.seconds;
    // The count and the formatted seconds fill the two %s of the text, the default English one or
    // one passed in, in that order.
    EXPECT_EQ(CatalogBuiltText(3, 0.5, ','), "Index for 3 files built in 0,5000 seconds.");
    EXPECT_EQ(CatalogBuiltText(7, 2, '.', "Index f\xC3\xBCr %s Dateien in %s Sekunden erstellt."),
              "Index f\xC3\xBCr 7 Dateien in 2.0000 Sekunden erstellt.");
}
