// The index's journal: what a session changed since the index files were
// saved comes back at the next start, whatever ended the session; a record
// cut off ends the replay; a run cut off names the documents in doubt; a
// damaged or hostile journal replays nothing.

#include "app/index/catalog_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <map>

#include "app/index/catalog_files.h"
#include "app/tests/tagged_info.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "testing/temp_dir.h"

using namespace app;
using app::testing::Tagged;
using testing_support::TempDir;

namespace {

std::string CategoryOf(const std::string& tag) { return tag.starts_with("red") ? "Colours" : std::string(); }

formats::Info Dated(const std::string& keywords, const std::string& created) {
    formats::Info info = Tagged(keywords);
    info.CreationDate = created;
    return info;
}

// What an index says of each document: its dates, its tags with their categories.
std::map<std::string, std::string> Contents(const Catalog& c) {
    std::map<std::string, std::string> out;
    for (int32_t id : c.AllDocIDs()) {
        const std::string path = c.FileOfDocID(id);
        const auto entry = c.EntryOfDocument(path);
        std::string text = (entry->Created ? "c=" + *entry->Created : "c-") + " " +
                           (entry->Modified ? "m=" + *entry->Modified : "m-") + " |";
        std::vector<std::string> tags = entry->Tags;
        std::sort(tags.begin(), tags.end());
        for (const std::string& t : tags) text += " " + t + "(" + c.CategoryOfIndexedTag(t) + ")";
        out[path] = text;
    }
    return out;
}

// A data folder with a saved index of three documents and a journal of its set.
struct Folder {
    TempDir dir;
    std::string path = dir.path() + "/";
    Catalog catalog;
    CatalogJournal journal;

    Folder() {
        catalog.SetCategoryOfTag(CategoryOf);
        catalog.AddFileToCatalog("/r/a.pdf", Dated("red;x", "D:20240115"));
        catalog.AddFileToCatalog("/r/b.pdf", Tagged("y"));
        catalog.AddFileToCatalog("/r/c.pdf", Tagged("x;z"));
        SaveCatalog(catalog, path);
        journal.Start(path, IndexSetIdentity(path), "/r/");
        catalog.SetJournal(&journal);
    }
    // A start: the files loaded, the journal replayed.
    JournalReplay Start(Catalog& loaded, const std::optional<std::string>& boot = std::nullopt) {
        loaded.SetCategoryOfTag(CategoryOf);
        LoadCatalog(loaded, path);
        return ReplayCatalogJournal(loaded, path, IndexSetIdentity(path), boot);
    }
};

// Every change the maintenance operations make, in turns that undo each
// other's rows, moves onto a path that was taken, and a path that comes back.
void ChangeEverything(Catalog& c) {
    c.ReindexDocument("/r/a.pdf", Dated("red;green", "2024-02-01T00:00:00Z"));
    c.AddFileToCatalog("/r/new.pdf", Tagged("red2;x"));
    formats::TagList x(';');
    x.Add("x");
    c.RemoveTagsFromCatalog("/r/c.pdf", x);
    c.MoveDocument("/r/b.pdf", "/r/sub/b.pdf");
    c.MoveDocument("/r/c.pdf", "/r/new.pdf");  // replaces the document there
    c.RemoveDocument("/r/a.pdf");
    c.ReindexDocument("/r/a.pdf", Tagged("back"));
    c.ReindexDocument("/r/sub/b.pdf", formats::Info());
}

// A frame of the journal's own kind around `payload` (for hostile journals).
std::string Frame(const std::string& payload) {
    std::string out;
    const uint32_t sum = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size())));
    for (const uint32_t v : {uint32_t(payload.size()), sum})
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    return out + payload;
}

std::string Text(const std::string& t) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(char((t.size() >> (8 * i)) & 0xFF));
    return out + t;
}

}  // namespace

TEST(CatalogJournal, AStartReplaysWhatTheSessionChangedSinceTheSave) {
    Folder f;
    ChangeEverything(f.catalog);
    Catalog loaded;
    const JournalReplay replay = f.Start(loaded);
    EXPECT_TRUE(replay.belongs);
    EXPECT_EQ(replay.root, "/r/");
    EXPECT_EQ(replay.replayed, 8u);
    EXPECT_TRUE(replay.inDoubt.empty());
    EXPECT_EQ(Contents(loaded), Contents(f.catalog));
    EXPECT_NE(Contents(loaded), Contents([&] {
                  Catalog files;
                  LoadCatalog(files, f.path);
                  return files;
              }()))
        << "the files alone do not hold the changes";

    // Replayed twice (a start that ended before its own save), the same index.
    Catalog again;
    f.Start(again);
    EXPECT_EQ(Contents(again), Contents(f.catalog));
}

// The end of the journal cut at every byte of its last record, as a process
// ended in the middle of writing it: the records before it are replayed,
// the cut one not, and what follows next goes after the sound records.
TEST(CatalogJournal, ARecordCutOffEndsTheReplayAndIsCutAway) {
    Folder f;
    f.catalog.ReindexDocument("/r/b.pdf", Tagged("first"));
    const std::string journal = CatalogJournalPath(f.path);
    const int64_t sound = platform::FileSizeOf(journal);
    f.catalog.ReindexDocument("/r/c.pdf", Tagged("second"));
    const auto whole = platform::ReadWholeFile(journal);
    for (size_t cut = size_t(sound); cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(::truncate(journal.c_str(), off_t(cut)), 0);
        Catalog loaded;
        const JournalReplay replay = f.Start(loaded);
        ASSERT_TRUE(replay.belongs);
        EXPECT_EQ(replay.soundLength, uint64_t(sound));
        EXPECT_EQ(loaded.JoinedMatches("/r/b.pdf", false), "first");
        EXPECT_EQ(loaded.JoinedMatches("/r/c.pdf", false), "x;z");
    }
    // Going on from the sound records.
    Catalog loaded;
    const JournalReplay replay = f.Start(loaded);
    CatalogJournal next;
    next.Continue(f.path, replay.soundLength, true);
    loaded.SetJournal(&next);
    loaded.ReindexDocument("/r/c.pdf", Tagged("third"));
    Catalog after;
    f.Start(after);
    EXPECT_EQ(after.JoinedMatches("/r/b.pdf", false), "first");
    EXPECT_EQ(after.JoinedMatches("/r/c.pdf", false), "third");
}

