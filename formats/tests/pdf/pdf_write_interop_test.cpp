// metatool writes new tags and a new title into PDFs made by real tools; the
// documents must stay valid for qpdf, and pdfinfo and exiftool must show the
// new values, the unchanged ones, and an XMP packet that agrees.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "formats/tests/pdf/pdf_test_util.h"
#include "testing/temp_dir.h"

using namespace testing_support;

namespace {

// Fixtures are copied from this folder into a temporary one before any write.
const std::string kData = std::string(MORVEL_TEST_DATA) + "/pdf";

// Splits pdfinfo's "Key: value" lines at the first colon and drops the spaces that align the
// values, so ISO dates keep their own colons. A last line without a newline is still read, and
// stderr is discarded.
std::map<std::string, std::string> PdfInfo(const std::string& file) {
    std::map<std::string, std::string> m;
    const std::string out = RunCommand("pdfinfo -isodates -enc UTF-8 " + ShellQuote(file) + " 2>/dev/null").output;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(at, nl - at);
        if (const size_t p = line.find(':'); p != std::string::npos) {
            size_t v = p + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            m[line.substr(0, p)] = line.substr(v);
        }
        at = nl + 1;
    }
    return m;
}

// hasXmp says whether exiftool must report the written dc:subject and dc:title after a write; pdfa
// says whether the fixture must declare PDF/A part 1.
struct Fixture {
    const char* file;
    bool hasXmp;
    bool pdfa;
};

// Each entry runs as one instance of PdfWriteInterop, named after its file.
const Fixture kFixtures[] = {
    {"classic.pdf", true, false},
    {"xref-stream.pdf", true, false},
    {"linearized.pdf", true, false},
    {"linearized-objstm.pdf", true, false},
    {"qdf.pdf", true, false},
    {"xmp-small.pdf", true, false},
    {"xmp-compressed.pdf", true, false},
    {"pdfa.pdf", true, true},
    {"encrypted-rc4.pdf", true, false},
    {"encrypted-rc4-40.pdf", true, false},
    {"encrypted-aes128.pdf", true, false},
    {"encrypted-aes256.pdf", true, false},
    {"encrypted-aes256-objstm.pdf", true, false},
    {"exiftool-updated.pdf", true, false},
    {"exiftool-updated-xref-stream.pdf", true, false},
    {"signed.pdf", true, false},
    {"no-info.pdf", false, false},
    {"objstm-utf16-info.pdf", false, false},
};

// Splits metatool's key=value lines at the first =, so a value may itself contain =.
std::map<std::string, std::string> MetatoolRead(const std::string& file) {
    std::map<std::string, std::string> m;
    const std::string out = RunCommand(std::string(MORVEL_METATOOL) + " read " + ShellQuote(file)).output;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(at, nl - at);
        if (const size_t p = line.find('='); p != std::string::npos) m[line.substr(0, p)] = line.substr(p + 1);
        at = nl + 1;
    }
    return m;
}

class PdfWriteInterop : public ::testing::TestWithParam<Fixture> {};

// Outside the packet's range, the original bytes are a prefix of the new
// file; every change lies inside the data of one stream, the packet's, and a
// signed document is only appended to.
void ExpectOnlyThePacketChangedBeforeTheAppendedBytes(const Fixture& f, const std::vector<uint8_t>& original,
                                                      const std::vector<uint8_t>& now) {
    // A write appends an update, so the file must grow; bytes past the original length are not
    // compared.
    ASSERT_GT(now.size(), original.size()) << f.file;
    // first starts at the original size and last at zero, so min and plain assignment narrow them
    // to the span of changed bytes.
    size_t differ = 0, first = original.size(), last = 0;
    for (size_t k = 0; k < original.size(); ++k)
        if (original[k] != now[k]) {
            ++differ;
            first = std::min(first, k);
            last = k;
        }
    if (differ > 0) {
        // Every change lies inside the data of one stream: the packet's.
        const std::string s(original.begin(), original.end());
        // Searching backward for "stream" from the first change can land inside an endstream
        // keyword, which is why the three bytes before the hit must not be "end".
        const size_t streamAt = s.rfind("stream", first);
        const size_t endAt = s.find("endstream", last);
        ASSERT_NE(streamAt, std::string::npos) << f.file;
        ASSERT_NE(endAt, std::string::npos) << f.file;
        EXPECT_NE(s.substr(streamAt - 3, 3), "end") << f.file;
        // The first endstream after that stream start must be the one after the last change, so
        // the first and last changed bytes lie in one stream.
        EXPECT_EQ(s.find("endstream", streamAt), endAt) << f.file;
    }
    // For the signed fixture even the packet stays as it was; the new values live only in the
    // appended bytes.
    if (std::string(f.file) == "signed.pdf") {
        EXPECT_EQ(differ, 0u) << "a signed document is only appended to";
    }
}

}  // namespace

