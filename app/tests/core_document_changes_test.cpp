// Documents that another program changes while Morvel works on them: one cut
// short while it is read gives a read failure for that document (never a
// crash), and one replaced between its reading and the replacement of it by
// Morvel's new version is left as the other program saved it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "app/core/catalog_rebuild.h"
#include "app/core/failure_summary.h"
#include "app/core/metadata_editing.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_pipeline.h"
#include "app/core/write_outcome_text.h"
#include "bench/pdf_bench_files.h"
#include "formats/outcome_of_exception.h"
#include "platform/file_listing.h"
#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::TempDir;

namespace {

const std::string kSource = MORVEL_SOURCE_DIR;
const std::string kFormats = kSource + "/formats/tests/data/";
const std::string kImages = kSource + "/imagemeta/tests/data/";

// The step at which another program cuts the file gCutPath to half its size.
std::string gCutPath;
platform::FileStep gCutAt = platform::FileStep::OpenedForReading;
int CutShort(platform::FileStep step, const std::string& path) {
    if (step == gCutAt && path == gCutPath) {
        const int64_t size = platform::FileSizeOf(path);
        if (::truncate(path.c_str(), size / 2) != 0) return EIO;
    }
    return 0;
}

// The step at which another program renames a newer version over gReplacePath.
std::string gReplacePath;
int ReplaceBeforeTheRename(platform::FileStep step, const std::string& path) {
    if (step == platform::FileStep::Replacing && path == gReplacePath) {
        const std::string newer = path + ".saved-elsewhere";
        testing_support::WriteText(newer, "a newer version");
        if (::rename(newer.c_str(), path.c_str()) != 0) return EIO;
        gReplacePath.clear();
    }
    return 0;
}

struct Hook {
    explicit Hook(platform::FileStepHook hook) { platform::SetFileStepHook(hook); }
    ~Hook() { platform::SetFileStepHook(nullptr); }
};

void Append(const std::string& path, size_t bytes) {
    std::vector<uint8_t> data = testing_support::ReadBytes(path);
    data.resize(data.size() + bytes, 0);
    testing_support::WriteBytes(path, data);
}

// A document of several MiB of each kind that Morvel reads.
std::string BigDocument(const TempDir& dir, const std::string& kind) {
    constexpr size_t kMiB = size_t(1) << 20;
    if (kind == "pdf") {
        const std::string made = pdf_bench::MakePdf(dir.path(), 6 * kMiB);
        platform::MoveFile(made, dir.file("big.pdf"));
        return dir.file("big.pdf");
    }
    if (kind == "docx" || kind == "odt") {
        const std::string doc = testing_support::CopyFixture(
            kFormats + "office", kind == "docx" ? "libreoffice.docx" : "several-keywords.odt", dir, "big." + kind);
        // A picture of 6 MiB stored in the package, as documents carry them.
        const auto r = testing_support::RunCommand(
            "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'a'); "
            "z.writestr(zipfile.ZipInfo('media/picture.bin'), bytes(6 << 20)); z.close()\" " +
            testing_support::ShellQuote(doc));
        EXPECT_EQ(r.exitCode, 0);
        return doc;
    }
    if (kind == "jpg") {
        const std::string doc = testing_support::CopyFixture(kImages, "jpeg-exif-le-gps-thumbnail.jpg", dir, "big.jpg");
        Append(doc, 6 * kMiB);
        return doc;
    }
    // An MP3 file: audio data, then the tag block.
    const std::vector<uint8_t> tagged = testing_support::ReadBytes(kFormats + "mp3/latin1-space-padded.mp3");
    std::vector<uint8_t> data(6 * kMiB, 0xFF);
    data.insert(data.end(), tagged.begin(), tagged.end());
    testing_support::WriteBytes(dir.file("big.mp3"), data);
    return dir.file("big.mp3");
}

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& p : platform::ListFiles(dir, {"*"}, false)) names.push_back(platform::ExtractFileName(p));
    std::sort(names.begin(), names.end());
    return names;
}

