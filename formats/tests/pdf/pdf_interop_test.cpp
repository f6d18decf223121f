// metatool reads the fixtures made with qpdf and exiftool; pdfinfo and
// exiftool, independent readers, must show the same texts.

#include <gtest/gtest.h>

#include <map>

#include "testing/temp_dir.h"

using namespace testing_support;

namespace {

// The fixtures are read from the pdf folder under MORVEL_TEST_DATA.
const std::string kData = std::string(MORVEL_TEST_DATA) + "/pdf";

// Turns tool output into a map. Each line is cut at its first sep, the blanks after sep are
// skipped, and a line without sep is dropped. A repeated key keeps its last value. For example,
// "Title:   Foo" with ':' gives Title → "Foo", while the key itself is not trimmed.
std::map<std::string, std::string> Fields(const std::string& output, char sep) {
    std::map<std::string, std::string> m;
    size_t at = 0;
    while (at < output.size()) {
        size_t nl = output.find('\n', at);
        // A last line without a line break is still read up to the end of the output.
        if (nl == std::string::npos) nl = output.size();
        const std::string line = output.substr(at, nl - at);
        const size_t p = line.find(sep);
        if (p != std::string::npos) {
            size_t v = p + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            m[line.substr(0, p)] = line.substr(v);
        }
        at = nl + 1;
    }
    return m;
}

// Writes a config.ini that sets XML_Prio to 1 or 0, runs "metatool read" with it, and parses the
// key=value lines it prints. A non-zero exit fails the check, but the output is still parsed.
std::map<std::string, std::string> Metatool(const std::string& file, bool xmlPrio, const TempDir& dir) {
    const std::string ini = dir.file("config.ini");
    WriteText(ini, std::string("[Prompts]\nXML_Prio=") + (xmlPrio ? "1" : "0") + "\n");
    const auto r = RunCommand(std::string(MORVEL_METATOOL) + " read " + ShellQuote(file) + " --ini " + ShellQuote(ini));
    EXPECT_EQ(r.exitCode, 0) << file;
    return Fields(r.output, '=');
}

// These are the texts compared with pdfinfo and checked empty for the file with a user password.
const char* const kTexts[] = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"};

// Each fixture carries whether it uses a cross-reference stream, which the XML_Prio test needs to
// choose its expected value.
struct Fixture {
    const char* file;
    bool xrefStream;  // XML_Prio applies
};

const Fixture kFixtures[] = {
    {"classic.pdf", false},
    {"xref-stream.pdf", true},
    {"linearized.pdf", false},
    {"linearized-objstm.pdf", true},
    {"qdf.pdf", false},
    {"encrypted-rc4.pdf", false},
    {"encrypted-rc4-40.pdf", false},
    {"encrypted-aes128.pdf", false},
    {"encrypted-aes256.pdf", false},
    {"encrypted-aes256-objstm.pdf", true},
    {"exiftool-updated.pdf", false},
    {"exiftool-updated-xref-stream.pdf", true},
    {"xmp-compressed.pdf", false},
    {"xmp-small.pdf", false},
    {"pdfa.pdf", false},
    {"signed.pdf", false},
    {"no-info.pdf", false},
    {"objstm-utf16-info.pdf", true},
};

}  // namespace

// A key that pdfinfo does not print is expected empty. ours.at throws if metatool left a key out,
// so metatool must print every field even when it is empty.
TEST(PdfInterop, MetatoolReadsWhatPdfinfoShows) {
    ASSERT_TRUE(HaveTool("pdfinfo")) << "pdfinfo is missing: run scripts/deps";
    for (const Fixture& f : kFixtures) {
        TempDir dir;
        const std::string path = kData + "/" + f.file;
        // -enc UTF-8 has pdfinfo print the texts in UTF-8, the same encoding metatool prints.
        const auto info = Fields(RunCommand("pdfinfo -enc UTF-8 " + ShellQuote(path)).output, ':');
        const auto ours = Metatool(path, false, dir);
        for (const char* key : kTexts) {
            const auto it = info.find(key);
            EXPECT_EQ(ours.at(key), it == info.end() ? "" : it->second) << f.file << " " << key;
        }
    }
}

TEST(PdfInterop, XmlPrioPrefersTheXmpPacketOfStreamFiles) {
    ASSERT_TRUE(HaveTool("exiftool")) << "exiftool is missing: run scripts/deps";
    // exiftool's names of the Info keys and XMP properties, by our field.
    struct Names {
        const char* field;
        const char* info;
        const char* xmp;
    } const names[] = {{"Title", "-PDF:Title", "-XMP-dc:Title"},
                       {"Author", "-PDF:Author", "-XMP-dc:Creator"},
                       {"Subject", "-PDF:Subject", "-XMP-dc:Description"},
                       {"Creator", "-PDF:Creator", "-XMP-xmp:CreatorTool"},
                       {"Producer", "-PDF:Producer", "-XMP-pdf:Producer"}};
    for (const Fixture& f : kFixtures) {
        TempDir dir;
        const std::string path = kData + "/" + f.file;
        // -args prints one "-Group:Tag=value" line per tag with its -G1 group, which is why names
        // hold keys such as "-XMP-dc:Title". -a keeps duplicate tags.
        const auto tags = Fields(RunCommand("exiftool -args -a -G1 -PDF:all -XMP:all " + ShellQuote(path)).output, '=');
        const auto ours = Metatool(path, true, dir);
        for (const Names& n : names) {
            const auto inXmp = tags.find(n.xmp);
            const auto inInfo = tags.find(n.info);
            // For example, with an XMP title "A" and an Info title "B", a stream file expects "A",
            // while a classic file expects "B" whatever the packet holds.
            std::string expected = inInfo == tags.end() ? "" : inInfo->second;
            // A stream file with XML_Prio on takes XMP first, Info where XMP has nothing.
            if (f.xrefStream && inXmp != tags.end() && !inXmp->second.empty()) expected = inXmp->second;
            EXPECT_EQ(ours.at(n.field), expected) << f.file << " " << n.field;
        }
    }
}

// With a user password metatool still exits with 0 and prints each text field, all of them empty.
TEST(PdfInterop, EncryptedWithAUserPasswordGivesNoTexts) {
    TempDir dir;
    const auto ours = Metatool(kData + "/encrypted-user-password.pdf", true, dir);
    for (const char* key : kTexts) EXPECT_EQ(ours.at(key), "") << key;
}