// A save of the whole index records its start; a start that finds the set
// that save placed (the new journal not yet written) knows the root by that
// record and replays only what came after it. A journal of another set,
// without such a record, is not the index's.
TEST(CatalogJournal, AStartKnowsTheSetASavePlacedAndNoOther) {
    Folder f;
    // Document b moves to a; after the save another document comes to b.
    f.catalog.RemoveDocument("/r/a.pdf");
    f.catalog.MoveDocument("/r/b.pdf", "/r/a.pdf");
    f.journal.SavingFor("/s/");
    SaveCatalog(f.catalog, f.path);
    f.catalog.MoveDocument("/r/c.pdf", "/r/b.pdf");
    Catalog loaded;
    const JournalReplay replay = f.Start(loaded);
    EXPECT_TRUE(replay.belongs);
    EXPECT_EQ(replay.root, "/s/");
    EXPECT_EQ(replay.replayed, 1u);
    EXPECT_EQ(Contents(loaded), Contents(f.catalog));

    // The journal of another set.
    CatalogJournal lone;
    lone.Start(f.path, "1-00000000", "/elsewhere/");
    lone.Document("/r/x.pdf", DocumentEntry::Of(Tagged("x")));
    Catalog files;
    const JournalReplay foreign = f.Start(files);
    EXPECT_FALSE(foreign.belongs);
    EXPECT_EQ(foreign.root, "");
    EXPECT_EQ(files.DocIDOfFile("/r/x.pdf"), -1);
}

// A run cut off: in the same boot the documents it was at without their
// record are in doubt; after another boot (records not flushed may be
// gone) every document of the run. A run that ended leaves none, also for
// a document that failed (named, never recorded).
TEST(CatalogJournal, ARunCutOffLeavesItsDocumentsInDoubt) {
    const std::vector<std::string> paths = {"/r/a.pdf", "/r/b.pdf", "/r/c.pdf"};
    struct Case {
        const char* what;
        size_t recorded;  // documents named and recorded, from the first
        bool nameNext;    // the next one named, without its record (written, or failed)
        bool ended;       // the run's end is there
        bool otherBoot;
        std::vector<std::string> inDoubt;
    } cases[] = {
        {"ended", 3, false, true, false, {}},
        {"cut off at its start", 0, false, false, false, {}},
        {"cut off at the second document", 1, true, false, false, {"/r/b.pdf"}},
        {"cut off at the second document, another boot since", 1, true, false, true, paths},
        {"ended after a document that failed", 1, true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        {
            CatalogChangeRun run(f.catalog, paths);
            for (size_t d = 0; d < c.recorded; ++d) {
                run.AboutToChange({paths[d]});
                f.catalog.ReindexDocument(paths[d], Tagged("new"));
            }
            if (c.nameNext) run.AboutToChange({paths[c.recorded]});
            if (!c.ended) f.journal.Stop();  // the process ends here
        }
        Catalog loaded;
        const JournalReplay replay = f.Start(loaded, c.otherBoot ? "another boot" : MachineBootId());
        EXPECT_EQ(replay.inDoubt, c.inDoubt);
        EXPECT_EQ(replay.replayed, c.recorded);
    }
}

// Journals that are not one, damaged or hostile: nothing is replayed, no
// memory is taken for what they claim.
TEST(CatalogJournal, ADamagedOrHostileJournalReplaysNothingOfIt) {
    const std::string magic = "Morvel index journal 1\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool belongs;
    } cases[] = {
        {"empty", "", false},
        {"not a journal", "[Form]\nWidth=3\n", false},
        {"no head", magic + Frame("E"), false},
        {"an unknown record", magic + Frame("H" + Text("%SET%") + Text("/r/")) + Frame("Q"), true},
        {"a count beyond its bytes",
         magic + Frame("H" + Text("%SET%") + Text("/r/")) + Frame(std::string("I\xff\xff\xff\xff", 5)), true},
        {"a length beyond the file", magic + std::string("\xff\xff\xff\x7f", 4) + std::string(8, 'x'), false},
        {"a wrong checksum", magic + std::string("\x05\0\0\0\0\0\0\0Hxxxx", 13), false},
        {"a document record with a text beyond its bytes",
         magic + Frame("H" + Text("%SET%") + Text("/r/")) + Frame("S" + std::string("\xff\xff\xff\x0f", 4)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        std::string bytes = c.bytes;
        if (const size_t at = bytes.find("%SET%"); at != std::string::npos) {
            // The head names the folder's set: the frame is made again around it.
            const std::string set = IndexSetIdentity(f.path);
            bytes = magic + Frame("H" + Text(set) + Text("/r/")) + bytes.substr(bytes.find("/r/") + 3);
        }
        testing_support::WriteText(CatalogJournalPath(f.path), bytes);
        Catalog loaded;
        const JournalReplay replay = f.Start(loaded);
        EXPECT_EQ(replay.belongs, c.belongs);
        EXPECT_EQ(replay.replayed, 0u);
        EXPECT_TRUE(replay.inDoubt.empty());
        EXPECT_EQ(Contents(loaded), Contents(f.catalog));
    }
}
