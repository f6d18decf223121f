#include "app/core/tag_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/core/backup_copies.h"
#include "app/core/tag_text.h"
#include "app/core/write_outcome_text.h"
#include "app/tests/fake_documents.h"
#include "formats/mp3/mp3.h"
#include "platform/ini_file.h"

using namespace app;
using testing_support::TempDir;

namespace {

std::vector<std::string> V(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

// Documents in a temporary folder, each holding its tag text, and recorded
// in the index with it.
struct Library {
    TempDir dir;
    Catalog catalog;
    platform::IniFile ini;  // backups on by default: switched off unless a test wants them
    FakeDocuments docs;

    Library() { ini.Write(platform::settings::kBackup, false); }

    std::string Add(const std::string& name, const std::string& tags, bool indexed = true) {
        const std::string file = dir.file(name);
        if (indexed)
            AddIndexedDocument(catalog, file, tags);
        else
            testing_support::WriteText(file, tags);
        return file;
    }
    std::string Indexed(const std::string& file) const { return catalog.JoinedMatches(file, false); }
    TagUpdateResult Update(const std::vector<std::string>& files, std::vector<std::string> remove,
                           std::vector<std::string> add) {
        return UpdateTagsOfSelectedFiles(files, {std::move(remove), std::move(add)}, catalog, RulesOf(ini),
                                         docs.callbacks());
    }
};

}  // namespace

TEST(TagText, TrimTagSeparatorsTakesOneCharacterFromEachEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {";a;b;", "a;b"}, {";;a", ";a"}, {" ", ""}, {"", ""}, {",a b ", "a b"}, {"a", "a"}, {";", ""}, {";;", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimTagSeparators(in), out) << in;
    formats::Info info;
    info.Keywords = ";x;";
    info.Title = ";t;";
    TrimTagSeparators(info);
    EXPECT_EQ(info.Keywords, "x");
    EXPECT_EQ(info.Title, ";t;");
}

TEST(TagText, CommonTagsOfTheSelectedDocuments) {
    struct Case {
        std::vector<std::vector<std::string>> documents;
        std::vector<std::string> common;
    } cases[] = {
        {{V({"a", "b"}), V({"b", "c"})}, V({"b"})},
        {{V({"New York"})}, V({"New York"})},
        {{V({"a", "b"}), {}}, {}},  // a document the index does not know
        {{}, {}},
        {{V({"Art", "b"}), V({"art", "c"}), V({"ART"})}, V({"ART"})},  // without regard to case, the last spelling
        {{V({"z", "a", "b"})}, V({"a", "b", "z"})},                    // sorted
    };
    for (const auto& c : cases) EXPECT_EQ(CommonTags(c.documents), c.common) << ::testing::PrintToString(c.documents);
}

// Each row: a document's tag text, what a command removes and adds, the
// separator in force, and the document's new text. The document's own tags
// are the base, read as every tag text is read.
TEST(TagText, AChangeAppliesToTheDocumentsOwnTags) {
    struct Case {
        const char* keywords;
        std::vector<std::string> remove, add;
        char separator;
        const char* result;
        bool changed;
    } cases[] = {
        {"a;b", {}, V({"a", "c"}), ';', "a;b;c", true},
        {"a;d", {}, V({"a", "c"}), ';', "a;c;d", true},
        {"", {}, V({"b", "a"}), ';', "a;b", true},
        {"party", {}, V({"art"}), ';', "art;party", true},  // art is a tag of its own, not a part of party
        {"Art", {}, V({"art"}), ';', "Art", false},         // one tag, the document's spelling
        {"a; b", V({"a", "b"}), {}, ';', "", true},         // compared trimmed
        {"Art;x", V({"art"}), {}, ';', "x", true},          // removed in the document's own spelling
        {"a;b", V({"a", "b"}), V({"b", "c"}), ';', "b;c", true},
        {"a;b;x", V({"a", "b"}), V({"b", "c"}), ';', "b;c;x", true},
        {"a;b", V({"b"}), V({"b"}), ';', "a;b", false},  // removed and added: stays
        {" b;;a; ", {}, {}, ';', "a;b", false},
        {"\"x;y\";z", {}, V({"w"}), ';', "w;\"x;y\";z", true},  // a tag holding the separator stays whole
        // a stale list: the document holds c, which the list did not show
        {"a;b;c", V({"b"}), {}, ';', "a;c", true},
        // other programs' separators: the tags are read, the text written with the one in force
        {"alpha beta", {}, V({"Wohnung"}), ';', "alpha;beta;Wohnung", true},
        {"money,plan", {}, V({"zeta"}), ';', "money;plan;zeta", true},
        {"money, plan", {}, V({"zeta"}), ',', "money,plan,zeta", true},
        // a lone tag holding a space stays whole, written and read back
        {"", {}, V({"In progress"}), ';', "In progress;", true},
        {"In progress;", {}, V({"Q3"}), ';', "In progress;Q3", true},
        {"In progress;", V({"Q3"}), {}, ';', "In progress;", false},
        {"", {}, V({"New York"}), ',', "New York,", true},
        {"", {}, V({"New York"}), ' ', "\"New York\"", true},
        {"Paris", {}, V({"New York"}), ' ', "\"New York\" Paris", true},
    };
    for (const auto& c : cases) {
        const ChangedTags r = ApplyTagChange(c.keywords, {c.remove, c.add}, c.separator);
        EXPECT_EQ(r.text, c.result) << c.keywords << " '" << c.separator << "'";
        EXPECT_EQ(r.changed, c.changed) << c.keywords;
        EXPECT_TRUE(r.fits);
        EXPECT_TRUE(r.leftOut.empty());
    }
}

TEST(TagText, ATagTheDocumentHeldIsNeverDroppedForANewOne) {
    // What an ID3 v1 comment of 30 bytes holds.
    const TagTextFits thirty = [](const std::string& text) { return text.size() <= 30; };
    struct Case {
        const char* keywords;
        std::vector<std::string> remove, add;
        const char* result;
        std::vector<std::string> leftOut;
        bool fits;
    } cases[] = {
        {"Gr\u00f6\u00dfe;\u00dcbung",
         {},
         V({"Road trip with friends"}),
         "Gr\u00f6\u00dfe;\u00dcbung",
         V({"Road trip with friends"}),
         true},
        // the tags that fit come, in the order given; the others are named
        {"a", {}, V({"this one is far too long to fit", "b"}), "a;b", V({"this one is far too long to fit"}), true},
        // room made by a removal is used
        {"0123456789;9876543210",
         V({"0123456789"}),
         V({"abcdefghijklmnopqrs"}),
         "9876543210;abcdefghijklmnopqrs",
         {},
         true},
        // even what the document keeps does not fit: nothing may be written
        {"\"aaaaaaaaaa;aaaaaaaaaa;aaaaaaaa\"", {}, V({"b"}), "", {}, false},
    };
    for (const auto& c : cases) {
        const ChangedTags r = ApplyTagChange(c.keywords, {c.remove, c.add}, ';', thirty);
        EXPECT_EQ(r.fits, c.fits) << c.keywords;
        if (!c.fits) continue;
        EXPECT_EQ(r.text, c.result) << c.keywords;
        EXPECT_EQ(r.leftOut, c.leftOut) << c.keywords;
    }
}

TEST(TagPipeline, EachDocumentGetsItsOwnTagsChangedAndTheIndexFollows) {
    Library lib;
    const auto a = lib.Add("a.pdf", "a;b");
    const auto r = lib.Update({a}, {}, V({"c"}));
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(ReadText(a), "a;b;c");
    EXPECT_EQ(lib.Indexed(a), "a;b;c");

    lib.Update({a}, V({"a", "b", "c"}), V({"b", "c", "d"}));  // replace
    EXPECT_EQ(ReadText(a), "b;c;d");
    EXPECT_EQ(lib.Indexed(a), "b;c;d");
    EXPECT_EQ(lib.catalog.TagIDOfTag("a"), -1);  // a tag without documents goes
}

TEST(TagPipeline, ADocumentNotIndexedOrChangedSinceKeepsItsOwnTags) {
    Library lib;
    const auto fresh = lib.Add("fresh.pdf", "p;q", /*indexed=*/false);
    lib.Update({fresh}, {}, V({"r"}));
    EXPECT_EQ(ReadText(fresh), "p;q;r");
    EXPECT_EQ(lib.Indexed(fresh), "p;q;r");

    const auto stale = lib.Add("stale.pdf", "a;b");
    testing_support::WriteText(stale, "a;b;unseen");  // changed by another program
    lib.Update({stale}, V({"b"}), {});                // the list showed a;b, b deleted
    EXPECT_EQ(ReadText(stale), "a;unseen");
    EXPECT_EQ(lib.Indexed(stale), "a;unseen");

    // A document that already holds what the change asks is not rewritten,
    // but the index learns what it holds.
    const auto lied = lib.Add("lied.pdf", "x");
    testing_support::WriteText(lied, "x;y");
    const auto r = lib.Update({lied}, {}, V({"y"}));
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.unchanged, 1);
    EXPECT_EQ(lib.docs.written, (std::vector<std::string>{fresh, stale}));
    EXPECT_EQ(lib.Indexed(lied), "x;y");
}