// Writes twice to the same copy, so the second write starts from a file metatool has already
// updated, and checks the document after each write.
TEST_P(PdfWriteInterop, TwoWritesKeepTheDocumentValid) {
    // A missing tool fails the test rather than skipping it.
    for (const char* tool : {"qpdf", "pdfinfo", "exiftool"})
        ASSERT_TRUE(HaveTool(tool)) << tool << ": run scripts/deps";
    {
        const Fixture& f = GetParam();
        TempDir dir;
        const std::string path = CopyFixture(kData, f.file, dir);
        const auto original = ReadBytes(path);
        // Used only for the CreationDate comparison.
        const auto before = PdfInfo(path);
        // What the record holds: where Info and XMP disagree, the setting
        // "XML_Prio" (on) chose XMP's value, which both carry after a write.
        const auto record = MetatoolRead(path);
        // Captured before writing so the PDF/A claim can be compared after both writes.
        const std::string pdfaBefore =
            RunCommand("exiftool -s3 -XMP-pdfaid:Part " + ShellQuote(path) + " 2>/dev/null").output;

        // Keywords go to metatool separated by ";" and exiftool lists them separated by ", ". The
        // second title carries parentheses, an em dash and a CJK character that every tool must
        // return unchanged.
        const struct {
            const char* keywords;
            const char* title;
            const char* tags;  // exiftool's list of dc:subject
        } writes[] = {{"neu;zwei W\xC3\xB6rter", "Neuer Titel", "neu, zwei W\xC3\xB6rter"},
                      {"drei;neu;zwei W\xC3\xB6rter", "Zweiter Titel (mit Klammern) \xE2\x80\x94 \xE6\x97\xA5",
                       "drei, neu, zwei W\xC3\xB6rter"}};
        for (const auto& w : writes) {
            const auto r = RunCommand(std::string(MORVEL_METATOOL) + " write " + ShellQuote(path) + " " +
                                      ShellQuote(std::string("Keywords=") + w.keywords) + " " +
                                      ShellQuote(std::string("Title=") + w.title));
            // ASSERT ends this fixture at the first failed write, because every later check would
            // read a file metatool did not finish.
            ASSERT_EQ(r.exitCode, 0) << f.file;
            // stderr is merged so a failure message shows everything qpdf reported.
            const auto check = RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1");
            EXPECT_EQ(check.exitCode, 0) << f.file << "\n" << check.output;
            EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << f.file;
            const auto after = PdfInfo(path);
            EXPECT_EQ(after.at("Keywords"), w.keywords) << f.file;
            EXPECT_EQ(after.at("Title"), w.title) << f.file;
            // Each of these four keys must be in the record, or at() throws and the test fails. A
            // field pdfinfo no longer shows compares as an empty string.
            for (const char* same : {"Author", "Creator", "Producer", "Subject"}) {
                const auto b = after.find(same);
                EXPECT_EQ(record.at(same), b == after.end() ? "" : b->second) << f.file << " " << same;
            }
            // The creation date must survive both writes; absent before and absent after also
            // matches.
            const auto c0 = before.find("CreationDate"), c1 = after.find("CreationDate");
            EXPECT_EQ(c0 == before.end() ? "" : c0->second, c1 == after.end() ? "" : c1->second) << f.file;
            const std::string subject =
                RunCommand("exiftool -s3 -XMP-dc:Subject " + ShellQuote(path) + " 2>/dev/null").output;
            // For a fixture without XMP exiftool must print nothing, so a write must not add a
            // dc:subject there.
            EXPECT_EQ(subject, f.hasXmp ? std::string(w.tags) + "\n" : "") << f.file;
            if (f.hasXmp) {
                EXPECT_EQ(RunCommand("exiftool -s3 -XMP-dc:Title " + ShellQuote(path) + " 2>/dev/null").output,
                          std::string(w.title) + "\n")
                    << f.file;
            }
        }
        // The PDF/A identification must read the same after both writes.
        EXPECT_EQ(RunCommand("exiftool -s3 -XMP-pdfaid:Part " + ShellQuote(path) + " 2>/dev/null").output, pdfaBefore)
            << f.file;
        if (f.pdfa) {
            EXPECT_EQ(pdfaBefore, "1\n");
        }

        // The comparison is against the bytes from before the first write, so both updates
        // together must leave the original prefix intact apart from the packet stream.
        ExpectOnlyThePacketChangedBeforeTheAppendedBytes(f, original, ReadBytes(path));
    }
}

