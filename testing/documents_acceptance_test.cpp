// The acceptance set: documents made by other programs (testing/documents;
// its MANIFEST.json says which program made each one and what shape it
// has). Each document is tagged the way Morvel tags it: metatool reads it
// and writes its tags with one tag more. Afterwards metatool reads the new
// tag back, every value exiftool reports is what it was except the fields
// of kMayDiffer (the tags, the modification dates, the file's size and the
// bookkeeping a write has to change), exiftool sees the new tag, and every
// program that accepted the original (qpdf, pdfinfo, unzip, Python's
// zipfile, ImageMagick, mutagen) accepts the copy. A document protected by
// a password is refused instead, and keeps every byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/tag_text.h"
#include "formats/tag_list.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "testing/temp_dir.h"
#include "tools/metatool_text.h"

using namespace testing_support;

namespace {

const std::string kDocuments = std::string(MORVEL_SOURCE_DIR) + "/testing/documents";
const std::string kMetatool = MORVEL_METATOOL;
// Debian's Python, which has mutagen (a python3 found first on PATH may not).
const std::string kPython = "/usr/bin/python3";
// The tag each write adds: not ASCII, so that every format's text encoding takes part.
const std::string kNewTag =
    "Pr\xC3\xBC"
    "fung";

enum Kind : unsigned { kPdf = 1, kOoxml = 2, kOdf = 4, kJpeg = 8, kMp3 = 16, kEveryKind = 31 };

enum class Expect {
    Written,                  // the write succeeds and every check holds
    RefusedForItsPassword,    // exit 1, "protected by a password", not a byte changed
    WrittenOrRefusedDamaged,  // either; a refusal changes not a byte
};

struct Document {
    const char* file;
    Expect expect;
};

// Every document of the set (the guard test below keeps the table complete).
const Document kSet[] = {
    // Other projects' test files.
    {"unreadablemetadata.pdf", Expect::WrittenOrRefusedDamaged},
    {"output_with_metadata_pymupdf.pdf", Expect::Written},
    {"annotation-strikeout.pdf", Expect::Written},
    {"30-type_error.jpg", Expect::WrittenOrRefusedDamaged},
    {"Apple.jpg", Expect::Written},
    {"stress009.docx", Expect::Written},
    {"testAltChunkHTML.docx", Expect::Written},
    {"testODTNoMeta.odt", Expect::Written},
    // Made by make_documents.py with other programs.
    {"pdf-classic-info.pdf", Expect::Written},
    {"pdf-objstm-info-utf16.pdf", Expect::Written},
    {"pdf-objstm-info-utf16-raw.pdf", Expect::Written},
    {"pdf-xmp-only.pdf", Expect::Written},
    {"pdf-info-and-xmp.pdf", Expect::Written},
    {"pdf-incremental-update.pdf", Expect::Written},
    {"pdf-encrypted-rc4.pdf", Expect::Written},
    {"pdf-encrypted-aes256.pdf", Expect::Written},
    {"pdf-user-password.pdf", Expect::RefusedForItsPassword},
    {"pdf-libreoffice.pdf", Expect::Written},
    {"docx-libreoffice.docx", Expect::Written},
    {"xlsx-libreoffice.xlsx", Expect::Written},
    {"pptx-libreoffice.pptx", Expect::Written},
    {"docx-python-docx.docx", Expect::Written},
    {"xlsx-openpyxl.xlsx", Expect::Written},
    {"xlsx-data-descriptors.xlsx", Expect::Written},
    {"xlsx-no-core.xlsx", Expect::Written},
    {"docx-trailing-bytes.docx", Expect::Written},
    {"docx-infozip.docx", Expect::Written},
    {"docx-password.docx", Expect::RefusedForItsPassword},
    {"odt-libreoffice.odt", Expect::Written},
    {"ods-libreoffice.ods", Expect::Written},
    {"odp-libreoffice.odp", Expect::Written},
    {"odg-libreoffice.odg", Expect::Written},
    {"odt-no-meta.odt", Expect::Written},
    {"odt-password.odt", Expect::RefusedForItsPassword},
    {"jpeg-imagemagick.jpg", Expect::Written},
    {"jpeg-exiftool-exif-iptc-xmp.jpg", Expect::Written},
    {"jpeg-wrong-type-exifoffset.jpg", Expect::WrittenOrRefusedDamaged},
    {"jpeg-uncompressed-thumbnail.jpg", Expect::Written},
    {"mp3-id3v1-id3v2.mp3", Expect::Written},
    {"mp3-id3v2-only.mp3", Expect::Written},
};

// ---- What a write may change ---------------------------------------------
enum class Change {
    Any,     // may change, come or go
    Appears  // may come where the original had none; a value it had stays
};

enum class Holds { Tags, Date, Bookkeeping };

struct AllowedDifference {
    unsigned kinds;
    const char* field;  // exiftool's Group1:Tag; a trailing '*' takes the group
    Holds holds;
    Change change;
    const char* why;
};

// Every exiftool field a tag write may change; all others must keep their
// values. A field exiftool reports empty counts as absent.
const AllowedDifference kMayDiffer[] = {
    {kPdf, "PDF:Keywords", Holds::Tags, Change::Any, "the tags (Info)"},
    {kPdf, "XMP-pdf:Keywords", Holds::Tags, Change::Any, "the tags (XMP)"},
    {kPdf, "XMP-dc:Subject", Holds::Tags, Change::Any, "the tags (XMP keeps them as a list too)"},
    {kOoxml, "XML:Keywords", Holds::Tags, Change::Any, "the tags (cp:keywords)"},
    {kOdf, "XMP-meta:Keyword", Holds::Tags, Change::Any, "the tags (one meta:keyword each)"},
    {kJpeg, "ExifIFD:UserComment", Holds::Tags, Change::Any, "the tags"},
    {kMp3, "ID3v1:Comment", Holds::Tags, Change::Any, "the tags"},

    {kPdf, "PDF:ModifyDate", Holds::Date, Change::Any, "modification date (Info)"},
    {kPdf, "XMP-xmp:ModifyDate", Holds::Date, Change::Any, "modification date (XMP)"},
    {kPdf, "XMP-xmp:MetadataDate", Holds::Date, Change::Any, "date of the metadata's change (XMP)"},
    {kOoxml, "XML:ModifyDate", Holds::Date, Change::Any, "modification date (dcterms:modified)"},
    {kOdf, "XMP-dc:Date", Holds::Date, Change::Any, "modification date (meta.xml's dc:date)"},
    {kEveryKind, "System:FileModifyDate", Holds::Date, Change::Any, "the file system's dates"},
    {kEveryKind, "System:FileAccessDate", Holds::Date, Change::Any, "the file system's dates"},
    {kEveryKind, "System:FileInodeChangeDate", Holds::Date, Change::Any, "the file system's dates"},

    {kEveryKind, "System:FileSize", Holds::Bookkeeping, Change::Any, "the file's size"},
    {kPdf, "PDF:Linearized", Holds::Bookkeeping, Change::Any, "an appended update ends linearization"},
    {kOoxml | kOdf, "ZIP:*", Holds::Bookkeeping, Change::Any,
     "each entry's local header as stored (a data descriptor leaves it empty); the entries themselves are compared "
     "through the central directory (ZipEntryDifferences)"},
    {kJpeg, "File:ExifByteOrder", Holds::Bookkeeping, Change::Appears, "the EXIF block a write adds to hold the tags"},
    {kJpeg, "IFD1:ThumbnailOffset", Holds::Bookkeeping, Change::Any,
     "where the thumbnail lies in a rewritten EXIF block (its bytes are compared as IFD1:ThumbnailImage)"},
    {kJpeg, "IFD1:StripOffsets", Holds::Bookkeeping, Change::Any,
     "where an uncompressed thumbnail lies in a rewritten EXIF block"},
    {kMp3, "ID3v1:Genre", Holds::Bookkeeping, Change::Appears,
     "an ID3v1 block a write adds says \"no genre\" (255), which exiftool shows as None"},
    {kMp3, "File:ID3Size", Holds::Bookkeeping, Change::Any,
     "the ID3 tags' size, which an added ID3v1 block grows by 128 bytes"},
};

// A PDF keeps these values twice, in Info and in XMP. A write keeps the two
// in step (the XML_Prio rule): it may give one of them its counterpart's
// value from before the write, and no other.
const std::pair<const char*, const char*> kInfoAndXmpCounterparts[] = {
    {"PDF:Title", "XMP-dc:Title"},         {"PDF:Author", "XMP-dc:Creator"},
    {"PDF:Subject", "XMP-dc:Description"}, {"PDF:Creator", "XMP-xmp:CreatorTool"},
    {"PDF:Producer", "XMP-pdf:Producer"},  {"PDF:CreateDate", "XMP-xmp:CreateDate"},
};

const AllowedDifference* AllowedFor(unsigned kind, const std::string& field) {
    for (const AllowedDifference& a : kMayDiffer) {
        if (!(a.kinds & kind)) continue;
        const std::string f = a.field;
        if (f == field || (f.back() == '*' && field.rfind(f.substr(0, f.size() - 1), 0) == 0)) return &a;
    }
    return nullptr;
}

std::optional<std::string> CounterpartOf(const std::string& field) {
    for (const auto& [info, xmp] : kInfoAndXmpCounterparts) {
        if (field == info) return xmp;
        if (field == xmp) return info;
    }
    return std::nullopt;
}

// ---- Reading what other programs see -------------------------------------
unsigned KindOf(const std::string& file) {
    const std::string ext = platform::ExtractFileExt(file);
    if (ext == ".pdf") return kPdf;
    if (ext == ".docx" || ext == ".xlsx" || ext == ".pptx") return kOoxml;
    if (ext.rfind(".od", 0) == 0) return kOdf;
    if (ext == ".jpg") return kJpeg;
    return kMp3;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

// Each field exiftool reports: its values in order (JSON texts), binary data
// in full. -G1:4 numbers the copies of a repeated tag, which the listing
// drops again, so that a repeated tag is one field with several values.
using Fields = std::map<std::string, std::vector<std::string>>;

Fields ExiftoolFields(const std::string& file) {
    static const std::string flatten =
        "import json, re, sys\n"
        "for key, value in json.load(sys.stdin)[0].items():\n"
        "    if value not in ('', []):\n"
        "        print(re.sub(r':Copy[0-9]+:', ':', key) + '\\t' + json.dumps(value, ensure_ascii=False, "
        "sort_keys=True))\n";
    const CommandResult r = RunCommand("exiftool -a -G1:4 -j -b " + ShellQuote(file) + " 2>/dev/null | " + kPython +
                                       " -c " + ShellQuote(flatten));
    Fields fields;
    for (const std::string& line : Lines(r.output))
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            fields[line.substr(0, tab)].push_back(line.substr(tab + 1));
    return fields;
}

std::string Joined(const std::vector<std::string>& values) {
    if (values.empty()) return "(none)";
    std::string s;
    for (const std::string& v : values) s += (s.empty() ? "" : " | ") + v;
    return s;
}

std::vector<std::string> FieldDifferences(unsigned kind, const Fields& before, const Fields& after) {
    std::set<std::string> names;
    for (const auto& [name, values] : before) names.insert(name);
    for (const auto& [name, values] : after) names.insert(name);
    const std::vector<std::string> none;
    auto valuesIn = [&](const Fields& f, const std::string& name) -> const std::vector<std::string>& {
        const auto it = f.find(name);
        return it == f.end() ? none : it->second;
    };
    std::vector<std::string> differences;
    for (const std::string& name : names) {
        const auto& was = valuesIn(before, name);
        const auto& is = valuesIn(after, name);
        if (was == is) continue;
        if (const AllowedDifference* a = AllowedFor(kind, name))
            if (a->change == Change::Any || was.empty()) continue;
        if (const auto counterpart = CounterpartOf(name); counterpart && kind == kPdf)
            if (!is.empty() && is == valuesIn(before, *counterpart)) continue;
        differences.push_back(name + ": before " + Joined(was) + ", after " + Joined(is));
    }
    return differences;
}

// The new tag in one of the fields that hold the tags, as exiftool reads them.
bool ExiftoolSeesTag(unsigned kind, const Fields& fields, const std::string& tag) {
    for (const AllowedDifference& a : kMayDiffer) {
        if (!(a.kinds & kind) || a.holds != Holds::Tags) continue;
        if (const auto it = fields.find(a.field); it != fields.end())
            for (const std::string& v : it->second)
                if (v.find(tag) != std::string::npos) return true;
    }
    return false;
}

// A package's entries from its central directory: name, CRC, size and
// compression method, in order.
std::vector<std::pair<std::string, std::string>> ZipEntries(const std::string& file) {
    static const std::string list =
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print('%s\\t%08x %d %d' % (i.filename, i.CRC, i.file_size, i.compress_type))\n";
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& line :
         Lines(RunCommand(kPython + " -c " + ShellQuote(list) + " " + ShellQuote(file) + " 2>/dev/null").output))
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            entries.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    return entries;
}

// Every entry keeps its name, content, size, method and order, except the
// metadata part; where the write added that part, also the parts that name
// it (content types and relationships, or the manifest).
std::vector<std::string> ZipEntryDifferences(unsigned kind, const std::string& before, const std::string& after) {
    const std::string metadataPart = kind == kOoxml ? "docProps/core.xml" : "meta.xml";
    const std::set<std::string> namingParts = kind == kOoxml
                                                  ? std::set<std::string>{"[Content_Types].xml", "_rels/.rels"}
                                                  : std::set<std::string>{"META-INF/manifest.xml"};
    const auto was = ZipEntries(before), is = ZipEntries(after);
    if (was.empty()) return {"Python's zipfile lists no entries of the original"};
    const bool partAdded = std::none_of(was.begin(), was.end(), [&](const auto& e) { return e.first == metadataPart; });
    std::map<std::string, std::string> now(is.begin(), is.end());
    std::vector<std::string> differences, kept;
    for (const auto& [name, content] : was) {
        const auto it = now.find(name);
        if (it == now.end()) {
            differences.push_back("zip entry " + name + " is gone");
            continue;
        }
        kept.push_back(name);
        if (name == metadataPart || (partAdded && namingParts.count(name))) continue;
        if (it->second != content)
            differences.push_back("zip entry " + name + ": before " + content + ", after " + it->second +
                                  " (CRC, size, method)");
    }
    std::vector<std::string> order;
    for (const auto& [name, content] : is) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end())
            order.push_back(name);
        else if (!(partAdded && name == metadataPart))
            differences.push_back("zip entry " + name + " was added");
    }
    if (order != kept) differences.push_back("zip entries are in another order");
    return differences;
}

