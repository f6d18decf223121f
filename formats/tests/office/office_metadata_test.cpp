/*
 * Tests reading and writing document metadata in OOXML packages (the core-properties part) and
 * OpenDocument packages (meta.xml). The fixture's helpers pick the reader, writer and metadata
 * part from the file extension, so one test body can cover both formats. Most tests copy a fixture
 * into a temporary directory, read it into an Info, change fields, write it back and read again.
 * They then compare the package's entry lists before and after. Every write goes through a fixed
 * clock, so stamped modification dates can be checked as exact strings, and failed writes must
 * leave the file byte-identical with no extra files.
 */
#include "formats/office/office_metadata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "formats/format_error.h"
#include "formats/office/office_package.h"
#include "formats/tag_list.h"
#include "formats/tests/office/office_test_support.h"
#include "platform/clock.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "testing/file_size_limit.h"

using namespace formats;
using platform::FileFailure;
using platform::FileOutcome;
using namespace office_test;
using testing_support::CopyFixture;
using testing_support::ReadBytes;
using testing_support::TempDir;

namespace {

// 2024-03-05T13:07:09Z; local time one hour ahead.
constexpr std::time_t kNow = 1709644029;

// Both writers get this clock, so a stamped date is fixed: the OOXML stamp reads
// 2024-03-05T13:07:09Z (UTC), while the OpenDocument stamp reads local time,
// 2024-03-05T14:07:09.000.
const platform::FixedClock kClock(kNow, 60);

class OfficeMetadata : public ::testing::Test {
protected:
    // The tests need the extension to include its dot. ".odt" has size 4 with 'o' at index 1,
    // while ".docx", ".xlsx" and ".pptx" have size 5 and so count as OOXML.
    static bool IsOdf(const std::string& file) {
        const std::string ext = platform::ExtractFileExt(file);
        return ext.size() == 4 && ext[1] == 'o';
    }
    // Takes the Info by reference rather than returning a new one, so tests can preload fields and
    // see which ones a read resets or keeps.
    static void Read(Info& info, const std::string& path, const ReadOptions& options = {}) {
        if (IsOdf(path))
            ReadOdfInfo(info, path, options);
        else
            ReadDocxInfo(info, path, options);
    }
    // Starts from a default Info, so any field not found in the file reads as empty.
    static Info ReadBack(const std::string& path, const ReadOptions& options = {}) {
        Info info;
        Read(info, path, options);
        return info;
    }
    // Always passes kClock, which is what makes the stamped modification dates predictable in the
    // assertions.
    static FileOutcome Write(const std::string& path, const Info& info, const WriteOptions& options = {}) {
        return IsOdf(path) ? WriteOdfInfo(path, info, options, kClock) : WriteDocxInfo(path, info, options, kClock);
    }
    // Raw XML text of the format's metadata entry, used to check element order and markup that the
    // Info record does not expose.
    static std::string Part(const std::string& path) {
        return ReadEntry(path, IsOdf(path) ? kOdfMetadataPart : kDocxMetadataPart);
    }
    // A write of tags into `doc` fails for `why` and leaves it as it was.
    static void ExpectWriteFails(const std::string& doc, FileFailure why) {
        // Snapshot of the whole file, so the test can show the failed write changed no byte.
        const auto before = ReadBytes(doc);
        Info info;
        // 2 for OpenDocument and 1 otherwise, the same values the readers set in
        // ReadsWhatOfficeToolsWrote.
        info.FileType = IsOdf(doc) ? 2 : 1;
        info.Keywords = "x";
        // The failure comes before a new package is written, and says why.
        const FileOutcome outcome = Write(doc, info);
        EXPECT_FALSE(outcome.ok()) << doc;
        EXPECT_EQ(outcome.cause, why) << doc;
        EXPECT_EQ(outcome.file, doc) << doc;
        EXPECT_EQ(ReadBytes(doc), before) << doc;
        // The directory held only the document before the write, so a count of one means no
        // temporary or half-written package was left behind.
        EXPECT_EQ(platform::ListFiles(platform::ExtractFileDir(doc), {"*"}, true).size(), 1u) << doc;
    }
    // The package's lists name its new metadata part once, and the part
    // is a whole one of its kind.
    static void ExpectTheListsNameTheNewPartOnce(const std::string& doc) {
        // Relationship type that marks the core-properties part in _rels/.rels.
        constexpr const char* kCoreType =
            "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
        if (IsOdf(doc)) {
            const std::string manifest = ReadEntry(doc, "META-INF/manifest.xml");
            // Exactly one manifest line names meta.xml; zero would leave the new part unlisted,
            // and two would be a duplicate entry.
            EXPECT_EQ(Count(manifest, "manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\""), 1u)
                << manifest;
            EXPECT_NE(Part(doc).find("<office:document-meta "), std::string::npos);
            // A newly made meta.xml must carry a document-meta root with a version attribute, not
            // only its body.
            EXPECT_NE(Part(doc).find(" office:version=\"1.3\""), std::string::npos) << Part(doc);
        } else {
            const std::string rels = ReadEntry(doc, "_rels/.rels");
            EXPECT_EQ(Count(rels, kCoreType), 1u) << rels;
            // The added relationship gets the Id rId1, and only once, so it does not collide with
            // an existing Id in these fixtures.
            EXPECT_EQ(Count(rels, "Id=\"rId1\""), 1u) << rels;
            const std::string types = ReadEntry(doc, "[Content_Types].xml");
            EXPECT_EQ(Count(types,
                            "<Override PartName=\"/docProps/core.xml\" "
                            "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"),
                      1u)
                << types;
            EXPECT_NE(Part(doc).find("<cp:coreProperties xmlns:cp="), std::string::npos);
        }
    }
    // Read options with only the tag separator changed; the index into kTagSeparators decides how
    // several keywords are joined.
    static ReadOptions Separated(char separator) {
        ReadOptions options;
        options.Separator = separator;
        return options;
    }
    // Write options that switch stamping of the modification date on or off.
    static WriteOptions Stamping(bool changeModifyDate) {
        WriteOptions options;
        options.ChangeModifyDate = changeModifyDate;
        return options;
    }
};

}  // namespace