TEST(TagPipeline, SeveralDocumentsMergeWholeTagsWithoutRegardToCase) {
    Library lib;
    const auto party = lib.Add("party.pdf", "party");
    const auto art = lib.Add("art.pdf", "Art;x");
    const auto other = lib.Add("other.pdf", "art;y");
    lib.Update({party, art, other}, {}, V({"art"}));
    EXPECT_EQ(ReadText(party), "art;party");
    EXPECT_EQ(ReadText(art), "Art;x");
    EXPECT_EQ(ReadText(other), "art;y");

    lib.Update({art, other}, V({"art"}), {});
    EXPECT_EQ(ReadText(art), "x");
    EXPECT_EQ(ReadText(other), "y");
    EXPECT_EQ(lib.Indexed(art), "x");
    EXPECT_EQ(lib.Indexed(other), "y");
    EXPECT_EQ(lib.catalog.TagIDOfTag("Art"), -1);  // the document's own spelling left the index too
    EXPECT_EQ(lib.Indexed(party), "art;party");
}

TEST(TagPipeline, AFailedWriteAmongThreeLeavesThatDocumentAndItsIndexRows) {
    Library lib;
    const auto a = lib.Add("a.pdf", "a;b");
    const auto b = lib.Add("b.pdf", "a;d");
    const auto c = lib.Add("c.pdf", "a");
    lib.docs.failingWrites = {b};
    const auto before = testing_support::ReadBytes(b);
    const auto r = lib.Update({a, b, c}, {}, V({"a", "c"}));
    EXPECT_EQ(r.errors, 1);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].file, b);
    EXPECT_EQ(r.failures[0].cause, platform::FileFailure::ReadOnly);  // the writer's own outcome
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(ReadText(a), "a;b;c");
    EXPECT_EQ(ReadText(c), "a;c");
    EXPECT_EQ(lib.Indexed(a), "a;b;c");
    EXPECT_EQ(lib.Indexed(c), "a;c");
    EXPECT_EQ(testing_support::ReadBytes(b), before);
    EXPECT_EQ(lib.Indexed(b), "a;d");  // the tags the document never got are not recorded
}