// ---- The programs that check a document ----------------------------------
enum class Verdict { Clean, Warnings, Refused };

const char* VerdictText(Verdict v) {
    return v == Verdict::Clean ? "accepted" : v == Verdict::Warnings ? "accepted with warnings" : "refused";
}

struct Checker {
    unsigned kinds;
    const char* name;
    Verdict (*check)(const std::string& file);
};

Verdict ByExitCode(const CommandResult& r, int warnings = -1) {
    if (r.exitCode == 0) return Verdict::Clean;
    return r.exitCode == warnings ? Verdict::Warnings : Verdict::Refused;
}

// Clean only without a word on stderr (where the command sends it to the output).
Verdict ByExitCodeAndMessages(const CommandResult& r) {
    if (r.exitCode != 0) return Verdict::Refused;
    return r.output.empty() ? Verdict::Clean : Verdict::Warnings;
}

const Checker kCheckers[] = {
    {kPdf, "qpdf --check",
     [](const std::string& f) {
         return ByExitCode(RunCommand("qpdf --check " + ShellQuote(f) + " >/dev/null 2>&1"), 3);
     }},
    {kPdf, "pdfinfo",
     [](const std::string& f) {
         return ByExitCodeAndMessages(RunCommand("pdfinfo " + ShellQuote(f) + " 2>&1 >/dev/null"));
     }},
    {kOoxml | kOdf, "unzip -t",
     [](const std::string& f) { return ByExitCode(RunCommand("unzip -tq " + ShellQuote(f) + " >/dev/null 2>&1"), 1); }},
    {kOoxml | kOdf, "python zipfile testzip",
     [](const std::string& f) {
         return ByExitCode(RunCommand(kPython + " -c " +
                                      ShellQuote("import sys, zipfile\n"
                                                 "sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)") +
                                      " " + ShellQuote(f) + " >/dev/null 2>&1"));
     }},
    {kJpeg, "identify",
     [](const std::string& f) {
         return ByExitCodeAndMessages(RunCommand("identify " + ShellQuote(f) + " 2>&1 >/dev/null"));
     }},
    {kMp3, "mutagen",
     [](const std::string& f) {
         return ByExitCode(RunCommand(kPython + " -c " +
                                      ShellQuote("import sys, mutagen.mp3\nmutagen.mp3.MP3(sys.argv[1])") + " " +
                                      ShellQuote(f) + " >/dev/null 2>&1"));
     }},
};

