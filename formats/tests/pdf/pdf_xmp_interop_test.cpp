// metatool writes into copies of PDFs whose Info dictionary and XMP packet
// hold different texts, as the tag run and the metadata editor write: read
// the record, change some fields, write it whole. Everything exiftool reports
// stays as it was but the modification dates, the fields written, and the
// values that the rules of the read copy between the two places (a classic
// file's Info dictionary wins; with XML_Prio a stream file's packet wins);
// qpdf and pdfinfo accept the result.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "testing/temp_dir.h"

using namespace testing_support;

namespace {

const std::string kData = std::string(MORVEL_TEST_DATA) + "/pdf";

// exiftool's tags of the file by group and name, without the file system's
// and the file's own; a tag that comes twice holds both values.
std::map<std::string, std::string> ExiftoolTags(const std::string& file) {
    const std::string out =
        RunCommand("exiftool -args -a -G1 -x System:all -x File:all -x ExifTool:all " + ShellQuote(file)).output;
    std::map<std::string, std::string> tags;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(at, nl - at);
        if (const size_t eq = line.find('='); line.starts_with("-") && eq != std::string::npos) {
            std::string& value = tags[line.substr(1, eq - 1)];
            value += (value.empty() ? "" : "\n") + line.substr(eq + 1);
        }
        at = nl + 1;
    }
    return tags;
}

// The tags every write stamps.
const std::set<std::string> kStamped = {"PDF:ModifyDate", "XMP-xmp:ModifyDate"};

const std::map<std::string, std::string> kNewKeywords = {{"PDF:Keywords", "neu;zwei"}, {"XMP-dc:Subject", "neu, zwei"}};

// What the Info dictionary takes from the packet of xmp-only-pikepdf.pdf when
// a write keeps the two in step: the packet's own values, nothing else.
const std::map<std::string, std::string> kXmpOnlyCopiedToInfo = {{"PDF:Title", "Sample PDF with XMP Metadata"},
                                                                 {"PDF:Author", "John Doe, Jane Roe"},
                                                                 {"PDF:Subject", "Only in the XMP packet"},
                                                                 {"PDF:Creator", "Packet Tool 2.0"}};
const std::pair<const std::string, std::string> kXmpOnlyKeywordsCopiedToInfo = {"PDF:Keywords",
                                                                                "xmp, tag, one;xmp, tag, two"};

