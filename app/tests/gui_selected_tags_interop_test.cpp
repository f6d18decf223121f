// The tag list's commands on real documents of all five kinds, chosen in the
// real document list and read back by other programs (exiftool, pdfinfo,
// qpdf, unzip).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/tests/tag_list_window.h"
#include "platform/file_moves.h"
#include "platform/text_compare.h"
#include "testing/temp_dir.h"

using namespace app;
using testing_support::HaveTool;
using testing_support::RunCommand;
using testing_support::ShellQuote;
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

// What exiftool finds in the tag; a list comes joined with "|".
std::string Exif(const std::string& tag, const std::string& file) {
    std::string out = RunCommand("exiftool -a -s3 -sep '|' -" + tag + " " + ShellQuote(file) + " 2>&1").output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

formats::Info Read(const std::string& file, const platform::IniFile& ini) {
    formats::Info info;
    ReadMetaData(file, info, RulesOf(ini).read);
    return info;
}

std::vector<std::string> Shown(const SelectedTagsList& list) {
    std::vector<std::string> out;
    for (const QString& tag : list.tags()) out.push_back(tag.toStdString());
    return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The window over real documents: the tag list writes them with the real
// readers and writers.
struct RealDocuments : TagListWindow {
    RealDocuments() : TagListWindow({}) { session.replaceDocumentIo(std::make_unique<ScriptedIo>()); }
    std::string Copy(const Fixture& f) {
        const std::string path = dir.file(f.name);
        platform::CopyFileKeepTimes(kSource + f.from, path);
        return path;
    }
    void Index(const std::string& path) { catalog.AddFileToCatalog(path, Read(path, ini)); }
    void Relist() { view.documents->showFolder(dir.path() + "/"); }
};

}  // namespace

namespace {

// One document of each kind with an old time, each indexed, and a
// write-protected PDF beside them; all six are chosen and "zeta" is typed.
struct ZetaScene : RealDocuments {
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::vector<std::string> documentPaths;
    std::vector<std::vector<std::string>> oldTags;
    std::vector<std::vector<uint8_t>> oldBytes;
    std::string locked = dir.file("locked.pdf");
    std::vector<uint8_t> lockedBytes;

    ZetaScene() {
        session.setBackupCopies(true);
        for (const Fixture& f : kFixtures) {
            const std::string path = Copy(f);
            fs::last_write_time(path, old);
            documentPaths.push_back(path);
            oldBytes.push_back(testing_support::ReadBytes(path));
            oldTags.push_back(formats::TagsOfText(Read(path, ini).Keywords).Items());
            Index(path);
        }
        platform::CopyFileKeepTimes(kSource + kFixtures[0].from, locked);
        ::chmod(locked.c_str(), 0444);
        lockedBytes = testing_support::ReadBytes(locked);
    }
    void AddZetaToAll() {
        Relist();
        view.Click(0);
        view.CtrlA();
        ASSERT_EQ(view.Selected().size(), 6u);
        prompter.inputs = {"zeta"};
        list->addTypedTags();
    }
    // qpdf and unzip find the PDF and the packages whole.
    void ExpectOtherProgramsCheckThemWhole() const {
        EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(documentPaths[0]) + " >/dev/null 2>&1").exitCode, 0);
        for (size_t i : {1, 2})
            EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(documentPaths[i]) + " >/dev/null 2>&1").exitCode, 0);
    }
};

}  // namespace

