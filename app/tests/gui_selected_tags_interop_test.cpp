// The tag list's commands on real documents: zeta added to a PDF, a DOCX, an
// ODT, a JPEG picture and an MP3 file together, read back by other programs,
// then deleted again.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/core/tag_text.h"
#include "app/gui/selected_tags_list.h"
#include "app/tests/fake_document_list.h"
#include "app/tests/fake_prompter.h"
#include "app/tests/fake_run_host.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::HaveTool;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kSource = MORVEL_SOURCE_DIR;

struct Fixture {
    const char* from;
    const char* name;
    const char* exiftoolTag;  // where other programs find the tags
};

const Fixture kFixtures[] = {
    {"/formats/tests/data/pdf/classic.pdf", "report.pdf", "XMP-dc:Subject"},
    {"/formats/tests/data/office/libreoffice.docx", "letter.docx", "Keywords"},
    {"/formats/tests/data/office/several-keywords.odt", "notes.odt", "Keyword"},
    {"/imagemeta/tests/data/jpeg-jfif2-exif-iptc-xmp.jpg", "picture.jpg", "UserComment"},
    {"/formats/tests/data/mp3/latin1-space-padded.mp3", "song.mp3", "ID3v1:Comment"},
};

std::string Exif(const std::string& tag, const std::string& file) {
    return RunCommand("exiftool -a -s3 -sep ';' -" + tag + " " + ShellQuote(file) + " 2>&1").output;
}

std::string Keywords(const std::string& file, const platform::IniFile& ini) {
    formats::Info info;
    ReadMetaData(file, info, ini);
    return info.Keywords;
}

}  // namespace

TEST(SelectedTagsInterop, ZetaAddedToFiveKindsOfDocumentsAndDeletedAgain) {
    for (const char* tool : {"exiftool", "pdfinfo", "qpdf", "unzip"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing";
    TempDir dir;
    platform::IniFile ini;
    ini.Write(platform::settings::kBackup, true);
    MainState state;
    state.TagSeparator = ';';
    Catalog catalog;
    FakePrompter prompter;
    FakeRunHost host;
    FakeDocumentList documents;

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::vector<std::string> paths, oldTags;
    std::vector<std::vector<uint8_t>> oldBytes;
    for (const Fixture& f : kFixtures) {
        const std::string path = dir.file(f.name);
        platform::CopyFileKeepTimes(kSource + f.from, path);
        fs::last_write_time(path, old);
        paths.push_back(path);
        oldBytes.push_back(testing_support::ReadBytes(path));
        formats::Info info;
        ReadMetaData(path, info, ini);
        oldTags.push_back(info.Keywords);
        catalog.AddFileToCatalog(path, info);
    }
    // A write-protected PDF is refused and stays as it was.
    const std::string locked = dir.file("locked.pdf");
    platform::CopyFileKeepTimes(kSource + kFixtures[0].from, locked);
    ::chmod(locked.c_str(), 0444);
    const auto lockedBytes = testing_support::ReadBytes(locked);

    documents.Show(dir.path() + "/", paths);
    documents.rows.push_back(locked);
    for (const auto& p : documents.rows) documents.selected.insert(p);
    documents.current = paths[0];
    SelectedTagsList list(host, documents, catalog, ini, state, prompter);
    list.selectionChanged();

    prompter.inputs = {"zeta"};
    list.addTypedTags();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].find(" 1 file(s)"), std::string::npos) << prompter.messages[0];
    EXPECT_EQ(testing_support::ReadBytes(locked), lockedBytes);
    EXPECT_EQ(catalog.GetMatches(locked, false), "");

    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        SCOPED_TRACE(path);
        const auto tags = SplitTags(Keywords(path, ini), ';');
        EXPECT_TRUE(tags.Contains("zeta"));
        for (const auto& tag : SplitTags(oldTags[i], ';')) EXPECT_TRUE(tags.Contains(tag)) << tag;
        EXPECT_TRUE(SplitTags(catalog.GetMatches(path, false), ';').Contains("zeta"));
        EXPECT_NE(Exif(kFixtures[i].exiftoolTag, path).find("zeta"), std::string::npos) << Exif(kFixtures[i].exiftoolTag, path);
        // The backup is the document as it was, with its old time.
        const std::string copy = BackupCopyPath(path, 0);
        EXPECT_EQ(testing_support::ReadBytes(copy), oldBytes[i]);
        EXPECT_EQ(fs::last_write_time(copy), old);
    }
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(paths[0])).output.find("zeta"), std::string::npos);
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(paths[0]) + " >/dev/null 2>&1").exitCode, 0);
    for (size_t i : {1, 2}) EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(paths[i]) + " >/dev/null 2>&1").exitCode, 0);

    // Delete zeta again: every document gets its old tags back.
    documents.selected.erase(locked);
    list.selectionChanged();
    ASSERT_EQ(list.tags(), QStringList{"zeta"});
    list.item(0)->setSelected(true);
    prompter.answers = {true};
    list.deleteSelectedTags();
    EXPECT_EQ(prompter.messages.size(), 1u);
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const auto now = SplitTags(Keywords(paths[i], ini), ';');
        EXPECT_EQ(now.Items(), SplitTags(oldTags[i], ';').Items());
        EXPECT_FALSE(SplitTags(catalog.GetMatches(paths[i], false), ';').Contains("zeta"));
        EXPECT_EQ(Exif(kFixtures[i].exiftoolTag, paths[i]).find("zeta"), std::string::npos);
    }
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(paths[0]) + " >/dev/null 2>&1").exitCode, 0);
    for (size_t i : {1, 2}) EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(paths[i]) + " >/dev/null 2>&1").exitCode, 0);
}
