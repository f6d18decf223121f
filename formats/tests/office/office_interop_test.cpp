// metatool writes office metadata; unzip, python's zipfile and exiftool, all
// independent readers, must accept the packages and see the new values. The
// unzip root named by "AppData" must stay empty whatever happens.

#include <gtest/gtest.h>

#include "formats/tests/office/office_test_support.h"
#include "platform/file_listing.h"
#include "testing/temp_dir.h"

using namespace testing_support;
using office_test::kData;

namespace {

const std::string kMetatool = MORVEL_METATOOL;

// Members initialise in declaration order, so dir exists before root and ini are taken from it;
// the ini names root as AppData, the folder every test expects to find empty.
struct Workplace {
    TempDir dir;
    std::string root = dir.file("unzip-root") + "/";
    std::string ini = dir.file("config.ini");
    Workplace() {
        platform::ForceDirectories(root);
        WriteText(ini, "[Default]\nAppData=" + root + "\n[Prompts]\nSeparator=1\n");
    }
    // The true flag makes the listing reach into subfolders, as the nested file expected in the
    // folder-name test shows.
    std::vector<std::string> RootContents() const { return platform::ListFiles(root, {"*"}, true); }
    CommandResult Metatool(const std::string& command, const std::string& file,
                           const std::vector<std::string>& fields = {}) const {
        // Every argument is shell-quoted, and stderr is merged into the output so failures print
        // the tool's message and the password test can search it.
        std::string line = kMetatool + " " + command + " " + ShellQuote(file) + " --ini " + ShellQuote(ini);
        for (const std::string& f : fields) line += " " + ShellQuote(f);
        return RunCommand(line + " 2>&1");
    }
};

// Covers .odt, .ods, .odp and .odg; substr copes with an extension shorter than three characters.
bool IsOdf(const std::string& file) { return platform::ExtractFileExt(file).substr(0, 3) == ".od"; }

// Entry names in order, then the testzip result, then the first entry's method.
std::string PythonZipReport(const std::string& file) {
    // testzip prints None when every entry's CRC matches; a compress_type of 0 means stored, which
    // the ODF tests require of the leading mimetype entry.
    return RunCommand(
               "python3 -c 'import sys, zipfile\n"
               "z = zipfile.ZipFile(sys.argv[1])\n"
               "print(\"\\n\".join(i.filename for i in z.infolist()))\n"
               "print(\"testzip:\", z.testzip())\n"
               "print(\"first:\", z.infolist()[0].filename, z.infolist()[0].compress_type)' " +
               ShellQuote(file))
        .output;
}

std::string Exif(const std::string& tags, const std::string& file) {
    // -a: an OpenDocument file repeats the Keyword tag, once per keyword.
    return RunCommand("exiftool -a -s3 " + tags + " " + ShellQuote(file)).output;
}

// Only needs on the PATH are checked; the office readers are checked apart, so tests without them
// can be skipped instead of failing.
void RequireTools() {
    for (const char* tool : {"unzip", "python3", "exiftool"})
        ASSERT_TRUE(HaveTool(tool)) << tool << " is missing: run scripts/deps";
}

// Debian's python3, which holds the office modules (the one on the PATH may not).
const std::string kDebianPython = "/usr/bin/python3";

bool HavePythonModule(const std::string& module) {
    // Exit code 0 of a bare import means the module loads; all output is thrown away.
    return RunCommand(kDebianPython + " -c 'import " + module + "' >/dev/null 2>&1").exitCode == 0;
}

// What keeps a test of office programs from running, or empty.
std::string MissingOfficeReaders() {
    for (const char* module : {"docx", "openpyxl"})
        if (!HavePythonModule(module))
            return kDebianPython + " has no module " + module + " (Debian: python3-docx, python3-openpyxl)";
    if (!HaveTool("soffice")) return "soffice is missing (Debian: libreoffice-writer-nogui, libreoffice-calc-nogui)";
    if (!HaveTool("pdfinfo")) return "pdfinfo is missing (Debian: poppler-utils)";
    return {};
}

// The keywords and title python-docx (.docx) or openpyxl (.xlsx) reads.
std::string PythonOfficeFields(const std::string& file) {
    // Any extension other than .xlsx goes through python-docx; both modules are imported either
    // way, and stderr is kept so a traceback shows up in the compared text.
    const std::string properties = platform::ExtractFileExt(file) == ".xlsx"
                                       ? "openpyxl.load_workbook(sys.argv[1]).properties"
                                       : "docx.Document(sys.argv[1]).core_properties";
    return RunCommand(kDebianPython + " -c 'import sys, docx, openpyxl\np = " + properties +
                      "\nprint(p.keywords)\nprint(p.title)' " + ShellQuote(file) + " 2>&1")
        .output;
}

// The keywords and title LibreOffice sees in each of `files` (of distinct
// names): its PDF export carries them into the PDF's Info dictionary.
std::vector<std::string> LibreOfficeFields(const TempDir& dir, const std::vector<std::string>& files) {
    // HOME and the UserInstallation URL keep LibreOffice's profile inside the temp dir. One
    // soffice call converts every file into pdf/.
    std::string line = "HOME=" + ShellQuote(dir.path()) + " soffice -env:UserInstallation=file://" +
                       dir.file("lo-profile") + " --headless --convert-to pdf --outdir " + ShellQuote(dir.file("pdf"));
    for (const std::string& f : files) line += " " + ShellQuote(f);
    RunCommand(line + " >/dev/null 2>&1");
    std::vector<std::string> fields;
    for (const std::string& f : files) {
        const std::string name = platform::ExtractFileName(f);
        // Each PDF is named after its document's base name, for example text.docx gives
        // pdf/text.pdf, which is why the files need distinct names.
        const std::string pdf = dir.file("pdf/" + name.substr(0, name.rfind('.')) + ".pdf");
        // grep keeps only the Title and Keywords lines, in the order pdfinfo prints them.
        fields.push_back(RunCommand("pdfinfo " + ShellQuote(pdf) + " 2>&1 | grep -E '^(Keywords|Title):'").output);
    }
    return fields;
}

// What exiftool reads from a document besides the file system's and the zip
// structure's fields, and the keywords and the modification date.
std::string ExifOtherDocumentFields(const std::string& file) {
    // -G1 prefixes each line with its group in brackets; the file system and zip groups and the
    // two XML fields a keyword write alters are dropped, so any other change shows up as a
    // difference.
    return RunCommand("exiftool -a -G1 -s " + ShellQuote(file) +
                      " | grep -v -E '^\\[(System|ZIP)\\]|^\\[XML\\] +(Keywords|ModifyDate) '")
        .output;
}

}  // namespace