TEST(TagPipeline, EachDocumentIsReadIntoAFreshRecord) {
    Library lib;
    const auto a = lib.Add("a.pdf", "a");
    const auto odd = lib.Add("odd.pdf", "b");
    const auto c = lib.Add("c.pdf", "c");
    lib.docs.unknownKinds = {odd};  // the reader leaves FileType as it found it
    const auto r = lib.Update({a, odd, c}, {}, V({"n"}));
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.failures.at(0).cause, platform::FileFailure::NotSupported);
    EXPECT_EQ(lib.docs.written, (std::vector<std::string>{a, c}));
    EXPECT_EQ(ReadText(odd), "b");
    EXPECT_EQ(lib.Indexed(odd), "b");
}

TEST(TagPipeline, VanishedDamagedAndUnreadableDocumentsAreCountedAndLeftAlone) {
    Library lib;
    const auto gone = lib.dir.file("gone.pdf");
    const auto damaged = lib.Add("damaged.pdf", "d");
    const auto fine = lib.Add("fine.pdf", "f");
    lib.docs.throwingReads = {damaged};
    const auto r = lib.Update({gone, damaged, fine}, {}, V({"n"}));
    EXPECT_EQ(r.errors, 2);
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(r.failures[0].file, gone);
    EXPECT_EQ(r.failures[0].cause, platform::FileFailure::Vanished);
    EXPECT_EQ(r.failures[1].file, damaged);
    EXPECT_EQ(r.failures[1].cause, platform::FileFailure::Damaged);
    EXPECT_FALSE(platform::PathExists(gone));
    EXPECT_EQ(ReadText(damaged), "d");
    EXPECT_EQ(ReadText(fine), "f;n");
    EXPECT_EQ(lib.docs.writes, 1);
}