// One row per fixture. OpenDocument keyword elements come back joined with ';', while a single
// OOXML keywords string comes back verbatim. Dates are also kept as written, with or without the
// trailing Z.
TEST_F(OfficeMetadata, ReadsWhatOfficeToolsWrote) {
    struct Case {
        const char* file;
        int32_t fileType;
        const char *title, *author, *subject, *keywords, *created, *modified, *comments, *category;
    } cases[] = {
        {"several-keywords.odt", 2, "Quarterly report", "Erika Muster", "Finance",
         "alpha;beta gamma;Stra\xC3\x9F"
         "e",
         "2023-09-30T10:15:00", "2023-10-01T08:00:00", "Numbers for Q3", ""},
        {"libreoffice.docx", 1, "Quarterly report", "Erika Muster", "Finance",
         "alpha beta gamma Stra\xC3\x9F"
         "e",
         "2023-09-30T10:15:00Z", "2023-10-01T08:00:00Z", "Numbers for Q3", ""},
        {"w3cdtf-dates.docx", 1, "Travel notes", "Max Mustermann", "Trips", "travel;Berlin;2023",
         "2023-05-01T09:30:00Z", "2023-05-02T17:45:00Z", "First draft", "Private"},
        {"namespaces-per-element.xlsx", 1, "Budget", "Erika", "", "money,plan", "2022-01-02T03:04:05Z",
         "2026-12-12T18:56:34Z", "", ""},
        {"plain.pptx", 1, "Plain odp", "", "", "one", "", "", "", ""},
        {"plain.ods", 2, "Plain ods", "", "", "one", "", "", "", ""},
        {"plain.odp", 2, "Plain odp", "", "", "one", "", "", "", ""},
        {"plain.odg", 2, "Plain odg", "", "", "one", "", "", "", ""},
    };
    // FileType 4 and a stale Artist are preloaded to prove each read resets the whole record
    // before filling it.
    for (const Case& c : cases) {
        Info info;
        info.FileType = 4;
        info.Artist = "from an earlier file";
        Read(info, kData + "/" + c.file);
        EXPECT_EQ(info.FileType, c.fileType) << c.file;
        EXPECT_EQ(info.Title, c.title) << c.file;
        EXPECT_EQ(info.Author, c.author) << c.file;
        EXPECT_EQ(info.Subject, c.subject) << c.file;
        EXPECT_EQ(info.Keywords, c.keywords) << c.file;
        EXPECT_EQ(info.CreationDate, c.created) << c.file;
        EXPECT_EQ(info.ModDate, c.modified) << c.file;
        EXPECT_EQ(info.Comments, c.comments) << c.file;
        EXPECT_EQ(info.Category, c.category) << c.file;
        // Artist is never set by these readers, so the leftover value must be gone after the
        // reset.
        EXPECT_EQ(info.Artist, "") << c.file;
    }
}

// Three keyword elements joined with each separator in turn. Index 0 gives commas, index 1
// semicolons, and index 2 spaces, with the tag "beta gamma" quoted because it contains a space.
TEST_F(OfficeMetadata, SeveralKeywordElementsAreJoinedWithTheTagSeparator) {
    const std::string file = kData + "/several-keywords.odt";
    const char* expected[] = {
        "alpha,beta gamma,Stra\xC3\x9F"
        "e",
        "alpha;beta gamma;Stra\xC3\x9F"
        "e",
        "alpha \"beta gamma\" Stra\xC3\x9F"
        "e"};
    // Goes through indices 0 to 2 of kTagSeparators and matches each to the row of the same index
    // in expected.
    for (int separator = 0; separator < 3; ++separator)
        EXPECT_EQ(ReadBack(file, Separated(kTagSeparators[separator])).Keywords, expected[separator]) << separator;
    // With ReadAll off, reading stops after the first keyword element, so only "alpha" is kept
    // instead of all three joined.
    Info first;
    ReadOptions keywordsOnly;
    keywordsOnly.ReadAll = false;
    Read(first, file, keywordsOnly);
    EXPECT_EQ(first.Keywords, "alpha");
}

