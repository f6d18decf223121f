#include "app/core/tag_pipeline.h"

#include <gtest/gtest.h>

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
        if (indexed) AddIndexedDocument(catalog, file, tags);
        else testing_support::WriteText(file, tags);
        return file;
    }
    std::string Indexed(const std::string& file) const { return catalog.GetMatches(file, false); }
    TagUpdateResult Update(const std::vector<std::string>& files, const std::string& remove, const std::string& add) {
        return UpdateTagsOfSelectedFiles(files, remove, add, ';', catalog, ini, docs.callbacks());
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
        std::vector<std::string> texts;
        char sep;
        std::vector<std::string> common;
    } cases[] = {
        {V({"a;b", "b;c"}), ';', V({"b"})},
        {V({"New York"}), ';', V({"New York"})},
        {V({"a;b", ""}), ';', {}},             // a document the index does not know
        {V({}), ';', {}},
        {V({"Art; b", "art;c", "ART"}), ';', V({"ART"})},  // without regard to case, trimmed
        {V({"\"New York\" Paris", "Rome \"New York\""}), ' ', V({"New York"})},
        {V({"z;;a; ;b"}), ';', V({"a", "b", "z"})},       // empty pieces dropped, sorted
    };
    for (const auto& c : cases) EXPECT_EQ(CommonTags(c.texts, c.sep), c.common) << ::testing::PrintToString(c.texts);
}

// Each row: the document's tags, what is removed and added, and its new tags
// among several selected documents. Rows marked "mend" differ from a merge
// that compares parts of texts or with the same case.
TEST(TagText, MergeKeywordsOfOneOfSeveralDocuments) {
    struct Case {
        const char *keywords, *remove, *add, *result;
    } cases[] = {
        {"a;b", "", "a;c", "a;b;c"},
        {"a;d", "", "a;c", "a;c;d"},
        {"", "", "b;a", "a;b"},
        {"party", "", "art", "art;party"},       // mend: art is not part of party
        {"Art", "", "art", "Art"},               // mend: one tag, the document's spelling
        {"a; b", "a;b", "", ""},                  // compared trimmed
        {"Art;x", "art", "", "x"},                // mend: removed in the document's own spelling
        {"a;b", "a;b", "b;c", "b;c"},
        {"a;b;x", "a;b", "b;c", "b;c;x"},
        {"a;b", "b", "b", "a;b"},                 // removed and added: stays
        {" b;;a; ", "", "", "a;b"},               // neither ";;" nor " b" is written
        {"\"x;y\";z", "", "w", "w;\"x;y\";z"},   // a tag holding the separator stays whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeKeywords(c.keywords, c.remove, c.add, ';'), c.result)
            << c.keywords << " - " << c.remove << " + " << c.add;
}

TEST(TagText, TheOneSelectedDocumentKeepsTagsTheIndexDoesNotShow) {
    struct Case {
        const char* keywords;
        std::vector<std::string> indexed;
        const char *remove, *add, *result;
    } cases[] = {
        {"a;b", V({"a", "b"}), "", "a;b;c", "a;b;c"},            // in step: the list passed in
        {"party", V({"party"}), "", "art;party", "art;party"},
        {"a;b", V({"a", "b"}), "a;b", "b;c", "b;c"},            // replace
        {"a;b", V({"a", "b"}), "a", "b", "b"},                  // delete
        {"p;q", {}, "", "r", "p;q;r"},                          // not indexed
        {"a;b;c", V({"a", "b"}), "b", "a", "a;c"},              // stale index: c kept
        {"a;b;c", V({"a", "b"}), "a;b;c", "", ""},              // ... unless removed
        {"a;b", V({"a", "b", "gone"}), "", "a;b;gone", "a;b;gone"},
        {"New York", V({"New", "York"}), "", "New;x;York", "New;x;York"},  // as the index split it
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleDocumentKeywords(c.keywords, c.indexed, c.remove, c.add, ';'), c.result) << c.keywords;
}

TEST(TagPipeline, OneDocumentGetsTheListPassedInAndTheIndexFollows) {
    Library lib;
    const auto a = lib.Add("a.pdf", "a;b");
    const auto r = lib.Update({a}, "", "a;b;c");
    EXPECT_EQ(r.Errors, 0);
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(ReadText(a), "a;b;c");
    EXPECT_EQ(lib.Indexed(a), "a;b;c");

    lib.Update({a}, "a;b;c", "b;c;d");  // replace
    EXPECT_EQ(ReadText(a), "b;c;d");
    EXPECT_EQ(lib.Indexed(a), "b;c;d");
    EXPECT_EQ(lib.catalog.TagIDOfTag("a"), -1);  // a tag without documents goes
}

TEST(TagPipeline, SingleDocumentNotIndexedOrStaleKeepsItsOwnTags) {
    Library lib;
    const auto fresh = lib.Add("fresh.pdf", "p;q", /*indexed=*/false);
    lib.Update({fresh}, "", "r");
    EXPECT_EQ(ReadText(fresh), "p;q;r");
    EXPECT_EQ(lib.Indexed(fresh), "p;q;r");

    const auto stale = lib.Add("stale.pdf", "a;b");
    testing_support::WriteText(stale, "a;b;unseen");  // changed by another program
    lib.Update({stale}, "b", "a");                    // the list showed a;b, b deleted
    EXPECT_EQ(ReadText(stale), "a;unseen");
    EXPECT_EQ(lib.Indexed(stale), "a;unseen");
}

TEST(TagPipeline, SeveralDocumentsMergeWholeTagsWithoutRegardToCase) {
    Library lib;
    const auto party = lib.Add("party.pdf", "party");
    const auto art = lib.Add("art.pdf", "Art;x");
    const auto other = lib.Add("other.pdf", "art;y");
    lib.Update({party, art, other}, "", "art");
    EXPECT_EQ(ReadText(party), "art;party");
    EXPECT_EQ(ReadText(art), "Art;x");
    EXPECT_EQ(ReadText(other), "art;y");

    lib.Update({art, other}, "art", "");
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
    const auto r = lib.Update({a, b, c}, "", "a;c");
    EXPECT_EQ(r.Errors, 1);
    ASSERT_EQ(r.Failures.size(), 1u);
    EXPECT_EQ(r.Failures[0].file, b);
    EXPECT_EQ(r.Failures[0].failure, formats::WriteFailure::ReadOnly);  // the writer's own outcome
    EXPECT_EQ(r.Written, 2);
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
    const auto r = lib.Update({a, odd, c}, "", "n");
    EXPECT_EQ(r.Errors, 1);
    EXPECT_EQ(r.Failures.at(0).failure, formats::WriteFailure::NotSupported);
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
    const auto r = lib.Update({gone, damaged, fine}, "", "n");
    EXPECT_EQ(r.Errors, 2);
    ASSERT_EQ(r.Failures.size(), 2u);
    EXPECT_EQ(r.Failures[0].file, gone);
    EXPECT_EQ(r.Failures[0].failure, formats::WriteFailure::Vanished);
    EXPECT_EQ(r.Failures[1].file, damaged);
    EXPECT_EQ(r.Failures[1].failure, formats::WriteFailure::Damaged);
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
    callbacks.Progress = [&](const std::string&, int done) { progress.push_back(done); };
    callbacks.Cancelled = [&] { return progress.size() == 2; };
    const auto r = UpdateTagsOfSelectedFiles(files, "", "new", ';', lib.catalog, lib.ini, callbacks);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Written, 2);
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
    const auto r = lib.Update({a}, "", "a;n");
    EXPECT_EQ(r.Errors, 1);
    EXPECT_EQ(WriteOutcomeText(r.Failures.at(0)), "\"" + a + "\" could not be written: no backup copy could be made.");
    EXPECT_EQ(ReadText(a), "a");
    EXPECT_EQ(lib.docs.writes, 0);
    EXPECT_EQ(lib.Indexed(a), "a");
}

