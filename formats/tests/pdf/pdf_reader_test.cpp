/*
 * Builds small PDFs in memory, or loads fixtures, and checks what Read finds in them. The checks
 * cover the header position, Info strings and their encodings, the chain of cross-reference
 * sections, damage marks, hybrid files, trailer keys to carry over and where the XMP packet lies.
 * The builders return the whole file as a string and can fill a map with each object's byte
 * offset. The tests use those offsets to point startxref, a /Prev or a table row at chosen bytes.
 * A file that cannot be read as a PDF must raise FormatError, while damage past what the reader
 * needs still reads and is recorded in PdfDamage. The last test requires every read of cut or
 * altered input to end within two seconds.
 */
#include "formats/pdf/pdf_reader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "formats/format_error.h"
#include "formats/tests/pdf/pdf_test_util.h"

namespace {

using namespace pdf_test;
using formats::Info;

// The catalog and an empty page tree form the smallest root that the tests build on.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// Object 3 holds the given Info dictionary, and the trailer names it along with the catalog. head
// lets a test put bytes before "%PDF".
std::string WithInfo(const std::string& info, const std::string& head = "%PDF-1.4\n") {
    return ClassicPdf({{1, kCatalog}, {2, kPages}, {3, info}}, "/Root 1 0 R /Info 3 0 R", nullptr, head);
}

// The same file with `offset` after its last "startxref".
std::string WithStartXRef(const std::string& pdf, size_t offset) {
    // The +10 skips "startxref" (nine characters) and its line break, so at is where the offset
    // digits begin. The rest of that line is replaced and its line break is kept. For example,
    // "startxref\n512\n%%EOF" with offset 9 becomes "startxref\n9\n%%EOF".
    const size_t at = pdf.rfind("startxref") + 10;
    return pdf.substr(0, at) + std::to_string(offset) + pdf.substr(pdf.find('\n', at));
}

// stoul stops at the line break after the offset digits.
size_t StartXRefOf(const std::string& pdf) { return std::stoul(pdf.substr(pdf.rfind("startxref") + 10)); }

// Four bytes before "%PDF" are still accepted, while five make the input no PDF.
TEST(PdfReader, HeaderMayFollowFourBytesOfGarbage) {
    EXPECT_TRUE(Read(WithInfo("<< /Title (x) >>", "1234%PDF-1.4\n")).IsPdf);
    EXPECT_THROW(Read(WithInfo("<< /Title (x) >>", "12345%PDF-1.4\n")), formats::FormatError);
}

// A file that is no PDF, or that ends before what leads to its trailer, is a
// read failure rather than a document without texts; a PDF whose tail is
// damaged past what the reader needs still reads.
TEST(PdfReader, NoPdfOrOneCutBeforeItsTrailerIsAReadFailure) {
    // Each failure below is cut or altered from this one valid file.
    const std::string good = WithInfo("<< /Title (T) >>");
    const size_t startxref = good.rfind("startxref");
    const struct {
        const char* name;
        std::string pdf;
    } failures[] = {
        {"an empty file", ""},
        {"a PNG picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(100, '\0')},
        {"plain text", "just text, no PDF at all\n"},
        {"only the header", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"},
        {"cut before the cross-reference table", good.substr(0, good.find("xref\n0 "))},
        {"cut before the trailer", good.substr(0, good.find("trailer"))},
        {"cut before startxref", good.substr(0, startxref)},
        {"startxref without its offset", good.substr(0, startxref) + "startxref\n%%EOF\n"},
        {"startxref into the middle of an object", WithStartXRef(good, good.find("/Title"))},
        {"startxref past the end", WithStartXRef(good, good.size() + 100)},
        {"a trailer without a catalog",
         ClassicPdf({{1, kCatalog}, {2, kPages}, {3, "<< /Title (T) >>"}}, "/Info 3 0 R")},
    };
    // Each input must raise FormatError rather than give an empty record.
    for (const auto& c : failures) EXPECT_THROW(Read(c.pdf), formats::FormatError) << c.name;

    // These copies are damaged only after the trailer, so the title must still be read.
    const struct {
        const char* name;
        std::string pdf;
    } readable[] = {
        {"no %%EOF", good.substr(0, good.rfind("%%EOF"))},
        {"zero bytes after %%EOF", good + std::string(4096, '\0')},
        {"text after %%EOF", good + "garbage that another program left\n"},
    };
    for (const auto& c : readable) EXPECT_EQ(Read(c.pdf).Title, "T") << c.name;
}

TEST(PdfReader, OneClassicSection) {
    const Info i =
        Read(WithInfo("<< /Title (T) /Author (A) /Subject (S) /Keywords (k1;k2) /Creator (C) /Producer (P)"
                      " /CreationDate (D:20200101120000+01'00') /ModDate (D:20210101120000Z) >>"));
    EXPECT_EQ(i.FileType, formats::ftPdf);
    // XRefSize 4 counts the free object 0 and objects 1 to 3.
    EXPECT_EQ(i.XRefSize, 4);
    EXPECT_EQ(i.RootObj, 1);
    EXPECT_EQ(i.InfoObj, 3);
    EXPECT_EQ(i.MetadataObj, -1);
    EXPECT_FALSE(i.Encrypted);
    EXPECT_EQ(i.Title, "T");
    EXPECT_EQ(i.Author, "A");
    EXPECT_EQ(i.Subject, "S");
    EXPECT_EQ(i.Keywords, "k1;k2");
    EXPECT_EQ(i.Creator, "C");
    EXPECT_EQ(i.Producer, "P");
    EXPECT_EQ(i.CreationDate, "D:20200101120000+01'00'");
    EXPECT_EQ(i.ModDate, "D:20210101120000Z");
    // Every key of this Info dictionary is one the reader manages, so none is kept aside.
    EXPECT_EQ(i.InfoKeys, "");
    EXPECT_TRUE(i.XRefEntries.empty()) << "released after the read";
}

TEST(PdfReader, InfoStrings) {
    // Each case puts its dictionary into object 3, while object 4 holds a plain string for the
    // indirect case.
    struct Case {
        const char* name;
        std::string dict;
        // A pointer to member lets one loop check a different text field per case.
        std::string Info::*field;
        std::string expected;
    } cases[] = {
        {"escaped parenthesis", "<< /Title (a \\) b) >>", &Info::Title, "a ) b"},
        {"balanced parentheses stay in the value", "<< /Author (x (y) z) >>", &Info::Author, "x (y) z"},
        {"hexadecimal with byte-order mark", "<< /Keywords <FEFF004100420043> >>", &Info::Keywords, "ABC"},
        {"hexadecimal with blanks and lower case", "<< /Keywords <fe ff 00 61\n00 62> >>", &Info::Keywords, "ab"},
        {"UTF-16BE literal", std::string("<< /Title (\xFE\xFF\x00H\x00i) >>", 21), &Info::Title, "Hi"},
        {"surrogate pair", "<< /Title <FEFFD83DDE00> >>", &Info::Title, "\xF0\x9F\x98\x80"},
        {"PDFDocEncoding", "<< /Title (\xE4 \x84) >>", &Info::Title, "\xC3\xA4 \xE2\x80\x94"},
        {"octal escapes", "<< /Title (\\344\\050) >>", &Info::Title, "\xC3\xA4("},
        {"a key inside a string is not a key", "<< /Subject (see /Title 2) /Title (real) >>", &Info::Title, "real"},
        {"a longer key is another key", "<< /TitleX (no) /Title (yes) >>", &Info::Title, "yes"},
        {"indirect string", "<< /Title 4 0 R >>", &Info::Title, "from object 4"},
        {"a value that is no string", "<< /Title /Name >>", &Info::Title, ""},
    };
    for (const Case& c : cases) {
        const std::string pdf =
            ClassicPdf({{1, kCatalog}, {2, kPages}, {3, c.dict}, {4, "(from object 4)"}}, "/Root 1 0 R /Info 3 0 R");
        // .* reads the field that the case names.
        EXPECT_EQ(Read(pdf).*(c.field), c.expected) << c.name;
    }
}

// Keys the reader does not manage are kept as their raw source text, one per line ending in CRLF,
// with escapes left as written.
TEST(PdfReader, UnmanagedInfoKeysAreKept) {
    const Info i = Read(WithInfo("<< /Title (T) /Trapped /False /Custom (v \\) w) >>"));
    EXPECT_EQ(i.InfoKeys, "/Trapped /False\r\n/Custom (v \\) w)\r\n");
}

// With the third argument of Read false, only Keywords among the texts is filled, while object
// numbers are still found.
TEST(PdfReader, ReadAllFalseGivesOnlyKeywords) {
    const Info i = Read(WithInfo("<< /Title (T) /Keywords (a;b) >>"), true, false);
    EXPECT_EQ(i.Keywords, "a;b");
    EXPECT_EQ(i.Title, "");
    EXPECT_EQ(i.RootObj, 1);
}

TEST(PdfReader, WholeChainOfSectionsNewestWins) {
    const std::string base = WithInfo("<< /Title (old) /Author (kept author) >>");
    // The offset of the base's own section becomes the /Prev of each appended update.
    const size_t baseXref = std::stoul(base.substr(base.rfind("startxref") + 10));
    const std::string prev = "/Prev " + std::to_string(baseXref);

    struct Case {
        const char* name;
        std::string pdf;
        std::string title, author;
        int32_t infoObj, size;
        bool damaged = false;  // no update may be appended
    } cases[] = {
        {"a new version of the Info object",
         AppendUpdate(base, {{3, "<< /Title (new) >>"}}, "/Size 4 /Root 1 0 R /Info 3 0 R " + prev), "new", "", 3, 4},
        {"an update that names Info only in the older trailer",
         AppendUpdate(base, {{5, "<< /X 1 >>"}}, "/Size 6 /Root 1 0 R " + prev), "old", "kept author", 3, 6},
        {"an update that moves Info to a new object",
         AppendUpdate(base, {{4, "<< /Title (moved) >>"}}, "/Size 5 /Root 1 0 R /Info 4 0 R " + prev), "moved", "", 4,
         5},
        {"a /Prev that loops back to the newest section",
         [&] {
             // A ten-zero placeholder is written because the new section's offset is not known
             // yet. It is then overwritten with that offset padded to ten digits, which keeps the
             // length of the file and so the offset itself unchanged. For example, 612 becomes
             // 0000000612.
             std::string p =
                 AppendUpdate(base, {{3, "<< /Title (loop) >>"}}, "/Size 4 /Root 1 0 R /Info 3 0 R /Prev 0000000000");
             const size_t x = std::stoul(p.substr(p.rfind("startxref") + 10));
             const std::string self = std::to_string(x);
             p.replace(p.find("/Prev 0000000000") + 6, 10, std::string(10 - self.size(), '0') + self);
             return p;
         }(),
         "loop", "", 3, 4},
        {"a /Prev outside the file",
         AppendUpdate(base, {{3, "<< /Title (new) >>"}}, "/Size 4 /Root 1 0 R /Info 3 0 R /Prev 99999999"), "new", "",
         3, 4, true},
    };
    for (const Case& c : cases) {
        const Info i = Read(c.pdf);
        EXPECT_EQ(i.Title, c.title) << c.name;
        EXPECT_EQ(i.Author, c.author) << c.name;
        EXPECT_EQ(i.InfoObj, c.infoObj) << c.name;
        EXPECT_EQ(i.XRefSize, c.size) << c.name;
        EXPECT_EQ(i.RootObj, 1) << c.name;
        // PdfDamage is printed with the case so that a wrong mark shows its text.
        EXPECT_EQ(!i.PdfDamage.empty(), c.damaged) << c.name << ": " << i.PdfDamage;
    }
}

// A file is marked as damaged for an update where a section that startxref or
// a /Prev leads to is missing or cannot be read, or the Info dictionary the
// sections list cannot be read; the read still gives what it found.
TEST(PdfReader, ABrokenChainOrAnUnreadableInfoDictionaryMarksTheFileDamaged) {
    // The base holds a cross-reference stream whose data does not inflate.
    const std::string badStream =
        "<< /Type /XRef /W [1 2 1] /Size 4 /Root 1 0 R /Filter /FlateDecode /Length 4 "
        ">>\nstream\nabcd\nendstream";
    // ClassicPdf fills at with the byte offset of each object.
    std::map<int, size_t> at;
    // Object 9 is the undecodable stream, listed by the table but named by no trailer. It is
    // reached only as the target of a /Prev.
    const std::string base = ClassicPdf({{1, kCatalog}, {2, kPages}, {3, "<< /Title (old) >>"}, {9, badStream}},
                                        "/Root 1 0 R /Info 3 0 R", &at);
    // Each update adds Info object 4 in a new section whose /Prev is the given offset.
    const auto update = [&](size_t prev) {
        return AppendUpdate(base, {{4, "<< /Title (new) >>"}},
                            "/Size 10 /Root 1 0 R /Info 4 0 R /Prev " + std::to_string(prev));
    };
    // The table lists object 3 where object 2 stands.
    std::string misplaced = base;
    // Digits10 gives the ten-digit form of a table row, so object 3's row now points at object 2.
    misplaced.replace(misplaced.find(Digits10(at[3])), 10, Digits10(at[2]));
    const struct {
        const char* name;
        std::string pdf;
        std::string title;
        bool damaged;
    } cases[] = {
        {"a whole chain", update(StartXRefOf(base)), "new", false},
        {"a /Prev into the middle of an object", update(base.find("/Title")), "new", true},
        {"a /Prev to the header", update(0), "new", true},
        {"a /Prev to a cross-reference stream that does not decode", update(at[9]), "new", true},
        {"the Info object listed where another object stands", misplaced, "", true},
        {"an Info dictionary that is never closed", WithInfo("<< /Title (T) /Author (A)"), "", true},
        {"an Info object that no section lists", ClassicPdf({{1, kCatalog}, {2, kPages}}, "/Root 1 0 R /Info 7 0 R"),
         "", false},
    };
    for (const auto& c : cases) {
        const Info i = Read(c.pdf);
        EXPECT_EQ(i.Title, c.title) << c.name;
        EXPECT_EQ(i.RootObj, 1) << c.name;
        EXPECT_EQ(!i.PdfDamage.empty(), c.damaged) << c.name << ": " << i.PdfDamage;
    }
}

// Word writes the Info dictionary into an object stream with its texts as
// UTF-16BE in literal strings, raw bytes and zero bytes among them.
TEST(PdfReader, InfoInAnObjectStreamWithZeroBytesInItsStrings) {
    // The fixture file is read as it stands, without a builder.
    const Info i = Read(Fixture("objstm-utf16-info.pdf"), false);
    EXPECT_EQ(i.Title,
              "Entwurf (2) \xE2\x80\x93 \xC3\x9C"
              "bersicht");
    EXPECT_EQ(i.Author, "Tim van der Meij");
    EXPECT_EQ(i.Creator, "Microsoft\xC2\xAE Word 2013");
    EXPECT_EQ(i.Producer, "Microsoft\xC2\xAE Word 2013");
    EXPECT_EQ(i.Keywords, "alpha;beta");
    EXPECT_EQ(i.CreationDate, "D:20151229150448+01'00'");
    EXPECT_EQ(i.ModDate, "D:20151229150519+01'00'");
    // The length 22 is given because the literal holds zero bytes, which would end a plain C
    // string early. The value stays the raw literal: the byte-order mark, then UTF-16BE bytes.
    EXPECT_EQ(i.InfoKeys, "/Company (\xFE\xFF" + std::string("\0A\0c\0m\0e\0 \0\xC9\0q\0u\0i\0p\0e", 22) + ")\r\n")
        << "kept for the update byte for byte";
    EXPECT_EQ(i.PdfDamage, "");
}

// An encryption dictionary that cannot be read keeps the document shut, as a
// password would: the read gives no texts and raises nothing.
TEST(PdfReader, AnEncryptionDictionaryThatCannotBeReadKeepsTheDocumentShut) {
    std::string pdf = Fixture("encrypted-rc4.pdf");
    // Writing 'Z' right after "/U <" spoils the hexadecimal /U entry, so the encryption dictionary
    // cannot be read.
    const size_t u = pdf.find("/U <");
    ASSERT_NE(u, std::string::npos);
    pdf[u + 4] = 'Z';  // no hexadecimal digit
    const Info i = Read(pdf);
    EXPECT_TRUE(i.Encrypted);
    // No key was derived, so nothing can be decrypted, and the read still raises nothing.
    EXPECT_FALSE(i.Crypt.Derived);
    EXPECT_EQ(i.Title, "");
    EXPECT_EQ(i.Author, "");
}

TEST(PdfReader, NewestSectionWithOnlyTheFreeHeadIsWalkedPast) {
    const std::string base = WithInfo("<< /Title (old) >>");
    const size_t baseXref = std::stoul(base.substr(base.rfind("startxref") + 10));
    std::string pdf = base;
    const size_t xref = pdf.size();
    // The appended section lists only the free head of object 0, so object 3 must come from the
    // base that /Prev leads to.
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R /Prev " +
           std::to_string(baseXref) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    EXPECT_EQ(Read(pdf).Title, "old");
}

TEST(PdfReader, HybridFileReadsTheObjectsOfItsStream) {
    // The table lists the Info object as free; the stream named by /XRefStm has it.
    std::map<int, size_t> at;
    std::string pdf =
        ClassicPdf({{1, kCatalog}, {2, kPages}, {3, "<< /Title (from the stream) >>"}}, "/Root 1 0 R", &at);
    // Keeps only the objects and drops the classic table and trailer, which are rebuilt below.
    pdf = pdf.substr(0, pdf.find("xref\n"));
    std::string rows;
    // One row for /W [1 2 1]: type 1 (in use), a two-byte big-endian offset of object 3, then
    // generation 0. For example, offset 300 gives the bytes 1, 0x01, 0x2C, 0.
    for (int v : {1, 0, 0, 0}) rows.push_back(char(v));
    rows[1] = char(at[3] >> 8);
    rows[2] = char(at[3] & 0xFF);
    const size_t stm = pdf.size();
    // /Index [3 1] makes the single row describe object 3.
    pdf += "9 0 obj\n<< /Type /XRef /W [1 2 1] /Index [3 1] /Size 10 /Length 4 >>\nstream\n" + rows +
           "\nendstream\nendobj\n";
    const size_t xref = pdf.size();
    // The table marks object 3 as free with generation 1, so only the stream named by /XRefStm can
    // give the Info object.
    pdf += "xref\n0 4\n0000000000 65535 f \n" + Digits10(at[1]) + " 00000 n \n" + Digits10(at[2]) +
           " 00000 n \n0000000000 00001 f \ntrailer\n<< /Size 10 /Root 1 0 R /Info 3 0 R /XRefStm " +
           std::to_string(stm) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const Info i = Read(pdf);
    EXPECT_EQ(i.Title, "from the stream");
    // XRefSize is taken from the trailer's /Size 10, not from the four rows of the table.
    EXPECT_EQ(i.XRefSize, 10);
    EXPECT_EQ(i.TrailerKeys, "") << "/XRefStm belongs to this file's own table";
}

TEST(PdfReader, TrailerKeysToCarryOver) {
    const std::string pdf = ClassicPdf({{1, kCatalog}, {2, kPages}, {3, "<< /Title (T) >>"}},
                                       "/Root 1 0 R /Info 3 0 R /ID [<01><02>] /Custom (x) /XRefStm 0");
    const Info i = Read(pdf);
    // /Root, /Info and /XRefStm are not carried over, and /ID goes to FileID instead of
    // TrailerKeys.
    EXPECT_EQ(i.TrailerKeys, "/Custom (x)\r\n");
    EXPECT_EQ(i.FileID, "<01><02>");
}

TEST(PdfReader, DocumentWithoutInfoDictionary) {
    const Info i = Read(ClassicPdf({{1, kCatalog}, {2, kPages}}, "/Root 1 0 R"));
    EXPECT_EQ(i.InfoObj, -1);
    EXPECT_EQ(i.RootObj, 1);
    // XRefSize 3 counts object 0 and objects 1 and 2.
    EXPECT_EQ(i.XRefSize, 3);
    EXPECT_GT(i.StartXRef, 0);
    EXPECT_EQ(i.Title, "");
}

// Each case makes object 4 the metadata stream in another shape. It checks whether the packet is
// found and whether its bytes can be rewritten where they stand.
TEST(PdfReader, XmpPacketLocation) {
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">X"
        "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>      <?xpacket end=\"w\"?>";
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>";
    // len is the packet's exact byte count, used as its /Length.
    const std::string len = std::to_string(packet.size());
    struct Case {
        const char* name;
        std::string meta;
        std::map<int, std::string> more;
        bool has, inPlace;
        std::string dataBefore;  // the bytes just before the packet
    } cases[] = {
        {"direct length",
         "<< /Type /Metadata /Length " + len + " >>\nstream\n" + packet + "\nendstream",
         {},
         true,
         true,
         "stream\n"},
        {"indirect length",
         "<< /Type /Metadata /Length 5 0 R >>\nstream\r\n" + packet + "\r\nendstream",
         {{5, len}},
         true,
         true,
         "stream\r\n"},
        {"data that begins with a line break",
         "<< /Length " + std::to_string(packet.size() + 1) + " >>\nstream\n\n" + packet + "\nendstream",
         {},
         true,
         true,
         "stream\n"},
        {"compressed", Stream("/Type /Metadata /Filter /FlateDecode", Compress(packet)), {}, true, false, ""},
        {"wrong length", "<< /Length 10 >>\nstream\n" + packet + "\nendstream", {}, false, false, ""},
        {"no length", "<< /Type /Metadata >>\nstream\n" + packet + "\nendstream", {}, true, false, ""},
        {"not a packet", Stream("", "plain text"), {}, false, false, ""},
    };
    for (const Case& c : cases) {
        std::map<int, std::string> objects = {{1, catalog}, {2, kPages}, {3, "<< /Title (Info) >>"}, {4, c.meta}};
        objects.insert(c.more.begin(), c.more.end());
        const std::string pdf = ClassicPdf(objects, "/Root 1 0 R /Info 3 0 R");
        const Info i = Read(pdf);
        EXPECT_EQ(i.MetadataObj, 4) << c.name;
        EXPECT_EQ(i.HasXmpPacket, c.has) << c.name;
        EXPECT_EQ(i.XmpInPlace, c.inPlace) << c.name;
        // XmpOffset and XmpLength must span exactly the stream data.
        if (c.inPlace) {
            // The data starts after the line end that follows "stream" and
            // "endstream" follows its /Length bytes.
            EXPECT_EQ(pdf.substr(size_t(i.XmpOffset) - c.dataBefore.size(), c.dataBefore.size()), c.dataBefore)
                << c.name;
            const std::string after = pdf.substr(size_t(i.XmpOffset) + size_t(i.XmpLength), 11);
            EXPECT_TRUE(after == "\nendstream\n" || after == "\r\nendstream") << c.name << ": " << after;
        }
        if (c.has) {
            EXPECT_NE(i.XmpPacket.find("<x:xmpmeta"), std::string::npos) << c.name;
        }
        EXPECT_EQ(i.Title, "Info") << c.name << ": a classic table gives the Info dictionary the last word";
    }
}

// With a classic table the Info dictionary has the last word where it holds
// a text; what only the packet holds (here the tags and the author) is read
// from the packet, so that a write does not lose it.
TEST(PdfReader, AClassicFileShowsWhatOnlyItsXmpPacketHolds) {
    const std::string packet =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li "
        "xml:lang=\"x-default\">XMP title</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>John "
        "Doe</rdf:li></rdf:Seq></dc:creator><dc:subject><rdf:Bag><rdf:li>alpha</rdf:li><rdf:li>beta</rdf:li>"
        "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const std::string pdf = ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>"},
                                        {2, kPages},
                                        {3, "<< /Title (Info title) /Author () >>"},
                                        {4, Stream("/Type /Metadata /Subtype /XML", packet)}},
                                       "/Root 1 0 R /Info 3 0 R");
    // The Info title wins. The empty /Author gives way to the packet's creator, and the packet's
    // subject bag is joined with ';' into Keywords.
    const Info i = Read(pdf);
    EXPECT_EQ(i.Title, "Info title");
    EXPECT_EQ(i.Author, "John Doe");
    EXPECT_EQ(i.Keywords, "alpha;beta");
}