// In this fixture the title element comes before the keywords and the category after, so only
// fields met before the stop are filled.
TEST_F(OfficeMetadata, ReadingStopsAfterTheKeywordsWhenNotAllIsWanted) {
    Info info;
    ReadOptions keywordsOnly;
    keywordsOnly.ReadAll = false;
    ReadDocxInfo(info, kData + "/w3cdtf-dates.docx", keywordsOnly);
    EXPECT_EQ(info.Keywords, "travel;Berlin;2023");
    EXPECT_EQ(info.Title, "Travel notes");  // stands before the keywords
    EXPECT_EQ(info.Category, "");           // stands after them
}

// A package that opens but has no metadata part still resets the record, so the stale title goes,
// and still gets its FileType.
TEST_F(OfficeMetadata, APackageWithoutItsPartReadsAsTheResetRecord) {
    for (const char* file : {"no-core-part.docx", "no-meta-part.odt"}) {
        Info info;
        info.Title = "old";
        Read(info, kData + "/" + file);
        EXPECT_EQ(info.Title, "") << file;
        EXPECT_EQ(info.FileType, IsOdf(file) ? 2 : 1) << file;
    }
}

// Where the failure happens decides the record's state. Failures while opening the package (not a
// zip, truncated, bad entry names or links, duplicate entries, oversized expansion) leave the
// record untouched. Failures inside the metadata part (bad XML, bad CRC, too large) come after the
// reset.
TEST_F(OfficeMetadata, BadInputRaisesAndKeepsOrResetsTheRecordByWhereItFails) {
    struct Case {
        const char* file;
        bool resetFirst;  // the package opened; its part is what failed
    } cases[] = {
        {"not-a-zip.docx", false},           {"truncated.docx", false},
        {"zip-slip-dotdot.docx", false},     {"empty-file.docx", false},
        {"duplicate-meta-entry.odt", false}, {"zip-slip-absolute.odt", false},
        {"symlink-entry.odt", false},        {"zip-bomb.docx", false},
        {"malformed-core.docx", true},       {"malformed-meta.odt", true},
        {"crc-mismatch.docx", true},         {"huge-core-part.docx", true},
    };
    for (const Case& c : cases) {
        Info info;
        info.FileType = 4;
        info.Title = "kept";
        EXPECT_THROW(Read(info, kData + "/" + c.file), FormatError) << c.file;
        // "kept" survives only when the package never opened; otherwise the reset has already
        // emptied it.
        EXPECT_EQ(info.Title, c.resetFirst ? "" : "kept") << c.file;
        // FileType stays at the preloaded 4 only for early failures; after the reset it holds the
        // format's value, 2 or 1.
        EXPECT_EQ(info.FileType, c.resetFirst ? (IsOdf(c.file) ? 2 : 1) : 4) << c.file;
    }
}

// Round trip over every fixture kind: write new keywords and title, and check that other fields,
// the other entries, the file mode and the directory are unchanged.
TEST_F(OfficeMetadata, WrittenTagsAndTitleReadBackAndNothingElseMoves) {
    for (const char* fixture : {"several-keywords.odt", "libreoffice.docx", "w3cdtf-dates.docx",
                                "namespaces-per-element.xlsx", "plain.pptx", "plain.ods", "plain.odp", "plain.odg"}) {
        TempDir dir;
        const std::string doc = CopyFixture(kData, fixture, dir);
        ::chmod(doc.c_str(), 0640);
        const auto before = ListEntries(doc);
        // Starts from what was read, so the write carries the existing author and dates and only
        // Keywords and Title differ.
        Info info = ReadBack(doc);
        info.Keywords = "neu;zwei W\xC3\xB6rter;drei";
        info.Title = "Neuer Titel";
        const FileOutcome outcome = Write(doc, info);
        ASSERT_TRUE(outcome.ok()) << fixture;
        // A successful outcome carries no detail text.
        EXPECT_EQ(outcome.detail, "");

        const Info back = ReadBack(doc);
        EXPECT_EQ(back.Keywords, "neu;zwei W\xC3\xB6rter;drei") << fixture;
        EXPECT_EQ(back.Title, "Neuer Titel") << fixture;
        EXPECT_EQ(back.Author, info.Author) << fixture;
        EXPECT_EQ(back.CreationDate, info.CreationDate) << fixture;
        // Default write options stamp the modification date. Each format uses its own form:
        // 13:07:09Z in UTC for OOXML, 14:07:09.000 in local time for OpenDocument.
        EXPECT_EQ(back.ModDate, IsOdf(fixture) ? "2024-03-05T14:07:09.000" : "2024-03-05T13:07:09Z") << fixture;

        const auto after = ListEntries(doc);
        const std::string part = IsOdf(fixture) ? kOdfMetadataPart : kDocxMetadataPart;
        // Same number of entries in the same order. Every entry other than the metadata part must
        // compare equal, so only that one part is rewritten.
        ASSERT_EQ(after.size(), before.size()) << fixture;
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].name, before[i].name) << fixture;
            if (after[i].name != part) {
                EXPECT_EQ(after[i], before[i]) << fixture << " " << after[i].name;
            }
        }
        struct stat st;
        ASSERT_EQ(::stat(doc.c_str(), &st), 0);
        // Masking with 07777 compares only the permission and special bits, not the file-type bits
        // of st_mode.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << fixture;
        // One file in the directory means the replacement package took the original's place and
        // left nothing beside it.
        EXPECT_EQ(platform::ListFiles(dir.path(), {"*"}, true).size(), 1u) << fixture;
    }
}