std::map<std::string, Verdict> Verdicts(unsigned kind, const std::string& file) {
    std::map<std::string, Verdict> verdicts;
    for (const Checker& c : kCheckers)
        if (c.kinds & kind) verdicts[c.name] = c.check(file);
    return verdicts;
}

// A checker that accepted the original accepts the copy, as cleanly.
std::vector<std::string> CheckerDifferences(const std::map<std::string, Verdict>& before,
                                            const std::map<std::string, Verdict>& after) {
    std::vector<std::string> differences;
    for (const auto& [name, was] : before)
        if (was != Verdict::Refused && after.at(name) > was)
            differences.push_back(name + ": the original " + VerdictText(was) + ", the copy " +
                                  VerdictText(after.at(name)));
    return differences;
}

// ---- metatool ------------------------------------------------------------

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '\n' || c == '\r') out.push_back('\\');
        out.push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : c);
    }
    return out;
}

CommandResult Metatool(const std::string& command, const std::string& file, const std::string& field = "") {
    return RunCommand(kMetatool + " " + command + " " + ShellQuote(file) +
                      (field.empty() ? "" : " " + ShellQuote(field)) + " 2>&1");
}

std::optional<std::string> KeywordsOf(const CommandResult& read) {
    if (read.exitCode != 0) return std::nullopt;
    for (const std::string& line : Lines(read.output))
        if (line.rfind("Keywords=", 0) == 0) return metatool::Unescape(line.substr(9));
    return std::nullopt;
}

