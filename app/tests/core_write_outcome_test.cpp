// Every way a document write can fail, through the one entry point the window
// uses: the outcome names the failure, the message names the file and the
// reason, and the document (or what stands in its place) is left as it was.

#include "app/core/write_outcome_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "app/core/metadata_io.h"
#include "platform/clock.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/ini_file.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

namespace platform {
// Failures print as their number in test messages.
void PrintTo(FileFailure failure, std::ostream* os) { *os << "FileFailure " << int(failure); }
}  // namespace platform

using platform::FileFailure;
using platform::FileOutcome;
using testing_support::TempDir;
using namespace app;

namespace {

const std::string kSource = MORVEL_SOURCE_DIR;
const std::string kPdf = kSource + "/formats/tests/data/pdf";
const std::string kOffice = kSource + "/formats/tests/data/office";
const std::string kMp3 = kSource + "/formats/tests/data/mp3";
const std::string kJpeg = kSource + "/imagemeta/tests/data";

// 2024-03-05T13:07:09Z; local time one hour ahead.
const platform::FixedClock kClock(1709644029, 60);

// Every file below `dir` with its bytes, and every folder.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& f : platform::ListFiles(dir, {"*"}, true)) files[f] = platform::ReadWholeFile(f);
    return files;
}

// What happens to the document between its reading and its writing.
enum class Change {
    None,
    MakeReadOnly,
    Delete,
    FolderInItsPlace,  // deleted, and a folder (holding a file) made under its name
    Append,            // another program appended bytes
    SizeLimit,         // no file may grow past 1000 bytes while writing
};

// The write is given what ReadMetaData found in the document.
constexpr std::optional<int32_t> kReadFirst;

struct Case {
    const char* dataDir;
    const char* fixture;
    const char* as;  // the document's name in the test folder
    Change change;
    FileFailure failure;
    const char* reason;  // the message after "\"<path>\" could not be written: "
    // kReadFirst, or the document is not read and the write is given only
    // this FileType (a document no reader takes, or one that cannot be read).
    std::optional<int32_t> givenFileType = kReadFirst;
    size_t keywordBytes = 0;  // more than "new;tags": this many 'k'
    // Written over the copy before anything else: bytes that are not what
    // the document's name says.
    const char* contentsInstead = nullptr;
};

// What happens to the document between its reading and its writing (the
// size limit is set around the write itself).
void ChangeBeforeTheWrite(const std::string& doc, Change change) {
    switch (change) {
        case Change::MakeReadOnly: platform::SetReadOnly(doc, true); break;
        case Change::Delete: platform::DeleteFileAt(doc); break;
        case Change::FolderInItsPlace:
            platform::DeleteFileAt(doc);
            platform::ForceDirectories(doc);
            testing_support::WriteText(doc + "/inside.txt", "kept");
            break;
        case Change::Append: {
            std::vector<uint8_t> bytes = testing_support::ReadBytes(doc);
            bytes.push_back('\n');
            testing_support::WriteBytes(doc, bytes);
            break;
        }
        default: break;
    }
}

}  // namespace

TEST(WriteOutcomeText, EveryFailureHasAMessageNamingTheFileAndWhy) {
    const std::string path = "/docs/Report.pdf";
    EXPECT_EQ(WriteOutcomeText(FileOutcome::Done(path)), "");
    EXPECT_EQ(WriteOutcomeText(FileOutcome::Failed(FileFailure::ReadOnly, path)),
              "\"/docs/Report.pdf\" could not be written: the file is read-only.");
    EXPECT_EQ(WriteOutcomeText(FileOutcome::Failed(FileFailure::DiskFull, path, "No space left on device")),
              "\"/docs/Report.pdf\" could not be written: there is no space left on the disk.");
    EXPECT_EQ(WriteOutcomeText(FileOutcome::Failed(FileFailure::Other, path, "cannot flush: Input/output error")),
              "\"/docs/Report.pdf\" could not be written: cannot flush: Input/output error");
    EXPECT_EQ(WriteOutcomeText(FileOutcome::Failed(FileFailure::Other, path)),
              "\"/docs/Report.pdf\" could not be written: the reason is unknown.");
    // Every failure a write meets has a message of its own; the causes of
    // renames and moves alone (a taken or a bad name) say what the system said.
    std::set<std::string> templates;
    for (int f = int(FileFailure::ReadOnly); f <= int(FileFailure::Other); ++f) {
        const FileOutcome o = FileOutcome::Failed(FileFailure(f), path, "Input/output error");
        const std::string text = WriteOutcomeText(o);
        EXPECT_EQ(text.rfind("\"/docs/Report.pdf\" could not be written: ", 0), 0u) << text;
        if (o.cause != FileFailure::Exists && o.cause != FileFailure::BadName) {
            EXPECT_TRUE(templates.insert(WriteOutcomeTemplate(o)).second) << text;
        }
        EXPECT_EQ(FailureText(o, FileAction::Move).rfind("\"/docs/Report.pdf\" could not be moved: ", 0), 0u);
        EXPECT_EQ(FailureText(o, FileAction::Rename).rfind("\"/docs/Report.pdf\" could not be renamed: ", 0), 0u);
    }
    // The window fills a translated template the same way.
    EXPECT_EQ(FillWriteOutcome("«%s» ist schreibgeschützt.", FileOutcome::Failed(FileFailure::ReadOnly, path)),
              "«/docs/Report.pdf» ist schreibgeschützt.");
    EXPECT_EQ(FillWriteOutcome(WriteOutcomeTemplate(FileOutcome::Failed(FileFailure::DiskFull, path)),
                               FileOutcome::Failed(FileFailure::DiskFull, path)),
              "\"/docs/Report.pdf\" could not be written: there is no space left on the disk.");
}