// Appending ";delta" to the joined keywords must give four separate keyword elements, with the
// three old ones unchanged.
TEST_F(OfficeMetadata, EveryKeywordSurvivesAReadAndAWrite) {
    TempDir dir;
    const std::string doc = CopyFixture(kData, "several-keywords.odt", dir);
    Info info = ReadBack(doc);
    info.Keywords += ";delta";
    ASSERT_TRUE(Write(doc, info).ok());
    EXPECT_EQ(ReadBack(doc).Keywords,
              "alpha;beta gamma;Stra\xC3\x9F"
              "e;delta");
    const std::string meta = Part(doc);
    EXPECT_EQ(Count(meta, "<meta:keyword>"), 4u) << meta;
    EXPECT_NE(meta.find("<meta:keyword>alpha</meta:keyword><meta:keyword>beta gamma</meta:keyword>"),
              std::string::npos);
    // Written where the old ones stood, before the statistics.
    EXPECT_LT(meta.find("<meta:keyword>delta"), meta.find("<meta:document-statistic"));
}

// Clearing Keywords and Author behaves differently per format. OpenDocument drops all keyword
// elements and leaves the author alone. OOXML keeps both elements but empties them.
TEST_F(OfficeMetadata, RemovingTheLastTagEmptiesTheKeywords) {
    for (const char* fixture : {"several-keywords.odt", "w3cdtf-dates.docx"}) {
        TempDir dir;
        const std::string doc = CopyFixture(kData, fixture, dir);
        Info info = ReadBack(doc);
        info.Keywords.clear();
        info.Author.clear();
        ASSERT_TRUE(Write(doc, info).ok()) << fixture;
        const Info back = ReadBack(doc);
        EXPECT_EQ(back.Keywords, "") << fixture;
        const std::string part = Part(doc);
        EXPECT_EQ(part.find("meta:keyword"), std::string::npos) << fixture;
        if (IsOdf(fixture)) {
            // The OpenDocument writer does not write the author, so clearing it in the Info has no
            // effect on the file.
            EXPECT_EQ(back.Author, "Erika Muster") << "the author of an OpenDocument file is read only";
        } else {
            EXPECT_EQ(back.Author, "");
            // OOXML keeps empty self-closing elements rather than removing them.
            EXPECT_NE(part.find("<cp:keywords/>"), std::string::npos) << part;
            EXPECT_NE(part.find("<dc:creator/>"), std::string::npos) << part;
        }
    }
}