TEST(TagPipeline, BacksUpBeforeEachWrite) {
    Library lib;
    lib.ini.Write(platform::settings::kBackup, true);
    const auto a = lib.Add("a.pdf", "a");
    lib.docs.beforeWrite = [&](const std::string& f) { EXPECT_EQ(ReadText(BackupCopyPath(f, 0)), ReadText(f)); };
    lib.Update({a}, "", "a;n");
    EXPECT_EQ(ReadText(BackupCopyPath(a, 0)), "a");
    EXPECT_EQ(ReadText(a), "a;n");
}

TEST(TagPipeline, AnMp3CommentKeepsTheWholeTagsThatFitAndTheIndexRecordsThem) {
    TempDir dir;
    const std::string mp3 = testing_support::CopyFixture(std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/mp3",
                                                         "no-tag.mp3", dir, "song.mp3");
    Catalog catalog;
    platform::IniFile ini;
    ini.Write(platform::settings::kBackup, false);
    const auto r = UpdateTagsOfSelectedFiles({mp3}, "", "Größe;日本語;emoji 😀;\"a;b\"", ';', catalog, ini);
    EXPECT_EQ(r.Errors, 0);
    EXPECT_EQ(r.ShortenedFiles, V({mp3.c_str()}));
    formats::Info info;
    formats::ReadMp3Info(info, mp3);
    EXPECT_EQ(info.Keywords, "\"a;b\";emoji 😀;Größe");  // sorted; 日本語 did not fit
    const auto indexed = SplitTags(catalog.GetMatches(mp3, false), ';');
    EXPECT_EQ(indexed.Count(), 3u);
    EXPECT_FALSE(indexed.Contains("日本語"));
}