std::map<std::string, std::string> With(std::map<std::string, std::string> a,
                                        const std::map<std::string, std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Writes `fields` into `path` with metatool (with the settings `ini` when
// given) and checks the document: valid for qpdf and pdfinfo, and exiftool
// reports what it reported before, but the `changes` (tag -> its value
// afterwards; "" gone) and the stamped dates.
void ExpectOnlyChanges(const std::string& path, const std::vector<std::string>& fields,
                       const std::map<std::string, std::string>& changes, const std::string& ini,
                       const std::string& what) {
    std::map<std::string, std::string> expected = ExiftoolTags(path);
    std::string command = std::string(MORVEL_METATOOL) + " write " + ShellQuote(path);
    for (const std::string& f : fields) command += " " + ShellQuote(f);
    if (!ini.empty()) command += " --ini " + ShellQuote(ini);
    ASSERT_EQ(RunCommand(command).exitCode, 0) << what;

    const auto check = RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << what << "\n" << check.output;
    EXPECT_EQ(RunCommand("pdfinfo " + ShellQuote(path) + " >/dev/null 2>&1").exitCode, 0) << what;

    std::map<std::string, std::string> after = ExiftoolTags(path);
    for (const auto& [tag, value] : changes) {
        if (value.empty())
            expected.erase(tag);
        else
            expected[tag] = value;
    }
    for (const std::string& tag : kStamped) {
        EXPECT_EQ(after.count(tag), 1u) << what << " " << tag;
        expected.erase(tag);
        after.erase(tag);
    }
    for (const auto& [tag, value] : expected) {
        const auto it = after.find(tag);
        EXPECT_EQ(it == after.end() ? "(none)" : it->second, value) << what << " " << tag;
    }
    for (const auto& [tag, value] : after)
        EXPECT_EQ(expected.count(tag), 1u) << what << ": new " << tag << "=" << value;
}

}  // namespace

TEST(PdfXmpInterop, AWriteKeepsWhatOnlyOnePlaceHolds) {
    for (const char* tool : {"qpdf", "pdfinfo", "exiftool"})
        ASSERT_TRUE(HaveTool(tool)) << tool << ": run scripts/deps";
    struct Case {
        const char* file;
        std::vector<std::string> fields;             // metatool's assignments
        std::map<std::string, std::string> changes;  // tag -> its value afterwards; "" gone
    } const cases[] = {
        {"xmp-only-pikepdf.pdf", {"Keywords=neu;zwei"}, With(kNewKeywords, kXmpOnlyCopiedToInfo)},
        {"xmp-only-pikepdf.pdf",
         {"Title=Typed"},
         With({{"PDF:Title", "Typed"}, {"XMP-dc:Title", "Typed"}, kXmpOnlyKeywordsCopiedToInfo}, kXmpOnlyCopiedToInfo)},
        {"info-only-exiftool.pdf",
         {"Keywords=neu;zwei"},
         With(kNewKeywords, {{"XMP-dc:Title", "Info Title"},
                             {"XMP-dc:Creator", "Info Author"},
                             {"XMP-dc:Description", "Info Subject"},
                             {"XMP-xmp:CreatorTool", "Info Creator"},
                             {"XMP-xmp:CreateDate", "2021:03:04 05:06:07+01:00"}})},
        {"both-differ-exiftool.pdf",
         {"Keywords=neu;zwei"},
         With(kNewKeywords, {{"XMP-dc:Title", "Info Title"},
                             {"XMP-dc:Creator", "Info Author"},
                             {"XMP-xmp:CreateDate", "2020:01:02 03:04:05+01:00"},
                             {"PDF:Subject", "Only in the XMP packet"},
                             {"PDF:Creator", "Packet Tool 2.0"}})},
        {"both-differ-exiftool.pdf",
         {"Title="},
         {{"PDF:Title", ""},
          {"XMP-dc:Title", ""},
          {"XMP-dc:Creator", "Info Author"},
          {"XMP-xmp:CreateDate", "2020:01:02 03:04:05+01:00"},
          {"PDF:Subject", "Only in the XMP packet"},
          {"PDF:Creator", "Packet Tool 2.0"},
          kXmpOnlyKeywordsCopiedToInfo}},
        {"exiftool-updated-xref-stream.pdf",
         {"Keywords=neu;zwei"},
         With(kNewKeywords, {{"PDF:Title", "XMP Title"},
                             {"PDF:Author", "J\xC3\xB6rg M\xC3\xBCller"},
                             {"XMP-dc:Description", "A subject"}})},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ExpectOnlyChanges(CopyFixture(kData, c.file, dir), c.fields, c.changes, "",
                          std::string(c.file) + " " + c.fields.front());
    }
    // In a file with a cross-reference stream and XML_Prio off, the Info
    // dictionary wins as in a classic file, where it holds a text.
    TempDir dir;
    const std::string streams = dir.file("xmp-only-streams.pdf");
    ASSERT_EQ(RunCommand("qpdf --object-streams=generate " + ShellQuote(kData + "/xmp-only-pikepdf.pdf") + " " +
                         ShellQuote(streams))
                  .exitCode,
              0);
    const std::string ini = dir.file("config.ini");
    WriteText(ini, "[Prompts]\nXML_Prio=0\n");
    ExpectOnlyChanges(streams, {"Keywords=neu;zwei"}, With(kNewKeywords, kXmpOnlyCopiedToInfo), ini,
                      "streams, XML_Prio off");
}