// "zeta" added to five kinds of documents: each holds it beside its old tags
// for Morvel and for other programs, with a backup of the document as it
// was; a write-protected PDF is refused and stays as it was.
TEST(SelectedTagsInterop, ZetaAddedToFiveKindsOfDocumentsAndAWriteProtectedOneRefused) {
    for (const char* tool : {"exiftool", "pdfinfo", "qpdf", "unzip"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing";
    ZetaScene o;
    ASSERT_NO_FATAL_FAILURE(o.AddZetaToAll());
    ASSERT_EQ(o.prompter.messages.size(), 1u);
    // The one failure is the message: the file and why, nothing before it.
    EXPECT_EQ(o.prompter.messages[0], "\"" + o.locked + "\" could not be written: the file is read-only.");
    EXPECT_EQ(testing_support::ReadBytes(o.locked), o.lockedBytes);
    EXPECT_EQ(o.catalog.JoinedMatches(o.locked, false), "");

    for (size_t i = 0; i < o.documentPaths.size(); ++i) {
        const std::string& path = o.documentPaths[i];
        SCOPED_TRACE(path);
        std::vector<std::string> expected = o.oldTags[i];
        expected.push_back("zeta");
        EXPECT_EQ(Sorted(formats::SplitTagText(Read(path, o.ini).Keywords)), Sorted(expected));
        EXPECT_EQ(Sorted(o.catalog.TagsOfDocument(path)), Sorted(expected));
        EXPECT_NE(Exif(kFixtures[i].exiftoolTag, path).find("zeta"), std::string::npos)
            << Exif(kFixtures[i].exiftoolTag, path);
        // The backup is the document as it was, with its old time.
        const std::string copy = BackupCopyPath(path, 0);
        EXPECT_EQ(testing_support::ReadBytes(copy), o.oldBytes[i]);
        EXPECT_EQ(fs::last_write_time(copy), o.old);
    }
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(o.documentPaths[0])).output.find("zeta"), std::string::npos);
    o.ExpectOtherProgramsCheckThemWhole();
}