TEST(TagPipeline, CancelStopsBeforeTheNextDocument) {
    Library lib;
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) files.push_back(lib.Add("d" + std::to_string(i) + ".pdf", "old"));
    auto callbacks = lib.docs.callbacks();
    std::vector<int> progress;
    callbacks.progress = [&](const std::string&, int done) { progress.push_back(done); };
    callbacks.cancelled = [&] { return progress.size() == 2; };
    const auto r = UpdateTagsOfSelectedFiles(files, {{}, V({"new"})}, lib.catalog, RulesOf(lib.ini), callbacks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(progress, (std::vector<int>{1, 2}));
    for (int i = 0; i < 5; ++i) {
        const std::string expected = i < 2 ? "new;old" : "old";
        EXPECT_EQ(ReadText(files[i]), expected);
        EXPECT_EQ(lib.Indexed(files[i]), expected);
    }
}

TEST(TagPipeline, NoWriteWhenTheBackupCannotBeMade) {
    Library lib;
    lib.ini.Write(platform::settings::kBackup, true);
    const auto a = lib.Add("a.pdf", "a");
    testing_support::WriteText(lib.dir.file(".backup"), "a file in the backup folder's place");
    const auto r = lib.Update({a}, {}, V({"n"}));
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(WriteOutcomeText(r.failures.at(0)), "\"" + a +
                                                      "\" was not written: no backup copy could be made: "
                                                      "a file stands where the folder \"" +
                                                      lib.dir.file(".backup") + "\" belongs");
    EXPECT_EQ(ReadText(a), "a");
    EXPECT_EQ(lib.docs.writes, 0);
    EXPECT_EQ(lib.Indexed(a), "a");
}

TEST(TagPipeline, ACopyIsMadeBeforeEachWriteAndBecomesGenerationZeroAfterIt) {
    Library lib;
    lib.ini.Write(platform::settings::kBackup, true);
    const auto a = lib.Add("a.pdf", "a");
    lib.docs.beforeWrite = [&](const std::string& f) {
        // The copy waits in the backup folder while the document is written.
        bool copied = false;
        for (const auto& entry : std::filesystem::directory_iterator(BackupFolderOf(f)))
            copied = copied || ReadText(entry.path()) == ReadText(f);
        EXPECT_TRUE(copied);
        EXPECT_FALSE(platform::FileExists(BackupCopyPath(f, 0)));
    };
    lib.Update({a}, {}, V({"n"}));
    EXPECT_EQ(ReadText(BackupCopyPath(a, 0)), "a");
    EXPECT_EQ(ReadText(a), "a;n");
}

// A writer that says "done" while the document does not hold the new tags
// (or cannot be read any more) has failed: the run counts it as failed, and
// the index keeps what the document holds.
TEST(TagPipeline, AWriteWhoseTagsDoNotReadBackIsAFailure) {
    Library lib;
    const auto silent = lib.Add("silent.pdf", "a");
    const auto unreadable = lib.Add("unreadable.pdf", "a");
    const auto good = lib.Add("good.pdf", "a");
    lib.docs.silentWrites = {silent};
    lib.docs.beforeWrite = [&](const std::string& f) {
        if (f == unreadable) lib.docs.throwingReads = {unreadable};
    };
    const TagUpdateResult result = lib.Update({silent, unreadable, good}, {}, V({"n"}));
    EXPECT_EQ(result.errors, 2);
    EXPECT_EQ(result.written, 1);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].file, silent);
    EXPECT_EQ(result.failures[0].cause, platform::FileFailure::Damaged);
    EXPECT_EQ(result.failures[1].file, unreadable);
    EXPECT_EQ(result.failures[1].cause, platform::FileFailure::Damaged);
    EXPECT_EQ(lib.Indexed(silent), "a");
    EXPECT_EQ(lib.Indexed(good), "a;n");
}