TEST(OfficeInterop, OtherReadersSeeWhatMetatoolWrote) {
    RequireTools();
    for (const char* fixture : {"w3cdtf-dates.docx", "namespaces-per-element.xlsx", "plain.pptx",
                                "several-keywords.odt", "plain.ods", "plain.odp", "plain.odg"}) {
        Workplace s;
        const std::string f = CopyFixture(kData, fixture, s.dir);
        // Taken before the write, so the comparison below shows that names, order, CRC results and
        // the first entry survive it.
        const std::string before = PythonZipReport(f);

        const auto w = s.Metatool("write", f, {"Keywords=neu;zwei W\xC3\xB6rter;drei", "Title=Neuer Titel"});
        ASSERT_EQ(w.exitCode, 0) << fixture << ": " << w.output;

        EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(f) + " >/dev/null 2>&1").exitCode, 0) << fixture;
        const std::string after = PythonZipReport(f);
        EXPECT_EQ(after, before) << fixture << ": entry names, order, CRCs and the first entry must stay";
        EXPECT_NE(after.find("testzip: None\n"), std::string::npos) << after;
        // An ODF package must start with a stored mimetype entry.
        if (IsOdf(fixture)) {
            EXPECT_NE(after.find("first: mimetype 0\n"), std::string::npos) << after;
        }

        if (IsOdf(fixture)) {
            // ODF keywords come back one per line, OOXML keywords as one semicolon-separated
            // value.
            EXPECT_EQ(Exif("-Keyword", f), "neu\nzwei W\xC3\xB6rter\ndrei\n") << fixture;
        } else {
            EXPECT_EQ(Exif("-Keywords", f), "neu;zwei W\xC3\xB6rter;drei\n") << fixture;
        }
        EXPECT_EQ(Exif("-Title", f), "Neuer Titel\n") << fixture;
        // The unzip root must be empty again after every write.
        EXPECT_EQ(s.RootContents(), std::vector<std::string>{}) << fixture;
    }
}

TEST(OfficeInterop, SeveralKeywordElementsKeepEveryTagThroughAReadAndAWrite) {
    RequireTools();
    Workplace s;
    const std::string f = CopyFixture(kData, "several-keywords.odt", s.dir);
    const std::string tags =
        "alpha;beta gamma;Stra\xC3\x9F"
        "e";
    EXPECT_NE(s.Metatool("read", f).output.find("Keywords=" + tags + "\n"), std::string::npos);
    // A write naming only the title must keep all keyword elements that the first read joined.
    ASSERT_EQ(s.Metatool("write", f, {"Title=Only the title"}).exitCode, 0);
    EXPECT_NE(s.Metatool("read", f).output.find("Keywords=" + tags + "\n"), std::string::npos);
    EXPECT_EQ(Exif("-Keyword", f),
              "alpha\nbeta gamma\nStra\xC3\x9F"
              "e\n");
    EXPECT_EQ(Exif("-Title", f), "Only the title\n");
}