const char* const kKinds[] = {"pdf", "docx", "odt", "jpg", "mp3"};

}  // namespace

TEST(DocumentChanges, ADocumentCutShortWhileItIsReadIsAReadFailureForThatDocument) {
    const platform::IniFile ini;
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const std::string doc = BigDocument(dir, kind);
        formats::Info info;
        ReadMetaData(doc, info, RulesOf(ini).read);  // as it is, it reads
        EXPECT_TRUE(info.ReadFrom.known());

        // Another program cuts it short between its opening and its reading.
        gCutPath = doc;
        gCutAt = platform::FileStep::OpenedForReading;
        const Hook other(CutShort);
        platform::FileOutcome why;
        try {
            formats::Info cut;
            ReadMetaData(doc, cut, RulesOf(ini).read);
            ADD_FAILURE() << "read without a failure";
        } catch (const std::exception&) {
            why = formats::OutcomeOfFailedRead(doc);
        }
        EXPECT_EQ(why.cause, platform::FileFailure::Changed) << why.detail;
    }
}

TEST(DocumentChanges, TheRebuildAndTheTagRunGoOnPastADocumentCutShort) {
    TempDir dir;
    const std::string big = BigDocument(dir, "pdf");
    const std::string small = testing_support::CopyFixture(kFormats + "pdf", "classic.pdf", dir, "small.pdf");
    platform::IniFile ini;
    ini.Write(platform::settings::kBackup, false);
    gCutAt = platform::FileStep::OpenedForReading;
    const Hook other(CutShort);

    gCutPath = big;
    Catalog rebuilt;
    const RebuildResult r = BuildCatalog(rebuilt, dir.path(), RulesOf(ini));
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(r.FailedFiles, std::vector<std::string>{big});
    EXPECT_NE(rebuilt.DocIDOfFile(small), -1);

    testing_support::CopyFixture(kFormats + "pdf", "classic.pdf", dir, "big.pdf");
    gCutPath = big;
    const std::vector<uint8_t> smallBefore = testing_support::ReadBytes(small);
    Catalog catalog;
    const TagUpdateResult t = UpdateTagsOfSelectedFiles({big, small}, {{}, {"new"}}, catalog, RulesOf(ini));
    EXPECT_EQ(t.errors, 1);
    EXPECT_EQ(t.written, 1);
    EXPECT_EQ(SummarizeTagRun(t).text,
              "\"" + big +
                  "\" could not be written: another program changed the file after it was read. Please try "
                  "again.");
    EXPECT_NE(testing_support::ReadBytes(small), smallBefore);
}

// The writers of PDF and MP3 files copy the document's bytes, as they read
// them, into the new version: a document cut short by another program after
// it was read and before that copy is one another program changed, as the
// tag run says, and it stays as the other program left it.
TEST(DocumentChanges, ADocumentCutShortAsItsNewVersionIsWrittenIsOneAnotherProgramChanged) {
    const struct {
        const char* dataDir;
        const char* fixture;
    } documents[] = {{"pdf", "classic.pdf"}, {"mp3", "latin1-space-padded.mp3"}};
    platform::IniFile ini;
    ini.Write(platform::settings::kBackup, false);
    for (const auto& d : documents) {
        SCOPED_TRACE(d.fixture);
        TempDir dir;
        const std::string doc = testing_support::CopyFixture(kFormats + d.dataDir, d.fixture, dir);
        // Another program cuts it short as the first bytes of the new version
        // (the temporary file beside it) are written.
        gCutPath = doc;
        const Hook other([](platform::FileStep step, const std::string& path) {
            if (step != platform::FileStep::Writing || gCutPath.empty() ||
                platform::ExtractFileDir(path) != platform::ExtractFileDir(gCutPath))
                return 0;
            const int64_t size = platform::FileSizeOf(gCutPath);
            const int failed = ::truncate(gCutPath.c_str(), size / 2) != 0 ? EIO : 0;
            gCutPath.clear();
            return failed;
        });
        Catalog catalog;
        const TagUpdateResult t = UpdateTagsOfSelectedFiles({doc}, {{}, {"new"}}, catalog, RulesOf(ini));
        EXPECT_TRUE(gCutPath.empty()) << "the write did not come as far as the copy";
        ASSERT_EQ(t.failures.size(), 1u);
        EXPECT_EQ(t.failures[0].cause, platform::FileFailure::Changed) << t.failures[0].detail;
        EXPECT_EQ(SummarizeTagRun(t).text,
                  "\"" + doc +
                      "\" could not be written: another program changed the file after it was read. Please try "
                      "again.");
        const std::vector<uint8_t> original = testing_support::ReadBytes(kFormats + d.dataDir + "/" + d.fixture);
        EXPECT_EQ(testing_support::ReadBytes(doc),
                  std::vector<uint8_t>(original.begin(), original.begin() + original.size() / 2));
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{d.fixture});
    }
}