// Writing the unchanged record with stamping on or off. When off, the old modified date stays;
// when on, the clock's date is written in the format's form.
TEST_F(OfficeMetadata, TheModificationDateFollowsTheSetting) {
    struct Case {
        const char* file;
        bool change;
        const char* element;
    } cases[] = {
        {"w3cdtf-dates.docx", true, "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-05T13:07:09Z<"},
        {"w3cdtf-dates.docx", false, "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2023-05-02T17:45:00Z<"},
        {"several-keywords.odt", true, "<dc:date>2024-03-05T14:07:09.000<"},
        {"several-keywords.odt", false, "<dc:date>2023-10-01T08:00:00<"},
        // No modified date yet: the new one carries the W3CDTF type.
        {"plain.pptx", true, "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-05T13:07:09Z<"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string doc = CopyFixture(kData, c.file, dir);
        const Info info = ReadBack(doc);
        // Writes back exactly what was read, so any change to the date element comes only from the
        // ChangeModifyDate setting.
        ASSERT_TRUE(Write(doc, info, Stamping(c.change)).ok()) << c.file;
        EXPECT_NE(Part(doc).find(c.element), std::string::npos) << c.file << "\n" << Part(doc);
    }
}

// Each fixture that cannot be written reports a specific cause and must be left exactly as it was.
TEST_F(OfficeMetadata, AWriterThatCannotWriteLeavesTheDocumentAsItWas) {
    // Each with the failure its write reports; the read-only ones are made read-only.
    constexpr FileFailure kDamaged = FileFailure::Damaged, kLocked = FileFailure::Encrypted,
                          kReadOnly = FileFailure::ReadOnly;
    const std::pair<const char*, FileFailure> cases[] = {
        {"not-a-zip.docx", kDamaged},           {"empty-file.docx", kDamaged},
        {"duplicate-meta-entry.odt", kDamaged}, {"truncated.docx", kDamaged},
        {"zip-slip-dotdot.docx", kDamaged},     {"zip-slip-absolute.odt", kDamaged},
        {"symlink-entry.odt", kDamaged},        {"zip-bomb.docx", kDamaged},
        {"malformed-core.docx", kDamaged},      {"malformed-meta.odt", kDamaged},
        {"crc-mismatch.docx", kDamaged},        {"huge-core-part.docx", kDamaged},
        {"libreoffice.docx", kReadOnly},        {"several-keywords.odt", kReadOnly},
        {"password-protected.docx", kLocked},   {"password-protected.odt", kLocked},
    };
    // Only the kReadOnly rows are made read-only. They are otherwise healthy fixtures, so the
    // refusal can only come from the file's permissions.
    for (const auto& [file, why] : cases) {
        TempDir dir;
        const std::string doc = CopyFixture(kData, file, dir);
        if (why == kReadOnly) platform::SetReadOnly(doc, true);
        ExpectWriteFails(doc, why);
    }
}

namespace {

// Package relationships that name `target` as the core properties.
std::string CoreRelationship(const std::string& target) {
    // Builds a minimal package relationships part whose single core-properties relationship points
    // at the given target, so tests can aim it at odd locations.
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
           "core-properties\" Target=\"" +
           target + "\" Id=\"R1\"/></Relationships>";
}

}  // namespace

// Packages where a new metadata part could not be named: a missing content-types list,
// relationships or manifest, or a relationship pointing outside the package or at a part of
// another kind. Each reads as empty and is refused with NoMetadata.
TEST_F(OfficeMetadata, APackageWithNowhereToNameANewMetadataPartIsNotWritten) {
    const std::string odt = "application/vnd.oasis.opendocument.text";
    const std::pair<const char*, std::vector<Entry>> cases[] = {
        {"no-content-types.docx", {{"_rels/.rels", "<Relationships/>"}, {"word/document.xml", "<w/>"}}},
        {"no-relationships.xlsx", {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<w/>"}}},
        {"no-manifest.odt", {{"mimetype", odt, true}, {"content.xml", "<c/>"}}},
        // The relationships name core properties that can be no entry, or a
        // part of another kind.
        {"outside.docx", {{"[Content_Types].xml", "<Types/>"}, {"_rels/.rels", CoreRelationship("../core.xml")}}},
        {"other-kind.docx",
         {{"[Content_Types].xml", "<Types/>"},
          {"_rels/.rels", CoreRelationship("word/document.xml")},
          {"word/document.xml", "<w:document xmlns:w=\"w\"/>"}}},
    };
    for (const auto& [file, entries] : cases) {
        TempDir dir;
        const std::string doc = dir.file(file);
        MakePackage(doc, entries);
        // Reading such a package does not raise; it gives an empty record.
        EXPECT_EQ(ReadBack(doc).Title, "") << file;
        ExpectWriteFails(doc, FileFailure::NoMetadata);
    }
}

// A write that fails part-way must report TooLarge with detail text, leave the original bytes and
// leave no partial file.
TEST_F(OfficeMetadata, AFailedRewriteIsReportedAndKeepsTheDocument) {
    TempDir dir;
    const std::string doc = CopyFixture(kData, "libreoffice.docx", dir);
    const auto before = ReadBytes(doc);
    Info info = ReadBack(doc);
    info.Keywords = "x";
    FileOutcome outcome;
    {
        // The new package cannot grow past 1000 bytes: its writing fails half-way.
        const testing_support::FileSizeLimit limit(1000);
        // The size limit lives only in this block, so it is lifted before the checks below read
        // the file back.
        outcome = WriteDocxInfo(doc, info, WriteOptions{});
    }
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.cause, FileFailure::TooLarge);
    EXPECT_EQ(outcome.file, doc);
    EXPECT_NE(outcome.detail, "");
    EXPECT_EQ(ReadBytes(doc), before);
    EXPECT_EQ(platform::ListFiles(dir.path(), {"*"}, true).size(), 1u);
}

// EditDocxCorePart puts each field into an existing element in place, or appends a missing element
// at the end. The appended order is keywords, creator, title, subject, description, category,
// created, modified.
TEST_F(OfficeMetadata, DocxFieldsGoInPlaceOrAtTheEndInWriteOrder) {
    Info info;
    info.Keywords = "k";
    info.Author = "a";
    info.Title = "t";
    info.Subject = "s";
    info.Comments = "c";
    info.Category = "g";
    info.CreationDate = "2020-01-01T00:00:00Z";
    info.ModDate = "2021-01-01T00:00:00Z";
    struct Case {
        const char* part;
        const char* expected;
    } cases[] = {
        {"<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\" xmlns:dcterms=\"t\" xmlns:xsi=\"x\"/>",
         "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\" xmlns:dcterms=\"t\" "
         "xmlns:xsi=\"x\"><cp:keywords>k</cp:keywords>"
         "<dc:creator>a</dc:creator><dc:title>t</dc:title><dc:subject>s</dc:subject><dc:description>c</dc:description>"
         "<cp:category>g</cp:category><dcterms:created "
         "xsi:type=\"dcterms:W3CDTF\">2020-01-01T00:00:00Z</dcterms:created>"
         "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2021-01-01T00:00:00Z</dcterms:modified></cp:coreProperties>"},
        // In place, attributes kept, other elements untouched.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<cp:coreProperties xmlns:cp=\"c\" "
         "xmlns:dc=\"d\" xmlns:dcterms=\"t\" xmlns:xsi=\"x\"><dcterms:created xsi:type=\"dcterms:W3CDTF\">old"
         "</dcterms:created><dc:title>old</dc:title><cp:revision>3</cp:revision><dcterms:modified "
         "xsi:type=\"dcterms:W3CDTF\">old</dcterms:modified><cp:keywords>old</cp:keywords></cp:coreProperties>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<cp:coreProperties xmlns:cp=\"c\" "
         "xmlns:dc=\"d\" xmlns:dcterms=\"t\" xmlns:xsi=\"x\"><dcterms:created xsi:type=\"dcterms:W3CDTF\">"
         "2020-01-01T00:00:00Z</dcterms:created><dc:title>t</dc:title><cp:revision>3</cp:revision><dcterms:modified "
         "xsi:type=\"dcterms:W3CDTF\">2021-01-01T00:00:00Z</dcterms:modified><cp:keywords>k</cp:keywords>"
         "<dc:creator>a</dc:creator><dc:subject>s</dc:subject><dc:description>c</dc:description>"
         "<cp:category>g</cp:category></cp:coreProperties>"},
    };
    // In the second case, the XML declaration and CRLF are kept, and created, title, modified and
    // keywords are replaced where they stand. The unknown revision element is untouched, and only
    // creator, subject, description and category are appended.
    for (const Case& c : cases) EXPECT_EQ(EditDocxCorePart(c.part, info, "d.docx"), c.expected);

    // Namespaces declared on each element (as openpyxl writes them): new
    // elements declare theirs.
    Info some;
    // Only Subject and ModDate are set, so only those two elements are added; empty fields add
    // nothing.
    some.Subject = "s";
    some.ModDate = "m";
    // The root declares only the cp prefix, so each new element declares its own namespace: dc for
    // subject, and dcterms plus xsi for modified.
    const std::string out = EditDocxCorePart("<cp:coreProperties xmlns:cp=\"c\"/>", some, "d.xlsx");
    EXPECT_EQ(out,
              "<cp:coreProperties xmlns:cp=\"c\"><dc:subject xmlns:dc=\"http://purl.org/dc/elements/1.1/\">s"
              "</dc:subject><dcterms:modified xmlns:dcterms=\"http://purl.org/dc/terms/\" xsi:type=\"dcterms:W3CDTF\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">m</dcterms:modified></cp:coreProperties>");
}

// Keywords are split with the chosen separator, trimmed, and emptied tags dropped, then written
// one element per tag. With ';', "x; y ;;z" becomes x, y and z.
TEST_F(OfficeMetadata, OdfKeywordsAreOneElementPerTag) {
    const std::string head = "<office:document-meta xmlns:office=\"o\" xmlns:meta=\"m\" xmlns:dc=\"d\">";
    struct Case {
        int separator;
        const char* keywords;
        const char* part;
        const char* expected;
    } cases[] = {
        // All old keywords go; the new ones stand where the first stood.
        {1, "x; y ;;z",
         "<office:meta><dc:language>en</dc:language><meta:keyword>a</meta:keyword><meta:generator/>"
         "<meta:keyword>b</meta:keyword></office:meta>",
         "<office:meta><dc:language>en</dc:language><meta:keyword>x</meta:keyword><meta:keyword>y</meta:keyword>"
         "<meta:keyword>z</meta:keyword><meta:generator/></office:meta>"},
        // A single element holding every tag, as older writers left it.
        {0, "a,\"b,c\"", "<office:meta/><meta:keyword>p,q</meta:keyword>",
         "<office:meta/><meta:keyword>a</meta:keyword><meta:keyword>b,c</meta:keyword>"},
        {2, "one \"two words\"", "<office:meta><meta:generator/></office:meta>",
         "<office:meta><meta:generator/><meta:keyword>one</meta:keyword><meta:keyword>two words</meta:keyword>"
         "</office:meta>"},
        {1, "", "<office:meta>\n <meta:keyword>a</meta:keyword>\n <meta:keyword>b</meta:keyword>\n</office:meta>",
         "<office:meta>\n</office:meta>"},
        // Without a metadata element, one is made.
        {1, "k", "", "<office:meta><meta:keyword>k</meta:keyword></office:meta>"},
    };
    for (const Case& c : cases) {
        Info info;
        info.Keywords = c.keywords;
        // The same document-meta root surrounds each case, so the comparison checks only how the
        // body changed.
        const std::string out = EditOdfMetaPart(head + c.part + "</office:document-meta>", info, "d.odt");
        EXPECT_EQ(out, head + c.expected + "</office:document-meta>") << c.keywords;
    }
}

// The OpenDocument editor leaves an existing creator as it is and adds no category, while Title is
// still appended.
TEST_F(OfficeMetadata, OdfWritesNeitherAuthorNorCategory) {
    Info info;
    info.Author = "a";
    info.Category = "g";
    info.Title = "t";
    const std::string out = EditOdfMetaPart(
        "<office:document-meta xmlns:office=\"o\" xmlns:dc=\"d\"><office:meta><dc:creator>old</dc:creator>"
        "</office:meta></office:document-meta>",
        info, "d.odt");
    EXPECT_EQ(out,
              "<office:document-meta xmlns:office=\"o\" xmlns:dc=\"d\"><office:meta><dc:creator>old</dc:creator>"
              "<dc:title>t</dc:title></office:meta></office:document-meta>");
}

// Same instant in both forms: OOXML as UTC with Z, OpenDocument as local time with milliseconds
// and no zone.
TEST_F(OfficeMetadata, StampedDates) {
    EXPECT_EQ(DocxModifiedNow(kClock), "2024-03-05T13:07:09Z");
    EXPECT_EQ(OdfDateNow(kClock), "2024-03-05T14:07:09.000");
}

// Both files raise PasswordError with a message that mentions the password. The .docx fails before
// any package opens, so its record is kept, while the .odt opens as a package, so its record is
// reset first.
TEST_F(OfficeMetadata, APasswordProtectedDocumentSaysSoWhenRead) {
    // An OOXML document is an encrypted container, no package: the record
    // stays. An OpenDocument package holds its parts encrypted.
    for (const char* file : {"password-protected.docx", "password-protected.odt"}) {
        Info info;
        info.Title = "kept";
        // Catches only PasswordError; any other exception escapes and fails the test, and a normal
        // return is flagged explicitly.
        try {
            Read(info, kData + "/" + file);
            ADD_FAILURE() << file << " was read";
        } catch (const PasswordError& e) {
            EXPECT_NE(std::string(e.what()).find("protected by a password"), std::string::npos) << e.what();
        }
        EXPECT_EQ(info.Title, IsOdf(file) ? "" : "kept") << file;
    }
}

// Zip quirks that other readers accept must not stop a read or a write, and the other entries must
// come through unchanged.
TEST_F(OfficeMetadata, PackagesThatOtherReadersOpenAreReadAndWritten) {
    // A byte after the end record; local headers with Zip64 fields and
    // another version and time than the central directory's.
    for (const char* fixture : {"trailing-byte.docx", "local-headers-differ.docx"}) {
        TempDir dir;
        const std::string doc = CopyFixture(kData, fixture, dir);
        const auto before = ListEntries(doc);
        Info info = ReadBack(doc);
        EXPECT_EQ(info.Title, "Quarterly report") << fixture;
        info.Keywords = "neu;zwei";
        ASSERT_TRUE(Write(doc, info).ok()) << fixture;
        EXPECT_EQ(ReadBack(doc).Keywords, "neu;zwei") << fixture;
        // Author is not part of this write, so reading it back proves the untouched fields were
        // carried over.
        EXPECT_EQ(ReadBack(doc).Author, "Erika Muster") << fixture;
        const auto after = ListEntries(doc);
        ASSERT_EQ(after.size(), before.size()) << fixture;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].name != kDocxMetadataPart) {
                EXPECT_EQ(after[i], before[i]) << fixture << " " << after[i].name;
            }
    }
}