TEST(OfficeInterop, NestedKeywordElementsAreWrittenFlatForEveryReader) {
    RequireTools();
    Workplace s;
    const std::string f = CopyFixture(kData, "nested-keywords.odt", s.dir);
    // The nested keywords must first be read without error.
    const auto read = s.Metatool("read", f);
    ASSERT_EQ(read.exitCode, 0) << read.output;
    const auto w = s.Metatool("write", f, {"Keywords=eins;zwei;drei", "Title=Flach"});
    ASSERT_EQ(w.exitCode, 0) << w.output;
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(f) + " >/dev/null 2>&1").exitCode, 0);
    EXPECT_NE(PythonZipReport(f).find("testzip: None\n"), std::string::npos);
    // After the write, exiftool sees three flat keywords.
    EXPECT_EQ(Exif("-Keyword", f), "eins\nzwei\ndrei\n");
    EXPECT_EQ(Exif("-Title", f), "Flach\n");
    EXPECT_NE(s.Metatool("read", f).output.find("Keywords=eins;zwei;drei\n"), std::string::npos);
}

TEST(OfficeInterop, DamagedAndHostilePackagesChangeNothingAndLeaveNothing) {
    RequireTools();
    for (const char* fixture :
         {"zip-slip-dotdot.docx", "zip-slip-backslash.docx", "zip-slip-absolute.odt", "symlink-entry.odt",
          "zip-bomb.docx", "not-a-zip.docx", "truncated.docx", "crc-mismatch.docx", "huge-core-part.docx",
          "malformed-core.docx", "malformed-meta.odt"}) {
        Workplace s;
        const std::string f = CopyFixture(kData, fixture, s.dir);
        const auto before = ReadBytes(f);
        const auto r = s.Metatool("read", f);
        // Both read and write must fail with exit code 1 for every damaged or hostile package.
        EXPECT_EQ(r.exitCode, 1) << fixture << ": " << r.output;
        EXPECT_EQ(s.Metatool("write", f, {"Keywords=x"}).exitCode, 1) << fixture;
        // The file keeps every byte, the unzip root stays empty and nothing new lands in the temp
        // dir.
        EXPECT_EQ(ReadBytes(f), before) << fixture;
        EXPECT_EQ(s.RootContents(), std::vector<std::string>{}) << fixture;
        EXPECT_EQ(platform::ListFiles(s.dir.path(), {"*"}, false).size(), 2u)
            << fixture << ": only the copy and config.ini";
        // The temp dir and /tmp are both checked for a stray evil.txt.
        EXPECT_FALSE(platform::PathExists(s.dir.file("evil.txt")) || platform::PathExists("/tmp/evil.txt")) << fixture;
    }
}

TEST(OfficeInterop, AFolderNamedLikeTheDocumentInTheUnzipRootIsLeftAlone) {
    // Needs only metatool, so no RequireTools here.
    Workplace s;
    const std::string f = CopyFixture(kData, "w3cdtf-dates.docx", s.dir);
    // Perhaps the user's own folder, when "AppData" points at a documents folder.
    platform::ForceDirectories(s.root + "w3cdtf-dates.docx");
    WriteText(s.root + "w3cdtf-dates.docx/mine.txt", "keep me");
    ASSERT_EQ(s.Metatool("write", f, {"Keywords=a"}).exitCode, 0);
    // After the write the folder holds exactly the user's file, with its text unchanged.
    EXPECT_EQ(s.RootContents(), std::vector<std::string>{s.root + "w3cdtf-dates.docx/mine.txt"});
    const auto kept = ReadBytes(s.root + "w3cdtf-dates.docx/mine.txt");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}