std::string Listed(const std::vector<std::string>& problems) {
    std::string s;
    for (const std::string& p : problems) s += "\n  - " + p;
    return s;
}

// Names the document in gtest's messages.
void PrintTo(const Document& d, std::ostream* os) { *os << d.file; }

class TaggingADocument : public ::testing::TestWithParam<Document> {};

}  // namespace

TEST_P(TaggingADocument, ChangesOnlyItsTagsAndDatesAndKeepsItValid) {
    const Document& d = GetParam();
    const std::string name = d.file;
    for (const char* tool : {"exiftool", "qpdf", "pdfinfo", "unzip", "identify"})
        ASSERT_TRUE(HaveTool(tool)) << tool << " is missing: run scripts/deps";
    ASSERT_EQ(RunCommand(kPython + " -c 'import mutagen' 2>&1").exitCode, 0)
        << "Debian's python3-mutagen is missing: run scripts/deps";

    TempDir dir;
    const std::string file = CopyFixture(kDocuments, name, dir);
    const unsigned kind = KindOf(name);
    const std::vector<uint8_t> original = ReadBytes(file);
    const Fields before = ExiftoolFields(file);
    ASSERT_TRUE(before.count("File:FileType")) << name << ": exiftool (through " << kPython << ") reports nothing";
    const auto verdictsBefore = Verdicts(kind, file);
    const std::string pristine = dir.file("original-" + name);
    platform::CopyFileKeepTimes(file, pristine);

    const CommandResult read = Metatool("read", file);
    const std::optional<std::string> keywords = KeywordsOf(read);
    const std::string tags =
        app::ApplyTagChange(keywords.value_or(""), app::TagChange{{}, {kNewTag}}, formats::kTagSeparators[1]).text;
    const CommandResult write = Metatool("write", file, "Keywords=" + Escape(tags));

    if (d.expect == Expect::RefusedForItsPassword) {
        EXPECT_EQ(write.exitCode, 1) << name << ": a document protected by a password must be refused\n"
                                     << write.output;
        EXPECT_NE(write.output.find("protected by a password"), std::string::npos)
            << name << ": the refusal must say that the document is protected by a password, not: " << write.output;
        EXPECT_TRUE(ReadBytes(file) == original) << name << ": a refused write changed the document";
        return;
    }
    if (write.exitCode != 0) {
        EXPECT_TRUE(ReadBytes(file) == original) << name << ": a refused write changed the document";
        EXPECT_EQ(write.exitCode, 1) << name << ": " << write.output;
        if (d.expect == Expect::WrittenOrRefusedDamaged) return;
        ADD_FAILURE() << name << ": "
                      << (keywords ? "the write was refused: " + write.output
                                   : "metatool cannot read it: " + read.output);
        return;
    }

    std::vector<std::string> problems;
    const std::optional<std::string> readBack = KeywordsOf(Metatool("read", file));
    if (!readBack || !formats::TagsOfText(*readBack).Contains(kNewTag))
        problems.push_back("metatool reads back " + (readBack ? "\"" + *readBack + "\"" : std::string("nothing")) +
                           ", without the new tag");
    const Fields after = ExiftoolFields(file);
    for (const std::string& p : FieldDifferences(kind, before, after)) problems.push_back("exiftool " + p);
    if (!ExiftoolSeesTag(kind, after, kNewTag)) problems.push_back("exiftool finds the new tag in no tag field");
    for (const std::string& p : CheckerDifferences(verdictsBefore, Verdicts(kind, file))) problems.push_back(p);
    if (kind == kOoxml || kind == kOdf)
        for (const std::string& p : ZipEntryDifferences(kind, pristine, file)) problems.push_back(p);
    EXPECT_TRUE(problems.empty()) << name << " after writing Keywords=" << tags << ":" << Listed(problems);
}

INSTANTIATE_TEST_SUITE_P(Documents, TaggingADocument, ::testing::ValuesIn(kSet),
                         [](const ::testing::TestParamInfo<Document>& p) {
                             std::string n = p.param.file;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The table holds every document of the set and only those, each with its
// MANIFEST entry.
TEST(TaggingADocument, TheTableHoldsEveryDocumentOfTheSet) {
    std::set<std::string> inFolder;
    for (const std::string& path : platform::ListFiles(kDocuments, {"*"}, false)) {
        const std::string n = path.substr(path.find_last_of('/') + 1);
        if (n != "MANIFEST.json" && n != "README.md" && n != "make_documents.py") inFolder.insert(n);
    }
    std::set<std::string> inTable;
    for (const Document& d : kSet) inTable.insert(d.file);
    EXPECT_EQ(inTable, inFolder);
    const std::string manifest = ReadText(kDocuments + "/MANIFEST.json");
    for (const std::string& n : inFolder)
        EXPECT_NE(manifest.find("\"file\": \"" + n + "\""), std::string::npos) << n << " has no MANIFEST entry";
}
