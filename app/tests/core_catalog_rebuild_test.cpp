#include "app/core/catalog_rebuild.h"

#include <gtest/gtest.h>

#include "app/core/metadata_io.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

const std::string kMp3 = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/mp3/";

// A small collection of real MP3 documents, with the places a rebuild passes over.
struct Tree {
    TempDir dir;
    std::string root = dir.path() + "/";
    Tree() {
        Put("A.MP3", "latin1-space-padded.mp3");          // café;bär
        Put("b.mp3", "v11-track-zero-padded.mp3");        // old;tags
        Put("sub/c.mp3", "no-tag.mp3");
        Put("sub/deeper/d.Mp3", "v11-track-zero-padded.mp3");
        Put("sub/short.mp3", "short.mp3");                // too short for a tag block
        Put(".backup/b.mp3", "v11-track-zero-padded.mp3");
        Put("old.backups/e.mp3", "v11-track-zero-padded.mp3");
        Put("~$lock.mp3", "v11-track-zero-padded.mp3");
        testing_support::WriteText(root + "notes.txt", "not a document");
    }
    void Put(const std::string& rel, const std::string& fixture) {
        platform::ForceDirectories(platform::ExtractFileDir(root + rel));
        platform::CopyFileKeepTimes(kMp3 + fixture, root + rel);
    }
    std::vector<std::string> Paths(std::initializer_list<const char*> rels) const {
        std::vector<std::string> out;
        for (const char* r : rels) out.push_back(root + r);
        return out;
    }
};

std::vector<std::string> Docs(const Catalog& c) {
    std::vector<std::string> out;
    c.TDoks.ForEachRow([&](platform::RowId r) { out.push_back(c.TDoks.GetText(r, Catalog::dokFile)); });
    return out;
}

}  // namespace

TEST(CatalogRebuild, ListsDocumentsByMaskSortedWithoutRegardToCase) {
    TempDir dir;
    const char* names[] = {"x.pdf", "Y.DOCX", "z.xlsx", "p.Pptx", "o.odt", "s.ods", "q.odp", "g.odg",
                           "j.jpg", "m.mp3", "k.jpeg", "n.mp4", "t.txt", "noext", "sub/w.pdf"};
    for (const char* n : names) {
        platform::ForceDirectories(platform::ExtractFileDir(dir.file(n)));
        testing_support::WriteText(dir.file(n), "x");
    }
    std::vector<std::string> want;
    for (const char* n : {"g.odg", "j.jpg", "m.mp3", "o.odt", "p.Pptx", "q.odp", "s.ods", "x.pdf", "Y.DOCX", "z.xlsx"})
        want.push_back(dir.file(n));
    EXPECT_EQ(ListCatalogFiles(dir.path(), false), want);
    want.insert(want.begin() + 7, dir.file("sub/w.pdf"));  // "sub/" sorts between "s.ods" and "x.pdf"
    EXPECT_EQ(ListCatalogFiles(dir.path(), true), want);
}