// Test names come from file names: the four bytes of ".pdf" are cut and hyphens become
// underscores, since gtest names allow only letters, digits and underscores. For example,
// encrypted-rc4-40.pdf runs as encrypted_rc4_40.
INSTANTIATE_TEST_SUITE_P(Fixtures, PdfWriteInterop, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& p) {
                             std::string n = p.param.file;
                             n = n.substr(0, n.size() - 4);
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

namespace {

// Everything exiftool reports of a file, one "-Group:Tag=value" line each,
// without what belongs to the file system and to exiftool itself.
std::vector<std::string> ExiftoolLines(const std::string& file) {
    std::vector<std::string> lines;
    // -a keeps duplicate tags, -G1 prefixes each tag with its group, and -args prints one
    // -Group:Tag=value per line.
    const std::string out = RunCommand("exiftool -a -G1 -args " + ShellQuote(file) + " 2>/dev/null").output;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(at, nl - at);
        // rfind from position 0 matches only at the start, so this is a prefix test.
        if (line.rfind("-System:", 0) != 0 && line.rfind("-ExifTool:", 0) != 0) lines.push_back(line);
        at = nl + 1;
    }
    return lines;
}

// The lines, sorted (a write may list the keys of a dictionary in another
// order), without those that a tag write may change: the keywords and the
// modification dates.
std::vector<std::string> WithoutKeywordsAndModificationDates(std::vector<std::string> lines) {
    // Keywords appear in three forms here: the Info entry, XMP pdf:Keywords and XMP dc:Subject.
    static const char* const mayChange[] = {"-PDF:Keywords=",   "-XMP-pdf:Keywords=",   "-XMP-dc:Subject=",
                                            "-PDF:ModifyDate=", "-XMP-xmp:ModifyDate=", "-XMP-xmp:MetadataDate="};
    std::erase_if(lines, [](const std::string& l) {
        for (const char* prefix : mayChange)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    });
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

// The Info dictionary of this fixture sits in an object stream with UTF-16 values. After one
// keyword is written, every other tag exiftool reports must be unchanged.
TEST(PdfWriteInterop, InfoInAnObjectStreamWithZeroBytesKeepsEveryValue) {
    for (const char* tool : {"qpdf", "pdfinfo", "exiftool"})
        ASSERT_TRUE(HaveTool(tool)) << tool << ": run scripts/deps";
    TempDir dir;
    const std::string path = CopyFixture(kData, "objstm-utf16-info.pdf", dir);
    const auto before = ExiftoolLines(path);
    // The fixture must first report a Creator with a non-ASCII character. This way a later match
    // shows the value survived, not that both reads got it wrong the same way.
    ASSERT_NE(std::find(before.begin(), before.end(), "-PDF:Creator=Microsoft\xC2\xAE Word 2013"), before.end());
    const auto r = RunCommand(std::string(MORVEL_METATOOL) + " write " + ShellQuote(path) + " Keywords=neu");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto after = ExiftoolLines(path);
    EXPECT_EQ(WithoutKeywordsAndModificationDates(after), WithoutKeywordsAndModificationDates(before));
    // The new keyword must show as the Info entry.
    EXPECT_NE(std::find(after.begin(), after.end(), "-PDF:Keywords=neu"), after.end());
    // Both tools must still open the result without error.
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
    EXPECT_EQ(RunCommand("pdfinfo " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0);
}

namespace {

// The bytes of a document made from the fixtures in `dataDir`, in `dir` where
// that takes files of its own.
using Damage = std::function<std::string(const std::string& dataDir, const TempDir& dir)>;

// A linearized copy of classic.pdf made by qpdf with `encryption` (qpdf's
// --encrypt arguments, or none), whose main cross-reference section is lost.
Damage LinearizedWithItsMainSectionLost(const std::string& encryption) {
    // The lambda captures encryption by value because it runs after this function has returned.
    return [encryption](const std::string& dataDir, const TempDir& dir) {
        const std::string made = dir.file("linearized.pdf");
        // With encryption, qpdf takes the --encrypt arguments ended by -- before the file names.
        const std::string command = "qpdf --linearize " +
                                    (encryption.empty() ? "" : "--encrypt " + encryption + " -- ") +
                                    ShellQuote(dataDir + "/classic.pdf") + " " + ShellQuote(made);
        // EXPECT rather than ASSERT, since gtest's ASSERT works only in functions returning void
        // and this lambda returns the bytes.
        EXPECT_EQ(RunCommand(command).exitCode, 0) << command;
        // The result keeps the section that startxref points to but loses the one its /Prev names.
        return pdf_test::WithPrevSectionZeroed(ReadText(made));
    };
}

}  // namespace

// A write that is refused leaves the document byte for byte and says why in
// the words of the window.
TEST(PdfWriteRefusal, RefusedDocumentsStayUntouched) {
    ASSERT_TRUE(HaveTool("qpdf") && HaveTool("pdfinfo")) << "run scripts/deps";
    // These texts must match metatool's message exactly, the final period included.
    const std::string damaged = "the file is damaged or is not what its name says.";
    const std::string password = "the file is protected by a password.";
    const struct {
        const char* name;
        Damage make;
        std::string reason;
        bool pdfinfoOpens;  // poppler opens the document (and still does after the refusal)
    } cases[] = {
        {"a user password",
         [](const std::string& p, const TempDir&) { return ReadText(p + "/encrypted-user-password.pdf"); }, password,
         false},
        {"an encryption dictionary that cannot be read",
         [](const std::string& p, const TempDir&) {
             std::string pdf = ReadText(p + "/encrypted-rc4.pdf");
             // Puts Z, which is not a hex digit, right after the opening < of /U, so the
             // encryption dictionary cannot be read.
             pdf[pdf.find("/U <") + 4] = 'Z';
             return pdf;
         },
         password, false},
        {"a PNG picture", [](const std::string& p, const TempDir&) { return ReadText(p + "/png-picture.pdf"); },
         damaged, false},
        {"an empty file", [](const std::string&, const TempDir&) { return std::string(); }, damaged, false},
        {"plain text", [](const std::string&, const TempDir&) { return std::string("just text, no PDF at all\n"); },
         damaged, false},
        {"a PDF cut short",
         [](const std::string& p, const TempDir&) {
             const std::string pdf = ReadText(p + "/classic.pdf");
             // Keeps the first half of the file, so the startxref at its end is gone.
             return pdf.substr(0, pdf.size() / 2);
         },
         damaged, false},
        {"a /Prev where no cross-reference stands", LinearizedWithItsMainSectionLost(""), damaged, true},
        {"the same with revision-4 encryption", LinearizedWithItsMainSectionLost("'' owner 128 --use-aes=y"), damaged,
         true},
        {"the same with a user password", LinearizedWithItsMainSectionLost("user owner 128 --use-aes=y"), password,
         false},
    };
    // Each case gets its own folder, so nothing left by one document reaches the next.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("document.pdf");
        WriteText(path, c.make(kData, dir));
        const auto before = ReadBytes(path);
        // Confirms that poppler sees each damaged document as the case expects before metatool
        // touches it.
        EXPECT_EQ(RunCommand("pdfinfo " + ShellQuote(path) + " >/dev/null 2>&1").exitCode == 0, c.pdfinfoOpens)
            << c.name;
        const auto r = RunCommand(std::string(MORVEL_METATOOL) + " write " + ShellQuote(path) + " Keywords=x 2>&1");
        // A refused write exits with status 1.
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // With stderr merged, the whole output must be the single line naming the file and the
        // reason.
        EXPECT_EQ(r.output, "metatool: \"" + path + "\" could not be written: " + c.reason + "\n") << c.name;
        // The refusal must leave every byte as it was.
        EXPECT_EQ(ReadBytes(path), before) << c.name;
        // poppler must judge the file after the refusal just as it did before.
        EXPECT_EQ(RunCommand("pdfinfo " + ShellQuote(path) + " >/dev/null 2>&1").exitCode == 0, c.pdfinfoOpens)
            << c.name;
    }
}