// When tags are written into a package with no metadata part, a new part is appended as the last
// entry. Only the lists that did not yet name it are changed, and a second write reuses it.
TEST_F(OfficeMetadata, APackageWithoutAMetadataPartGetsOneWhenTagsAreWritten) {
    struct Case {
        const char* file;
        // Kept sorted, because the changed names are sorted before the comparison.
        std::vector<std::string> changedLists;  // besides the new part
    } cases[] = {
        // The lists name the part already.
        {"no-core-part.docx", {}},
        {"no-meta-part.odt", {}},
        // Nothing names it.
        {"no-core-properties.docx", {"[Content_Types].xml", "_rels/.rels"}},
        {"no-core-properties.xlsx", {"[Content_Types].xml", "_rels/.rels"}},
        {"no-meta-entry.odt", {"META-INF/manifest.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const std::string doc = CopyFixture(kData, c.file, dir);
        const std::string part = IsOdf(doc) ? kOdfMetadataPart : kDocxMetadataPart;
        const auto before = ListEntries(doc);
        Info info = ReadBack(doc);
        EXPECT_EQ(info.Title, "");
        EXPECT_EQ(info.Keywords, "");
        info.Keywords = "alpha;beta gamma";
        info.Title = "Neu";
        ASSERT_TRUE(Write(doc, info).ok());
        const Info back = ReadBack(doc);
        EXPECT_EQ(back.Keywords, "alpha;beta gamma");
        EXPECT_EQ(back.Title, "Neu");
        // A new part still gets a stamped modification date in the format's form.
        EXPECT_EQ(back.ModDate, IsOdf(doc) ? "2024-03-05T14:07:09.000" : "2024-03-05T13:07:09Z");

        // Every old entry in its place, unchanged unless it is a list that
        // names the new part, which follows them.
        const auto after = ListEntries(doc);
        // Exactly one entry more, and it is last, so every old entry keeps its index.
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back().name, part);
        std::vector<std::string> changed;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].name, before[i].name);
            if (after[i] != before[i]) changed.push_back(after[i].name);
        }
        // Sorted so the comparison does not depend on the order of entries in the package.
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, c.changedLists);

        ExpectTheListsNameTheNewPartOnce(doc);

        // A second write finds the part and changes nothing else.
        const auto first = ListEntries(doc);
        info = ReadBack(doc);
        info.Keywords = "gamma";
        ASSERT_TRUE(Write(doc, info).ok());
        const auto second = ListEntries(doc);
        ASSERT_EQ(second.size(), first.size());
        // Stops one short of the end: the last entry is the metadata part, which the second write
        // rewrites; every entry before it must stay equal.
        for (size_t i = 0; i + 1 < first.size(); ++i) EXPECT_EQ(second[i], first[i]);
        EXPECT_EQ(ReadBack(doc).Keywords, "gamma");
    }
}