TEST(WriteOutcome, AFailedWriteSaysWhyAndLeavesTheDocumentAsItWas) {
    const Case cases[] = {
        // Read-only (the file's own attribute: also effective for root).
        {kPdf.c_str(), "classic.pdf", "ro.pdf", Change::MakeReadOnly, FileFailure::ReadOnly, "the file is read-only."},
        {kOffice.c_str(), "libreoffice.docx", "ro.docx", Change::MakeReadOnly, FileFailure::ReadOnly,
         "the file is read-only."},
        {kOffice.c_str(), "several-keywords.odt", "ro.odt", Change::MakeReadOnly, FileFailure::ReadOnly,
         "the file is read-only."},
        {kJpeg.c_str(), "jpeg-exif-le-gps-thumbnail.jpg", "ro.jpg", Change::MakeReadOnly, FileFailure::ReadOnly,
         "the file is read-only."},
        // Vanished between reading and writing.
        {kPdf.c_str(), "classic.pdf", "gone.pdf", Change::Delete, FileFailure::Vanished,
         "the file is no longer there."},
        {kOffice.c_str(), "libreoffice.docx", "gone.docx", Change::Delete, FileFailure::Vanished,
         "the file is no longer there."},
        {kOffice.c_str(), "plain.ods", "gone.ods", Change::Delete, FileFailure::Vanished,
         "the file is no longer there."},
        {kJpeg.c_str(), "jpeg-jfif-only.jpg", "gone.jpg", Change::Delete, FileFailure::Vanished,
         "the file is no longer there."},
        {kMp3.c_str(), "latin1-space-padded.mp3", "gone.mp3", Change::Delete, FileFailure::Vanished,
         "the file is no longer there."},
        // A folder in the file's place.
        {kPdf.c_str(), "classic.pdf", "folder.pdf", Change::FolderInItsPlace, FileFailure::NotAFile,
         "it is a folder, not a file."},
        {kOffice.c_str(), "libreoffice.docx", "folder.docx", Change::FolderInItsPlace, FileFailure::NotAFile,
         "it is a folder, not a file."},
        {kOffice.c_str(), "plain.odp", "folder.odp", Change::FolderInItsPlace, FileFailure::NotAFile,
         "it is a folder, not a file."},
        {kJpeg.c_str(), "jpeg-jfif-only.jpg", "folder.jpg", Change::FolderInItsPlace, FileFailure::NotAFile,
         "it is a folder, not a file."},
        {kMp3.c_str(), "no-tag.mp3", "folder.mp3", Change::FolderInItsPlace, FileFailure::NotAFile,
         "it is a folder, not a file."},
        // Damaged, or not what the name says.
        {kJpeg.c_str(), "jpeg-jfif-only.jpg", "picture.pdf", Change::None, FileFailure::Damaged,
         "the file is damaged or is not what its name says.", formats::ftPdf},
        {kOffice.c_str(), "malformed-core.docx", "malformed-core.docx", Change::None, FileFailure::Damaged,
         "the file is damaged or is not what its name says.", formats::ftOoxml},
        {kOffice.c_str(), "malformed-meta.odt", "malformed-meta.odt", Change::None, FileFailure::Damaged,
         "the file is damaged or is not what its name says.", formats::ftOpenDocument},
        {kOffice.c_str(), "not-a-zip.docx", "not-a-zip.docx", Change::None, FileFailure::Damaged,
         "the file is damaged or is not what its name says.", formats::ftOoxml},
        {kJpeg.c_str(), "jpeg-jfif-only.jpg", "text.jpg", Change::None, FileFailure::Damaged,
         "the file is damaged or is not what its name says.", formats::ftJpeg, 0, "not a picture"},
        {kMp3.c_str(), "short.mp3", "short.mp3", Change::None, FileFailure::Damaged,
         "the file is damaged or is not what its name says."},
        // A password, a missing metadata part, a change by another program.
        {kPdf.c_str(), "encrypted-user-password.pdf", "locked.pdf", Change::None, FileFailure::Encrypted,
         "the file is protected by a password."},
        {kOffice.c_str(), "no-content-types.docx", "no-content-types.docx", Change::None, FileFailure::NoMetadata,
         "the document has no part that could hold its tags."},
        {kPdf.c_str(), "classic.pdf", "changed.pdf", Change::Append, FileFailure::Changed,
         "another program changed the file after it was read. Please try again."},
        // Too large, and no writer for the kind.
        {kOffice.c_str(), "libreoffice.docx", "limit.docx", Change::SizeLimit, FileFailure::TooLarge,
         "the file or its new metadata is too large."},
        {kJpeg.c_str(), "jpeg-exif-le-gps-thumbnail.jpg", "big.jpg", Change::None, FileFailure::TooLarge,
         "the file or its new metadata is too large.", kReadFirst, 70000},
        {kJpeg.c_str(), "tiff-le-exif-gps-interop.tif", "tiff.jpg", Change::None, FileFailure::NotSupported,
         "tags cannot be written into this kind of file."},
        {kPdf.c_str(), "classic.pdf", "classic.txt", Change::None, FileFailure::NotSupported,
         "tags cannot be written into this kind of file.", kNoReader},
    };
    const platform::IniFile ini;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.as);
        TempDir dir;
        const std::string doc = testing_support::CopyFixture(c.dataDir, c.fixture, dir, c.as);
        if (c.contentsInstead) testing_support::WriteText(doc, c.contentsInstead);

        formats::Info info;
        if (c.givenFileType)
            info.FileType = *c.givenFileType;
        else
            ReadMetaData(doc, info, RulesOf(ini).read);
        info.Keywords = c.keywordBytes ? std::string(c.keywordBytes, 'k') : "new;tags";

        ChangeBeforeTheWrite(doc, c.change);
        const auto before = Snapshot(dir.path());
        struct stat st {};
        const bool existedBefore = ::lstat(doc.c_str(), &st) == 0;
        const mode_t modeBefore = st.st_mode;

        FileOutcome outcome;
        {
            std::optional<testing_support::FileSizeLimit> limit;
            if (c.change == Change::SizeLimit) limit.emplace(1000);
            outcome = app::WriteMetaData(doc, info, app::RulesOf(ini).write, kClock);
        }
        EXPECT_EQ(outcome.cause, c.failure);
        EXPECT_EQ(outcome.file, doc);
        EXPECT_EQ(WriteOutcomeText(outcome), "\"" + doc + "\" could not be written: " + c.reason);
        EXPECT_EQ(Snapshot(dir.path()), before) << "the document, or the folder in its place, is unchanged";
        struct stat after {};
        EXPECT_EQ(::lstat(doc.c_str(), &after) == 0, existedBefore);
        if (existedBefore) {
            EXPECT_EQ(after.st_mode, modeBefore);
        }
    }
}

TEST(WriteOutcome, TheWritersStampTheTimeOfTheCallersClock) {
    const platform::IniFile ini;  // "ChangeModifyDate" is on by default
    const struct {
        const char* dataDir;
        const char* fixture;
        const char* modDate;
    } cases[] = {
        {kOffice.c_str(), "libreoffice.docx", "2024-03-05T13:07:09Z"},
        {kOffice.c_str(), "several-keywords.odt", "2024-03-05T14:07:09.000"},
        {kPdf.c_str(), "classic.pdf", "D:20240305140709+01'00'"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string doc = testing_support::CopyFixture(c.dataDir, c.fixture, dir);
        formats::Info info;
        app::ReadMetaData(doc, info, app::RulesOf(ini).read);
        info.Keywords = "stamped";
        ASSERT_TRUE(app::WriteMetaData(doc, info, app::RulesOf(ini).write, kClock).ok()) << c.fixture;
        formats::Info back;
        app::ReadMetaData(doc, back, app::RulesOf(ini).read);
        EXPECT_EQ(back.ModDate, c.modDate) << c.fixture;
        EXPECT_EQ(back.Keywords, "stamped") << c.fixture;
    }
}