// With one or two older generations kept, two writes that fail leave every
// generation byte for byte as it was, and no copy beside them.
TEST(TagPipeline, FailedWritesLeaveTheBackupGenerationsAsTheyWere) {
    for (const int generations : {1, 2}) {
        Library lib;
        lib.ini.Write(platform::settings::kBackup, true);
        lib.ini.Write(platform::settings::kBackups, generations);
        const auto a = lib.Add("a.pdf", "v1");
        for (const char* tag : {"v2", "v3", "v4"}) lib.Update({a}, {}, V({tag}));  // three good writes
        std::vector<std::vector<uint8_t>> before;
        for (int k = 0; k <= generations; ++k) before.push_back(testing_support::ReadBytes(BackupCopyPath(a, k)));
        const size_t files = std::distance(std::filesystem::directory_iterator(BackupFolderOf(a)), {});

        lib.docs.failingWrites = {a};
        for (const char* tag : {"x", "y"}) EXPECT_EQ(lib.Update({a}, {}, V({tag})).errors, 1);
        for (int k = 0; k <= generations; ++k)
            EXPECT_EQ(testing_support::ReadBytes(BackupCopyPath(a, k)), before[size_t(k)])
                << generations << " generations, generation " << k;
        EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(BackupFolderOf(a)), {})), files);
        EXPECT_EQ(ReadText(a), "v1;v2;v3;v4");
    }
}

TEST(TagPipeline, AnMp3FileKeepsItsTagsAndNamesTheNewOnesLeftOut) {
    TempDir dir;
    const std::string kMp3 = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/mp3";
    Catalog catalog;
    platform::IniFile ini;
    ini.Write(platform::settings::kBackup, false);
    struct Case {
        const char* fixture;
        const char* before;
        std::vector<std::string> add;
        const char* after;
        std::vector<std::string> leftOut;
    } cases[] = {
        // 30 bytes of comment
        {"no-tag.mp3", "Gr\u00f6\u00dfe;\u00dcbung", V({"Road trip with friends"}), "Gr\u00f6\u00dfe;\u00dcbung",
         V({"Road trip with friends"})},
        // added in the order given while they fit
        {"no-tag.mp3", "", V({"Gr\u00f6\u00dfe", "\u65e5\u672c\u8a9e", "emoji \U0001F600", "a,b"}),
         "emoji \U0001F600;Gr\u00f6\u00dfe;\u65e5\u672c\u8a9e", V({"a,b"})},
        // 28 bytes beside a track number; the file's own tags "old;tags" stay
        {"v11-track-zero-padded.mp3", "", V({"0123456789", "abcdefghij", "klmnopqrst"}), "0123456789;old;tags",
         V({"abcdefghij", "klmnopqrst"})},
    };
    for (const Case& c : cases) {
        const std::string mp3 = testing_support::CopyFixture(kMp3, c.fixture, dir, "song.mp3");
        if (*c.before) {
            formats::Info info;
            formats::ReadMp3Info(info, mp3);
            info.Keywords = c.before;
            ASSERT_TRUE(formats::WriteMp3Info(mp3, info).ok());
        }
        const auto r = UpdateTagsOfSelectedFiles({mp3}, {{}, c.add}, catalog, RulesOf(ini));
        EXPECT_EQ(r.errors, 0);
        formats::Info info;
        formats::ReadMp3Info(info, mp3);
        EXPECT_EQ(info.Keywords, c.after) << c.before;
        if (c.leftOut.empty()) {
            EXPECT_TRUE(r.leftOut.empty());
        } else {
            ASSERT_EQ(r.leftOut.size(), 1u);
            EXPECT_EQ(r.leftOut[0].file, mp3);
            EXPECT_EQ(r.leftOut[0].tags, c.leftOut) << c.before;
        }
        // The index holds what the comment holds.
        std::vector<std::string> indexed = catalog.TagsOfDocument(mp3);
        std::sort(indexed.begin(), indexed.end());
        std::vector<std::string> held = formats::SplitTagText(info.Keywords);
        std::sort(held.begin(), held.end());
        EXPECT_EQ(indexed, held) << c.before;
    }
}