TEST(CatalogRebuild, SkipRules) {
    const struct {
        std::string path;
        bool skipped;
    } cases[] = {
        {"/r/.backup/a.pdf", true},
        {"/r/old.backups/a.pdf", true},
        {"/r/a.backup.pdf", true},
        {"/r/.Backup/a.pdf", false},  // same case only
        {"/r/~$report.docx", true},
        {"/r/x~$report.docx", false},
        {"/r/~$dir/report.docx", false},  // only the file name counts
        {"/r/report.docx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SkippedByRebuild(c.path), c.skipped) << c.path;
}

TEST(CatalogRebuild, IndexesTheTreeInSortedOrderAndPassesOverSkippedFiles) {
    Tree t;
    platform::IniFile ini;
    Catalog c;
    c.AddFileToCatalog("/stale/doc.pdf", formats::Info{});  // a rebuild starts from scratch
    std::vector<std::string> progress;
    RebuildCallbacks cb;
    cb.Progress = [&](const std::string& path, int count) {
        EXPECT_EQ(count, int(progress.size()) + 1);
        progress.push_back(path);
    };
    const RebuildResult r = BuildCatalog(c, t.root, ini, cb);

    const auto want = t.Paths({"A.MP3", "b.mp3", "sub/c.mp3", "sub/deeper/d.Mp3", "sub/short.mp3"});
    EXPECT_EQ(Docs(c), want);
    EXPECT_EQ(progress, want);
    EXPECT_EQ(r.Count, 5);
    EXPECT_EQ(r.Failures, 0);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_GE(r.Seconds, 0.0);
    for (int id = 1; id <= 5; ++id) EXPECT_EQ(c.FileOfDocID(id), want[size_t(id - 1)]) << "keys follow the sorted paths";
    EXPECT_EQ(c.GetMatches("old", true), t.root + "b.mp3;" + t.root + "sub/deeper/d.Mp3");
    EXPECT_EQ(c.GetMatches(t.root + "A.MP3", false), "b\xC3\xA4r;caf\xC3\xA9");
    EXPECT_EQ(c.GetMatches(t.root + "sub/c.mp3", false), "");
    EXPECT_TRUE(ini.ReadBool(platform::settings::kCatalogExists, false));
}

TEST(CatalogRebuild, WithoutSubfoldersOnlyTheRootsDocuments) {
    Tree t;
    platform::IniFile ini;
    ini.WriteBool(platform::settings::kIncludeSubs, false);
    Catalog c;
    const RebuildResult r = BuildCatalog(c, t.root, ini);
    EXPECT_EQ(Docs(c), t.Paths({"A.MP3", "b.mp3"}));
    EXPECT_EQ(r.Count, 2);
}

TEST(CatalogRebuild, UnreadableDocumentsAreCountedAndTheRebuildGoesOn) {
    Tree t;
    platform::IniFile ini;
    Catalog c;
    RebuildCallbacks cb;
    cb.ReadDocument = [&](const std::string& path, formats::Info& info) {
        if (path == t.root + "b.mp3") throw std::runtime_error("cannot read");
        // A reader that fills nothing for c.mp3: the record must not hold b's tags.
        if (path == t.root + "sub/c.mp3") return;
        ReadMetaData(path, info, ini);
    };
    const RebuildResult r = BuildCatalog(c, t.root, ini, cb);
    EXPECT_EQ(r.Count, 5);
    EXPECT_EQ(r.Failures, 1);
    EXPECT_EQ(r.FailedFiles, t.Paths({"b.mp3"}));
    EXPECT_EQ(Docs(c), t.Paths({"A.MP3", "sub/c.mp3", "sub/deeper/d.Mp3", "sub/short.mp3"}));
    EXPECT_EQ(c.GetMatches(t.root + "sub/c.mp3", false), "");
    EXPECT_EQ(c.GetMatches("old", true), t.root + "sub/deeper/d.Mp3");
    EXPECT_TRUE(ini.ReadBool(platform::settings::kCatalogExists, false));
}

TEST(CatalogRebuild, DocumentsOfEveryReaderAndABrokenOne) {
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
        {"letters/broken.docx", "office/not-a-zip.docx"},     // no zip package: its reader throws
        {"letters/~$trip.docx", "office/not-a-zip.docx"},     // the office program's lock file
        {"letters/.backup/trip.docx", "office/w3cdtf-dates.docx"},
        {"song.mp3", "mp3/v11-track-zero-padded.mp3"},
    };
    for (const auto& f : files) {
        platform::ForceDirectories(platform::ExtractFileDir(root + f.as));
        platform::CopyFileKeepTimes(data + f.fixture, root + f.as);
    }
    platform::IniFile ini;
    Catalog c;
    const RebuildResult r = BuildCatalog(c, root, ini);
    EXPECT_EQ(r.Count, 5);
    EXPECT_EQ(r.Failures, 1);
    EXPECT_EQ(r.FailedFiles, std::vector<std::string>{root + "letters/broken.docx"});
    EXPECT_EQ(Docs(c), (std::vector<std::string>{root + "letters/notes.odt", root + "letters/trip.docx",
                                                 root + "report.pdf", root + "song.mp3"}));
    EXPECT_EQ(c.GetMatches("alpha", true), root + "letters/notes.odt;" + root + "report.pdf");
    EXPECT_EQ(c.GetMatches(root + "letters/trip.docx", false), "2023;Berlin;travel");
    const auto pdf = *c.TDoks.Locate(Catalog::dokFile, root + "report.pdf");
    EXPECT_EQ(c.TDoks.GetText(pdf, Catalog::dokErstelldatum), "2021-03-04");
    EXPECT_EQ(c.TDoks.GetText(pdf, Catalog::dokModdatum), "2022-03-04");
    const auto docx = *c.TDoks.Locate(Catalog::dokFile, root + "letters/trip.docx");
    EXPECT_EQ(c.TDoks.GetText(docx, Catalog::dokErstelldatum), "2023-05-01");
    EXPECT_TRUE(ini.ReadBool(platform::settings::kCatalogExists, false));
}

TEST(CatalogRebuild, CancelStopsAfterTheCurrentDocument) {
    Tree t;
    platform::IniFile ini;
    Catalog c;
    int calls = 0;
    RebuildCallbacks cb;
    cb.Cancelled = [&] { return ++calls == 2; };
    const RebuildResult r = BuildCatalog(c, t.root, ini, cb);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(Docs(c), t.Paths({"A.MP3", "b.mp3"}));
    EXPECT_FALSE(ini.ValueExists(platform::settings::kCatalogExists));
}

TEST(CatalogRebuild, StatusTextShowsCountAndSecondsWithFourDecimals) {
    const struct {
        double seconds;
        char sep;
        std::string text;
    } cases[] = {
        {0.12345, '.', "0.1235"}, {1.5, ',', "1,5000"},         {0, '.', "0.0000"},
        {12345.678949, '.', "12345.6790"},  // 8 significant digits, then 4 decimals
        {0.00004, ',', "0,0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds, c.sep), c.text) << c.seconds;
    EXPECT_EQ(CatalogBuiltText(3, 0.5, ','), "Index for 3 files built in 0,5000 seconds.");
    EXPECT_EQ(CatalogBuiltText(7, 2, '.', "Index f\xC3\xBCr %s Dateien in %s Sekunden erstellt."),
              "Index f\xC3\xBCr 7 Dateien in 2.0000 Sekunden erstellt.");
}