// "zeta", added to five kinds of documents, deleted again: every document
// keeps its other tags, for Morvel and for other programs.
TEST(SelectedTagsInterop, ZetaDeletedAgainLeavesEveryKindOfDocumentItsOtherTags) {
    for (const char* tool : {"exiftool", "pdfinfo", "qpdf", "unzip"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing";
    ZetaScene o;
    ASSERT_NO_FATAL_FAILURE(o.AddZetaToAll());
    ASSERT_EQ(o.prompter.messages.size(), 1u);

    o.view.CtrlClick(o.view.RowOf(o.locked));
    ASSERT_EQ(o.view.Selected().size(), 5u);
    ASSERT_EQ(o.list->tags(), QStringList{"zeta"});
    o.PickTags({"zeta"});
    o.prompter.answers = {true};
    o.list->deleteSelectedTags();
    EXPECT_EQ(o.prompter.messages.size(), 1u);
    for (size_t i = 0; i < o.documentPaths.size(); ++i) {
        SCOPED_TRACE(o.documentPaths[i]);
        EXPECT_EQ(Sorted(formats::SplitTagText(Read(o.documentPaths[i], o.ini).Keywords)), Sorted(o.oldTags[i]));
        EXPECT_EQ(Sorted(o.catalog.TagsOfDocument(o.documentPaths[i])), Sorted(o.oldTags[i]));
        EXPECT_EQ(Exif(kFixtures[i].exiftoolTag, o.documentPaths[i]).find("zeta"), std::string::npos);
    }
    o.ExpectOtherProgramsCheckThemWhole();
}

namespace {

// What other programs see of the tags `after` in the document at `path`,
// whose keyword text Morvel reads as `keywords`.
void ExpectOtherProgramsSeeTheTags(const Fixture& f, const std::string& path, const std::vector<std::string>& after,
                                   const std::string& keywords) {
    const bool odf = std::string(f.name) == "notes.odt";
    const std::string seen = Exif(f.exiftoolTag, path);
    if (odf || std::string(f.exiftoolTag) == "XMP-dc:Subject") {
        // a list: one item per tag (exiftool puts the keywords of an
        // OpenDocument file on lines of their own)
        std::vector<std::string> items;
        for (const auto& line : formats::SplitDelimited(seen, '\n'))
            for (const auto& item : formats::SplitDelimited(line, '|')) items.push_back(item);
        EXPECT_EQ(Sorted(items), Sorted(after)) << seen;
    } else {
        EXPECT_EQ(Sorted(formats::SplitTagText(seen)), Sorted(after)) << seen;
    }
    if (std::string(f.name) == "report.pdf") {
        const std::string pdfinfo = RunCommand("pdfinfo " + ShellQuote(path) + " | grep '^Keywords:'").output;
        EXPECT_EQ(std::string(platform::Trim(pdfinfo.substr(pdfinfo.find(':') + 1))), keywords);
    }
    if (std::string(f.name) == "letter.docx") {
        const std::string core = RunCommand("unzip -p " + ShellQuote(path) + " docProps/core.xml").output;
        EXPECT_NE(core.find(">" + keywords + "</cp:keywords>"), std::string::npos) << core;
    }
}

}  // namespace

// Tag texts that detection could split, or that another program joined with
// "," or " ", go through the window and back in every kind of document:
// Morvel reads the tags it wrote, and other programs see them.
TEST(SelectedTagsInterop, MultiWordAndForeignTagTextsRoundTripInEveryKind) {
    for (const char* tool : {"exiftool", "pdfinfo", "unzip"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing";
    struct Case {
        const char* name;
        const char* before;  // the text the document holds first, as another program wrote it
        const char* typed;   // "" for a paste of "New York;" instead
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"a lone multi-word tag", "", "In progress", {"In progress"}},
        {"a tag beside it", "In progress;", "Q3", {"In progress", "Q3"}},
        {"New York pasted", "", "", {"New York"}},
        {"joined with a space", "alpha beta", "Wohnung", {"alpha", "beta", "Wohnung"}},
        {"joined with a comma", "money,plan", "zeta", {"money", "plan", "zeta"}},
    };
    for (const Fixture& f : kFixtures)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.name);
            RealDocuments o;
            o.session.setBackupCopies(false);
            const std::string path = o.Copy(f);
            formats::Info info = Read(path, o.ini);
            info.Keywords = c.before;
            ASSERT_TRUE(WriteMetaData(path, info, RulesOf(o.ini).write));
            o.Index(path);
            o.Relist();
            o.view.Click(0);
            if (*c.typed) {
                o.prompter.inputs = {c.typed};
                o.list->addTypedTags();
            } else {
                o.state.ClipboardTags = "New York;";
                o.list->pasteTags();
            }
            ASSERT_TRUE(o.prompter.messages.empty()) << o.prompter.messages[0];

            const std::vector<std::string>& after = c.after;

            const formats::Info back = Read(path, o.ini);
            EXPECT_EQ(Sorted(formats::SplitTagText(back.Keywords)), Sorted(after)) << back.Keywords;
            EXPECT_EQ(Sorted(o.catalog.TagsOfDocument(path)), Sorted(after));
            EXPECT_EQ(Sorted(Shown(*o.list)), Sorted(after));

            ExpectOtherProgramsSeeTheTags(f, path, after, back.Keywords);
        }
}

// An ID3 v1 comment holds 30 bytes: the tags the file held stay, and the
// message names the file and every tag left out.
TEST(SelectedTagsInterop, AnMp3FileKeepsItsTagsAndTheMessageNamesThoseLeftOut) {
    RealDocuments o;
    o.session.setBackupCopies(false);
    const std::string song = o.Copy(kFixtures[4]);
    formats::Info info = Read(song, o.ini);
    info.Keywords =
        "Gr\xC3\xB6\xC3\x9F"
        "e;\xC3\x9C"
        "bung";
    ASSERT_TRUE(WriteMetaData(song, info, RulesOf(o.ini).write));
    o.Index(song);
    o.Relist();
    o.view.Click(0);
    o.prompter.inputs = {"Road trip with friends;Q3;Summer evenings by the lake"};
    o.list->addTypedTags();
    EXPECT_EQ(Read(song, o.ini).Keywords,
              "Gr\xC3\xB6\xC3\x9F"
              "e;Q3;\xC3\x9C"
              "bung");
    EXPECT_EQ(o.prompter.messages,
              std::vector<std::string>{"Not every tag fits into these files. They keep every tag they held; these "
                                       "were left out:\n" +
                                       song + ": Road trip with friends, Summer evenings by the lake"});
    EXPECT_EQ(Sorted(o.catalog.TagsOfDocument(song)), Sorted({"Gr\xC3\xB6\xC3\x9F"
                                                              "e",
                                                              "Q3",
                                                              "\xC3\x9C"
                                                              "bung"}));
    EXPECT_EQ(Exif("ID3v1:Comment", song),
              "Gr\xC3\xB6\xC3\x9F"
              "e;Q3;\xC3\x9C"
              "bung");
}