// The catalog names object 9, which the table does not list, while object 2 holds the packet. The
// packet is therefore found only by scanning the bytes.
TEST(PdfReader, XmpFoundOnlyByScanningIsNotRewrittenInPlace) {
    const std::string packet =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta><?xpacket end=\"w\"?>";
    // The catalog points to an object the table does not list.
    const std::string pdf =
        ClassicPdf({{1, "<< /Type /Catalog /Metadata 9 0 R >>"}, {2, Stream("", packet)}}, "/Root 1 0 R");
    const Info i = Read(pdf);
    EXPECT_TRUE(i.HasXmpPacket);
    EXPECT_FALSE(i.XmpInPlace);
}

// size_t(1) << 31 is 2,147,483,648 bytes, exactly 2 GiB, so the limit refuses that size itself.
// The span is backed by a single byte.
TEST(PdfReader, RefusesFilesOf2GiB) {
    static const uint8_t byte = 0;
    Info info;
    // The size is checked before any byte is read.
    EXPECT_THROW(formats::ParsePdfInfo(info, {&byte, size_t(1) << 31}, formats::ReadOptions{}), formats::FormatError);
}

// The inputs are hand-made files with huge counts, lengths or a /Prev to themselves, prefixes of a
// good file cut every seven bytes, and copies with one byte XORed with 0x55 every five bytes.
// FormatError is the only exception let through.
TEST(PdfReader, DamagedInputEndsQuickly) {
    const std::string good = WithInfo("<< /Title (T) /Author <FEFF0041> >>");
    std::vector<std::string> inputs = {
        "",
        "%PDF",
        "%PDF-1.4\nstartxref\n",
        "%PDF-1.4\nstartxref\n999999\n%%EOF",
        "%PDF-1.4\nxref\n0 999999999\ntrailer\n<< /Root 1 0 R >>\nstartxref\n9\n%%EOF",
        "%PDF-1.4\n1 0 obj << /Type /XRef /W [1 2 1] /Index [0 2000000000] /Length 4 "
        ">>\nstream\n\x01\x00\x09\x00\nendstream\nstartxref\n9\n%%EOF",
        "%PDF-1.4\n1 0 obj << /W [1 4 4] /Length 99999999999 >>\nstream\nxx\nendstream\nstartxref\n9\n%%EOF",
        "%PDF-1.4\n1 0 obj << /Prev 9 /W [1 2 1] /Length 0 >>\nstream\n\nendstream\nstartxref\n9\n%%EOF",
        "%PDF-1.4\n1 0 obj << /Prev 9 /Filter /FlateDecode /Length 4 >>\nstream\nabcd\nendstream\nstartxref\n9\n%%EOF",
    };
    for (size_t cut = 0; cut < good.size(); cut += 7) inputs.push_back(good.substr(0, cut));
    for (size_t at = 0; at < good.size(); at += 5) {
        std::string s = good;
        s[at] = char(s[at] ^ 0x55);
        inputs.push_back(s);
    }
    for (const std::string& in : inputs) {
        const auto t0 = std::chrono::steady_clock::now();
        try {
            Read(in);
        } catch (const formats::FormatError&) {
            // a clear failure is fine
        }
        // The first 60 bytes of the input name the case that took too long.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << in.substr(0, 60);
    }
}

}  // namespace