TEST(OfficeInterop, APackageWithoutAMetadataPartIsTaggedForEveryReader) {
    RequireTools();
    if (const std::string missing = MissingOfficeReaders(); !missing.empty()) GTEST_SKIP() << missing;
    Workplace s;
    // Copies under distinct names, as LibreOfficeFields needs; the expected list below follows
    // this order.
    const std::vector<std::string> files = {
        CopyFixture(kData, "no-core-properties.docx", s.dir, "text.docx"),
        CopyFixture(kData, "no-core-properties.xlsx", s.dir, "sheet.xlsx"),
        CopyFixture(kData, "no-meta-entry.odt", s.dir, "open.odt"),
        CopyFixture(kData, "no-meta-part.odt", s.dir, "listed.odt"),
    };
    for (const std::string& f : files) {
        // Without a metadata part a read reports empty keywords rather than failing.
        EXPECT_NE(s.Metatool("read", f).output.find("Keywords=\n"), std::string::npos) << f;
        const auto w = s.Metatool("write", f, {"Keywords=alpha;beta gamma", "Title=Neu"});
        ASSERT_EQ(w.exitCode, 0) << f << ": " << w.output;
        EXPECT_NE(s.Metatool("read", f).output.find("Keywords=alpha;beta gamma\n"), std::string::npos) << f;
        EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(f) + " >/dev/null 2>&1").exitCode, 0) << f;
        EXPECT_NE(PythonZipReport(f).find("testzip: None\n"), std::string::npos) << f;
        if (IsOdf(f)) {
            EXPECT_EQ(Exif("-Keyword", f), "alpha\nbeta gamma\n") << f;
            // The added metadata must not push mimetype out of first place.
            EXPECT_NE(PythonZipReport(f).find("first: mimetype 0\n"), std::string::npos) << f;
        } else {
            EXPECT_EQ(Exif("-Keywords", f), "alpha;beta gamma\n") << f;
            EXPECT_EQ(PythonOfficeFields(f), "alpha;beta gamma\nNeu\n") << f;
        }
        EXPECT_EQ(Exif("-Title", f), "Neu\n") << f;
    }
    // LibreOffice splits the keywords of OOXML documents at spaces as well.
    const std::vector<std::string> seen = LibreOfficeFields(s.dir, files);
    // pdfinfo pads its labels to a fixed column; "beta gamma" stays whole only for ODF.
    const std::string ooxml = "Title:           Neu\nKeywords:        alpha, beta, gamma\n";
    const std::string odf = "Title:           Neu\nKeywords:        alpha, beta gamma\n";
    EXPECT_EQ(seen, (std::vector<std::string>{ooxml, ooxml, odf, odf}));
    EXPECT_EQ(s.RootContents(), std::vector<std::string>{});
}

TEST(OfficeInterop, PackagesOtherReadersOpenAreTaggedAndStayOpenable) {
    RequireTools();
    if (const std::string missing = MissingOfficeReaders(); !missing.empty()) GTEST_SKIP() << missing;
    Workplace s;
    // Packages that other readers open despite their irregularities must still open after the
    // write.
    const std::vector<std::string> files = {CopyFixture(kData, "trailing-byte.docx", s.dir),
                                            CopyFixture(kData, "local-headers-differ.docx", s.dir)};
    for (const std::string& f : files) {
        const std::string fieldsBefore = ExifOtherDocumentFields(f);
        const std::string entriesBefore = PythonZipReport(f);
        const auto w = s.Metatool("write", f, {"Keywords=alpha;beta"});
        ASSERT_EQ(w.exitCode, 0) << f << ": " << w.output;
        EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(f) + " >/dev/null 2>&1").exitCode, 0) << f;
        // Entries and every other document field must be unchanged by a keyword-only write.
        EXPECT_EQ(PythonZipReport(f), entriesBefore) << f;
        EXPECT_EQ(PythonOfficeFields(f), "alpha;beta\nQuarterly report\n") << f;
        EXPECT_EQ(ExifOtherDocumentFields(f), fieldsBefore) << f;
        // Makes sure the fixture carries an XMP title, so the field comparison above has something
        // to keep.
        EXPECT_NE(fieldsBefore.find("[XMP-dc]        Title "), std::string::npos) << fieldsBefore;
    }
    const std::string seen = "Title:           Quarterly report\nKeywords:        alpha, beta\n";
    EXPECT_EQ(LibreOfficeFields(s.dir, files), (std::vector<std::string>{seen, seen}));
}

TEST(OfficeInterop, PasswordProtectedDocumentsAreRefusedWithTheirReason) {
    // Needs only metatool, so no RequireTools here.
    for (const char* fixture : {"password-protected.docx", "password-protected.odt"}) {
        Workplace s;
        const std::string f = CopyFixture(kData, fixture, s.dir);
        const auto before = ReadBytes(f);
        // Read and write each fail with exit code 1 and name the password as the reason.
        for (const auto& r : {s.Metatool("read", f), s.Metatool("write", f, {"Keywords=x"})}) {
            EXPECT_EQ(r.exitCode, 1) << fixture << ": " << r.output;
            EXPECT_NE(r.output.find("protected by a password"), std::string::npos) << fixture << ": " << r.output;
        }
        // The protected file keeps every byte and nothing is unpacked into the root.
        EXPECT_EQ(ReadBytes(f), before) << fixture;
        EXPECT_EQ(s.RootContents(), std::vector<std::string>{}) << fixture;
    }
}