// The core part is found through the relationship target, not a fixed name. A leading "/" points
// at an existing part that is rewritten in place, and "./meta/core.xml" points at a missing part
// that is created under that path.
TEST_F(OfficeMetadata, CorePropertiesAreWhereThePackageRelationshipsSay) {
    // As .NET's packaging names them, and a name whose part is missing.
    const std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    const std::string psmdcp = "package/services/metadata/core-properties/4c2a.psmdcp";
    const std::string core =
        "<coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\"><cp:keywords>old</cp:keywords><dc:title>T</dc:title>"
        "</coreProperties>";
    TempDir dir;
    const std::string doc = dir.file("named.docx");
    MakePackage(doc, {{"[Content_Types].xml", types}, {"_rels/.rels", CoreRelationship("/" + psmdcp)}, {psmdcp, core}});
    Info info = ReadBack(doc);
    EXPECT_EQ(info.Keywords, "old");
    EXPECT_EQ(info.Title, "T");
    info.Keywords = "new";
    ASSERT_TRUE(Write(doc, info).ok());
    EXPECT_EQ(ReadBack(doc).Keywords, "new");
    // Three entries after the write means the existing named part was edited, and no
    // docProps/core.xml was added beside it.
    EXPECT_EQ(ListEntries(doc).size(), 3u) << "no second core-properties part";
    EXPECT_NE(ReadEntry(doc, psmdcp).find("<cp:keywords>new</cp:keywords>"), std::string::npos);
    // Editing an existing part leaves the content-types list byte-identical, even though it has no
    // override for that part.
    EXPECT_EQ(ReadEntry(doc, "[Content_Types].xml"), types);

    const std::string missing = dir.file("missing.docx");
    MakePackage(missing, {{"[Content_Types].xml", types}, {"_rels/.rels", CoreRelationship("./meta/core.xml")}});
    info = ReadBack(missing);
    info.Keywords = "k";
    ASSERT_TRUE(Write(missing, info).ok());
    EXPECT_EQ(ReadBack(missing).Keywords, "k");
    // The relationship already names the part, so the relationships list is left as it was.
    EXPECT_EQ(ReadEntry(missing, "_rels/.rels"), CoreRelationship("./meta/core.xml"));
    EXPECT_NE(ReadEntry(missing, "meta/core.xml").find("<cp:keywords>k</cp:keywords>"), std::string::npos);
    // The created part gets a content-type override under the resolved path /meta/core.xml,
    // without the leading "./".
    EXPECT_NE(ReadEntry(missing, "[Content_Types].xml").find("<Override PartName=\"/meta/core.xml\""),
              std::string::npos);
}