TEST(DocumentChanges, ADocumentReplacedBetweenTheReadAndTheCommitIsLeftAsTheOtherProgramSavedIt) {
    const struct {
        const char* dataDir;
        const char* fixture;
    } documents[] = {
        {"pdf", "classic.pdf"},
        {"office", "libreoffice.docx"},
        {"office", "several-keywords.odt"},
        {"", "jpeg-exif-le-gps-thumbnail.jpg"},
        {"mp3", "latin1-space-padded.mp3"},
    };
    const platform::IniFile ini;
    for (const auto& d : documents) {
        // Replaced after it was read, and replaced at the last moment, right
        // before Morvel's new version would have taken its place.
        for (const bool lastMoment : {false, true}) {
            SCOPED_TRACE(std::string(d.fixture) + (lastMoment ? ", at the last moment" : ""));
            TempDir dir;
            const std::string source = *d.dataDir ? kFormats + d.dataDir : kImages;
            const std::string doc = testing_support::CopyFixture(source, d.fixture, dir);
            formats::Info info;
            ReadMetaData(doc, info, RulesOf(ini).read);
            info.Keywords = "new;tags";
            platform::FileOutcome outcome;
            if (lastMoment) {
                gReplacePath = doc;
                const Hook other(ReplaceBeforeTheRename);
                outcome = WriteMetaData(doc, info, RulesOf(ini).write);
                EXPECT_TRUE(gReplacePath.empty()) << "the write did not come as far as the rename";
            } else {
                testing_support::WriteText(doc, "a newer version");
                outcome = WriteMetaData(doc, info, RulesOf(ini).write);
            }
            EXPECT_EQ(outcome.cause, platform::FileFailure::Changed);
            EXPECT_EQ(WriteOutcomeText(outcome), "\"" + doc +
                                                     "\" could not be written: another program changed the file after "
                                                     "it was read. Please try again.");
            EXPECT_EQ(testing_support::ReadText(doc), "a newer version");
            EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{d.fixture});
        }
    }
}

TEST(DocumentChanges, TheMetadataEditorWritesOnlyOverTheVersionItOpened) {
    TempDir dir;
    const std::string doc = testing_support::CopyFixture(kFormats + "pdf", "classic.pdf", dir);
    platform::IniFile ini;
    ini.Write(platform::settings::kBackup, false);
    Catalog catalog;
    formats::Info indexed;
    indexed.Keywords = "old";
    catalog.AddFileToCatalog(doc, indexed);
    // While the window is open, another program saves the document.
    const MetaDataEditing with{RulesOf(ini), catalog,
                               [&](formats::Info& info) {
                                   info.Title = "edited";
                                   testing_support::WriteText(doc, "a newer version");
                               },
                               FormatsIo()};
    const FullMetaDataResult r = ShowFullMetaData(doc, with);
    EXPECT_EQ(r.kind, FullMetaDataResult::WriteFailed);
    EXPECT_EQ(r.outcome.cause, platform::FileFailure::Changed);
    EXPECT_EQ(testing_support::ReadText(doc), "a newer version");
    EXPECT_EQ(catalog.JoinedMatches(doc, false), "old");
}
