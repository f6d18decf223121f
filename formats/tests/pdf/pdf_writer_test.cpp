/*
 * Tests the PDF metadata writer. BuildPdfUpdate turns a file's bytes and an edited Info record
 * into a PdfUpdate: text to append (a new Info object, cross-reference section and trailer) and,
 * when the XMP packet can be rewritten where it lies, a same-length Patch at PatchOffset.
 * WritePdfInfo applies such an update to a file on disk. Most tests build a small PDF with the
 * pdf_test_util helpers, Read it, edit the record, build the update and read the result back, so
 * writer and reader are checked against each other. Further tests cover date conversion, encrypted
 * fixtures, refused inputs, and file failures that must leave the file untouched.
 */
#include "formats/pdf/pdf_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

#include "formats/pdf/pdf_crypt.h"
#include "formats/pdf/pdf_date.h"
#include "formats/pdf/xmp_packet.h"
#include "formats/tests/pdf/pdf_test_util.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "testing/temp_dir.h"

namespace {

using namespace formats;
using platform::FileFailure;
using platform::FileOutcome;
using namespace pdf_test;

// ChangeModifyDate makes the writer stamp /ModDate from the time passed to BuildPdfUpdate;
// byte-exact tests pass false so the output depends only on the record.
WriteOptions Options(bool stamp) {
    WriteOptions options;
    options.ChangeModifyDate = stamp;
    return options;
}

// Wraps the string's bytes as pointer and size; tests that only need a file length pass a string
// of spaces, so offsets in the update start from that length.
PdfBytes B(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A record that passes every check of the writer: catalog 1 0, Info object 7 0, /Size 8 and the
// previous cross-reference section at 900. FileID is written into the trailer's /ID as it stands.
Info Example() {
    Info i;
    i.InfoObj = 7;
    i.InfoGen = 0;
    i.RootObj = 1;
    i.RootGen = 0;
    i.XRefSize = 8;
    i.StartXRef = 900;
    i.FileID = "<0123><4567>";
    return i;
}

// The last field is the offset in minutes: 330 renders as +05'30' in the PDF form and +05:30 in
// the XMP form.
const platform::DateTime kNow{2024, 1, 2, 3, 4, 5, 330};

// Worked offsets: the file is 1000 bytes and the update opens with CRLF, so "7 0 obj" starts at
// 1002, the offset in the xref entry. The object takes 2+9+14+4+8 = 37 bytes, so the xref section
// starts at 1000+37 = 1037. /Size stays 8 because object 7 lies below it, and PatchOffset -1 means
// nothing is patched.
TEST(PdfWriter, TheExampleUpdateByteForByte) {
    Info i = Example();
    i.Title = "x";
    const PdfUpdate u = BuildPdfUpdate(B(std::string(1000, ' ')), i, Options(false), kNow);
    ASSERT_TRUE(u.Ok);
    EXPECT_EQ(u.PatchOffset, -1);
    EXPECT_EQ(u.Appended,
              "\r\n7 0 obj\r\n<</Title (x)\r\n>>\r\nendobj\r\nxref\r\n7 1\r\n0000001002 00000 n\r\ntrailer\r\n<<\r\n"
              "/Root 1 0 R/Info 7 0 R/ID [<0123><4567>] /Size 8\r\n/Prev 900\r\n>>\r\nstartxref\r\n1037\r\n%%EOF");
}

// Each case edits a fresh Example record and lists substrings the appended text must contain; the
// file is spaces of the given length.
TEST(PdfWriter, UpdateEdgeCases) {
    struct Case {
        const char* name;
        void (*change)(Info&);
        size_t fileSize;
        std::vector<std::string> contains;
    } cases[] = {
        {"no Info dictionary yet: the next object number",
         [](Info& i) {
             // Without an Info object the writer takes XRefSize (12) as the new object number and
             // raises /Size to 13, one past it.
             i.InfoObj = -1;
             i.XRefSize = 12;
             i.Title = "t";
         },
         1000,
         {"\r\n12 0 obj\r\n", "/Info 12 0 R", "/Size 13\r\n", "xref\r\n12 1\r\n"}},
        {"an existing Info object keeps number, generation and size",
         [](Info& i) {
             // An existing object keeps its generation in the object header, the /Info reference
             // and the xref entry, and /Size stays 8.
             i.InfoObj = 5;
             i.InfoGen = 2;
             i.Title = "t";
         },
         1000,
         {"\r\n5 2 obj\r\n", "/Info 5 2 R", "/Size 8\r\n", "0000001002 00002 n\r\n"}},
        {"parentheses and backslashes are escaped",
         [](Info& i) { i.Title = "a(b)\\c"; },
         1000,
         {"/Title (a\\(b\\)\\\\c)\r\n"}},
        {"ISO-8859-1 letters are single bytes", [](Info& i) { i.Title = "B\xC3\xABr"; }, 1000, {"/Title (B\xEBr)\r\n"}},
        {"other texts are UTF-16BE with byte-order mark",
         [](Info& i) { i.Author = "\xE6\x97\xA5"; },
         1000,
         {std::string("/Author (\xFE\xFF\x65\xE5)\r\n", 15)}},
        {"dates in the D: form, also when they came from XMP",
         [](Info& i) {
             // ISO dates convert to the D: form: +05:30 becomes +05'30' and Z stays Z.
             i.CreationDate = "2020-05-06T07:08:09+05:30";
             i.ModDate = "2021-01-01T00:00:00Z";
         },
         1000,
         {"/CreationDate (D:20200506070809+05'30')\r\n", "/ModDate (D:20210101000000Z)\r\n"}},
        {"six-digit offsets still have ten digits",
         [](Info& i) { i.Title = "t"; },
         123456,
         {"0000123458 00000 n\r\n", "startxref\r\n123493\r\n"}},
        {"trailer entries are carried over",
         [](Info& i) {
             i.Title = "t";
             // Trailer keys are copied verbatim after /Prev, so an /Encrypt reference survives the
             // update.
             i.TrailerKeys = "/Encrypt 9 0 R\r\n/Custom (x)\r\n";
         },
         1000,
         {"/Prev 900\r\n/Encrypt 9 0 R\r\n/Custom (x)\r\n>>\r\nstartxref"}},
        {"unmanaged Info keys are carried over",
         [](Info& i) {
             i.Title = "t";
             // Info keys the record does not manage are written verbatim after the managed ones.
             i.InfoKeys = "/Trapped /False\r\n";
         },
         1000,
         {"/Title (t)\r\n/Trapped /False\r\n>>\r\nendobj"}},
        {"keys in their order",
         [](Info& i) {
             // Set as Producer, Title, Keywords but written as Title, Keywords, Producer: the
             // writer's fixed order, not the order of assignment.
             i.Producer = "p";
             i.Title = "t";
             i.Keywords = "k";
         },
         1000,
         {"<</Title (t)\r\n/Keywords (k)\r\n/Producer (p)\r\n>>"}},
    };
    for (const Case& c : cases) {
        Info i = Example();
        c.change(i);
        // Offsets follow the file size: for 123456 bytes the object starts at 123458, and the xref
        // at 123456+37 = 123493, as in the first test.
        const PdfUpdate u = BuildPdfUpdate(B(std::string(c.fileSize, ' ')), i, Options(false), kNow);
        ASSERT_TRUE(u.Ok) << c.name;
        for (const std::string& part : c.contains)
            EXPECT_NE(u.Appended.find(part), std::string::npos) << c.name << ": " << part;
    }
}

// Offset 0 is written with a minus sign (-00'00', -00:00), not as Z; a negative offset of 210
// minutes gives -03'30'.
TEST(PdfWriter, DateStamps) {
    struct Case {
        int offsetMinutes;
        std::string pdf, xmp;
    } cases[] = {
        {0, "D:20240102030405-00'00'", "2024-01-02T03:04:05-00:00"},
        {330, "D:20240102030405+05'30'", "2024-01-02T03:04:05+05:30"},
        {-210, "D:20240102030405-03'30'", "2024-01-02T03:04:05-03:30"},
    };
    for (const Case& c : cases) {
        const platform::DateTime t{2024, 1, 2, 3, 4, 5, c.offsetMinutes};
        EXPECT_EQ(PdfDateStamp(t), c.pdf);
        EXPECT_EQ(XmpDateStamp(t), c.xmp);
        Info i = Example();
        // With the stamp on, /ModDate comes from t even though the record holds none.
        const PdfUpdate u = BuildPdfUpdate(B(std::string(1000, ' ')), i, Options(true), t);
        EXPECT_NE(u.Appended.find("/ModDate (" + c.pdf + ")"), std::string::npos);
    }
    // A date alone converts to D:YYYYMMDD, and ToXmpDate returns text it cannot parse unchanged.
    EXPECT_EQ(ToPdfDate("2020-05-06"), "D:20200506");
    EXPECT_EQ(ToXmpDate("D:20200506070809Z"), "2020-05-06T07:08:09Z");
    EXPECT_EQ(ToXmpDate("not a date"), "not a date");
}

// Each case breaks one condition of an otherwise valid Example record; each must give Ok false.
TEST(PdfWriter, RefusesWhatCannotBeUpdated) {
    struct Case {
        const char* name;
        void (*change)(Info&);
    } cases[] = {
        {"not a PDF", [](Info& i) { i.IsPdf = false; }},
        {"no catalog", [](Info& i) { i.RootObj = -1; }},
        {"no startxref", [](Info& i) { i.StartXRef = -1; }},
        {"no size", [](Info& i) { i.XRefSize = 0; }},
        {"changed since it was read", [](Info& i) { i.PdfFileSize = 999; }},
        {"encrypted without a key", [](Info& i) { i.Encrypted = true; }},
        {"a broken cross-reference chain", [](Info& i) { i.PdfDamage = "a /Prev points outside the file"; }},
        {"no object number left",
         [](Info& i) {
             // With no Info object the new object would be number INT32_MAX and /Size would have
             // to go one past it, so the update is refused.
             i.XRefSize = INT32_MAX;
             i.InfoObj = -1;
         }},
    };
    for (const Case& c : cases) {
        Info i = Example();
        c.change(i);
        EXPECT_FALSE(BuildPdfUpdate(B(std::string(1000, ' ')), i, Options(false), kNow).Ok) << c.name;
    }
}

// ---- XMP ----

std::string Packet(size_t padding, const std::string& extra = "") {
    // A packet with pdfaid:part, a DocumentID and pdf:Keywords; `extra` goes inside
    // rdf:Description, and `padding` spaces before the end marker are the room an in-place rewrite
    // can grow into.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
           "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
           "pdfaid:part=\"2\"><xmpMM:DocumentID>uuid:1</xmpMM:DocumentID><pdf:Keywords>old</pdf:Keywords>" +
           extra + "</rdf:Description></rdf:RDF></x:xmpmeta>" + std::string(padding, ' ') + "<?xpacket end=\"w\"?>";
}

// Object 1 is a catalog naming metadata stream 4, object 3 the Info dictionary; with objects 1 to
// 4 the next free number is 5, which the new-stream tests expect.
std::string PdfWithPacket(const std::string& packet, const std::string& infoDictionary = "<< /Title (old) >>") {
    return ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R /Lang (de) >>"},
                       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                       {3, infoDictionary},
                       {4, Stream("/Type /Metadata /Subtype /XML", packet)}},
                      "/Root 1 0 R /Info 3 0 R");
}

// The file with the update applied.
std::string Updated(const std::string& pdf, const PdfUpdate& u) {
    std::string out = pdf;
    // The patch replaces exactly as many bytes as it holds, so the offsets in the appended text,
    // counted from the original length, stay right.
    if (u.PatchOffset >= 0) out.replace(size_t(u.PatchOffset), u.Patch.size(), u.Patch);
    return out + u.Appended;
}

// What the packet the catalog names holds.
XmpValues XmpOf(const std::string& pdf) { return ParseXmpPacket(Read(pdf).XmpPacket, ';', true); }

// With 4000 bytes of padding the packet is rewritten where it lies, and the catalog keeps naming
// the same stream.
TEST(PdfWriter, XmpRewrittenInPlace) {
    const std::string packet = Packet(4000);
    const std::string pdf = PdfWithPacket(packet);
    Info i = Read(pdf);
    ASSERT_TRUE(i.XmpInPlace);
    // The entry list comes out as A, b, with blank in that order, while pdf:Keywords keeps the
    // text as typed.
    i.Keywords = "b;A;a;with blank";
    // XML special characters must come out as entities in dc:title.
    i.Title = "Tom & <Jerry>";
    // An emptied author removes dc:creator from the packet altogether.
    i.Author = "";
    const PdfUpdate u = BuildPdfUpdate(B(pdf), i, Options(false), kNow);
    ASSERT_TRUE(u.Ok);
    ASSERT_EQ(u.PatchOffset, i.XmpOffset);
    // The end marker is the last 19 bytes; the padding absorbs the growth so the stream length and
    // all later offsets stay as they were.
    EXPECT_EQ(u.Patch.size(), packet.size()) << "the packet keeps its length";
    EXPECT_EQ(u.Patch.substr(u.Patch.size() - 19), "<?xpacket end=\"w\"?>");
    for (const char* part :
         {"<rdf:li>A</rdf:li><rdf:li>b</rdf:li><rdf:li>with blank</rdf:li>", "pdfaid:part=\"2\"",
          "<xmpMM:DocumentID>uuid:1</xmpMM:DocumentID>", "<pdf:Keywords>b;A;a;with blank</pdf:Keywords>",
          "<rdf:li xml:lang=\"x-default\">Tom &amp; &lt;Jerry&gt;</rdf:li>"})
        EXPECT_NE(u.Patch.find(part), std::string::npos) << part;
    EXPECT_EQ(u.Patch.find("dc:creator"), std::string::npos);
    // Reading the patched file gives the new values back.
    std::string patched = pdf + u.Appended;
    patched.replace(size_t(u.PatchOffset), u.Patch.size(), u.Patch);
    const Info back = Read(patched);
    EXPECT_EQ(back.Title, "Tom & <Jerry>");
    EXPECT_EQ(back.Keywords, "b;A;a;with blank");
    EXPECT_TRUE(back.XmpInPlace);
}

// Each case keeps the old packet's stream untouched, so the writer appends a new metadata stream
// and a new version of the catalog instead of patching.
TEST(PdfWriter, XmpThatCannotBeRewrittenInPlaceGoesIntoANewStream) {
    struct Case {
        const char* name;
        std::string pdf;
    } cases[] = {
        {"it does not fit", PdfWithPacket(Packet(0))},
        {"it is compressed", ClassicPdf({{1, "<< /Type /Catalog /Metadata 4 0 R /Lang (de) >>"},
                                         {3, "<< /Title (old) >>"},
                                         {4, Stream("/Type /Metadata /Filter /FlateDecode", Compress(Packet(4000)))}},
                                        "/Root 1 0 R /Info 3 0 R")},
        {"the document is signed", PdfWithPacket(Packet(4000, "<pdf:Note>/ByteRange [0 1 2 3]</pdf:Note>"))},
    };
    for (const Case& c : cases) {
        Info i = Read(c.pdf);
        ASSERT_TRUE(i.HasXmpPacket) << c.name;
        // Long enough to overflow Packet(0), which has no padding.
        i.Keywords = "t1;t2 with a long text that makes the packet grow beyond its padding";
        const PdfUpdate u = BuildPdfUpdate(B(c.pdf), i, Options(false), kNow);
        ASSERT_TRUE(u.Ok) << c.name;
        EXPECT_EQ(u.PatchOffset, -1) << c.name;
        // The new stream is object 5 and the catalog, rewritten as object 1, points to it while
        // keeping its other keys such as /Lang; /Size grows to 6.
        for (const char* part : {"5 0 obj\r\n<</Type /Metadata /Subtype /XML /Length ", "1 0 obj\r\n<< /Type /Catalog",
                                 "/Metadata 5 0 R", "/Lang (de)", "/Size 6\r\n", "pdfaid:part=\"2\""}) {
            if (std::string(part) == "pdfaid:part=\"2\"" && std::string(c.name) == "it is compressed") continue;
            EXPECT_NE(u.Appended.find(part), std::string::npos) << c.name << ": " << part;
        }
        const Info back = Read(c.pdf + u.Appended);
        EXPECT_EQ(back.MetadataObj, 5) << c.name;
        EXPECT_EQ(back.Keywords, i.Keywords) << c.name;
        // The appended packet carries padding of its own, so a later write can patch it in place.
        EXPECT_TRUE(back.XmpInPlace) << c.name << ": the new packet has room for the next write";
    }
}

// An empty optional lets the writer search the bytes for a signature; a value replaces that
// search, so true forces a new stream even in the plain file.
TEST(PdfWriter, ASignatureTheCallerFoundDecidesAsTheSearchWould) {
    // The packet fits in place unless the document holds a signature: what the
    // caller says it found counts instead of a search of the bytes.
    const std::string plain = PdfWithPacket(Packet(4000));
    const std::string holding = PdfWithPacket(Packet(4000, "<pdf:Note>/ByteRange [0 1 2 3]</pdf:Note>"));
    struct Case {
        const std::string* pdf;
        std::optional<bool> found;
        bool inPlace;
    } cases[] = {
        {&plain, std::nullopt, true},    {&plain, false, true},   {&plain, true, false},
        {&holding, std::nullopt, false}, {&holding, true, false},
    };
    for (const Case& c : cases) {
        Info i = Read(*c.pdf);
        i.Keywords = "k";
        const PdfUpdate u = BuildPdfUpdate(B(*c.pdf), i, Options(false), kNow, c.found);
        ASSERT_TRUE(u.Ok);
        // A patch offset of zero or more marks an in-place rewrite.
        EXPECT_EQ(u.PatchOffset >= 0, c.inPlace) << (c.pdf == &plain ? "plain " : "signed ") << c.found.has_value();
    }
}

// A file whose catalog names no packet gets none added, even with keywords set and the stamp on.
TEST(PdfWriter, NoXmpPacketGetsNone) {
    const std::string pdf =
        ClassicPdf({{1, "<< /Type /Catalog >>"}, {2, "<< /Title (x) >>"}}, "/Root 1 0 R /Info 2 0 R");
    Info i = Read(pdf);
    i.Keywords = "a";
    const PdfUpdate u = BuildPdfUpdate(B(pdf), i, Options(true), kNow);
    ASSERT_TRUE(u.Ok);
    EXPECT_EQ(u.Appended.find("Metadata"), std::string::npos);
}

// Without the stamp the record's /ModDate is written to both places: as given in Info, converted
// to the XMP form in the packet.
TEST(PdfWriter, ModDateWithoutStampIsKeptInBothPlaces) {
    const std::string pdf = PdfWithPacket(Packet(3000));
    Info i = Read(pdf);
    i.ModDate = "D:20200102030405+01'00'";
    const PdfUpdate u = BuildPdfUpdate(B(pdf), i, Options(false), kNow);
    EXPECT_NE(u.Patch.find("<xmp:ModifyDate>2020-01-02T03:04:05+01:00</xmp:ModifyDate>"), std::string::npos);
    EXPECT_NE(u.Appended.find("/ModDate (D:20200102030405+01'00')"), std::string::npos);
}

// In a file with a classic cross-reference table the Info dictionary wins the
// read where it holds a text: a write copies its values into the packet, and
// keeps what only the packet holds, unless the caller emptied the field.
TEST(PdfWriter, ValuesOnlyTheXmpPacketHoldsSurviveAWrite) {
    // Values held only in the packet; a read of a classic file prefers Info where it holds the
    // text, so these test what a write keeps.
    const std::string kXmpTexts =
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP title</rdf:li></rdf:Alt></dc:title>"
        "<dc:creator><rdf:Seq><rdf:li>John Doe</rdf:li><rdf:li>Jane Roe</rdf:li></rdf:Seq></dc:creator>"
        "<dc:description>Only in XMP</dc:description>"
        "<xmp:CreatorTool xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">XMP tool</xmp:CreatorTool>"
        "<pdf:Producer>XMP producer</pdf:Producer>";
    struct Case {
        const char* name;
        std::string infoDictionary, xmp;
        void (*edit)(Info&);
        // dc:creator entries read back joined with ", ", as the expected author strings show.
        std::string title, author, subject, creator, producer;  // the packet's afterwards
        std::string infoTitle;                                  // the title a read gives afterwards
    } cases[] = {
        {"XMP only, a tag write", "<< /CreationDate (D:20230410074654Z07'46') >>", kXmpTexts,
         [](Info& i) { i.Keywords = "k"; }, "XMP title", "John Doe, Jane Roe", "Only in XMP", "XMP tool",
         "XMP producer", "XMP title"},
        {"XMP only, the editor sets a title", "<< >>", kXmpTexts, [](Info& i) { i.Title = "Typed"; }, "Typed",
         "John Doe, Jane Roe", "Only in XMP", "XMP tool", "XMP producer", "Typed"},
        {"Info only: copied into the packet", "<< /Title (T) /Author (A) /Subject (S) /Creator (C) /Producer (P) >>",
         "", [](Info& i) { i.Keywords = "k"; }, "T", "A", "S", "C", "P", "T"},
        {"both, differing: Info wins, what only XMP holds stays", "<< /Title (Info title) /Creator (Info tool) >>",
         kXmpTexts, [](Info& i) { i.Keywords = "k"; }, "Info title", "John Doe, Jane Roe", "Only in XMP", "Info tool",
         "XMP producer", "Info title"},
        {"the editor empties a title both hold", "<< /Title (Info title) >>", kXmpTexts, [](Info& i) { i.Title = ""; },
         "", "John Doe, Jane Roe", "Only in XMP", "XMP tool", "XMP producer", ""},
        {"the editor empties what Info held: gone from both", "<< /Author (A) /Producer (P) >>", kXmpTexts,
         [](Info& i) {
             // Emptying a field that Info held removes it from the packet too, even though the
             // packet held its own value.
             i.Author = "";
             i.Producer = "";
         },
         "XMP title", "", "Only in XMP", "XMP tool", "", "XMP title"},
    };
    for (const Case& c : cases) {
        // Padding of 3000 leaves room, so each case is patched in place and XmpOf reads the
        // rewritten packet.
        const std::string pdf = PdfWithPacket(Packet(3000, c.xmp), c.infoDictionary);
        Info i = Read(pdf);
        c.edit(i);
        const PdfUpdate u = BuildPdfUpdate(B(pdf), i, Options(true), kNow);
        ASSERT_TRUE(u.Ok) << c.name;
        const std::string after = Updated(pdf, u);
        const XmpValues x = XmpOf(after);
        EXPECT_EQ(x.Title, c.title) << c.name;
        EXPECT_EQ(x.Author, c.author) << c.name;
        EXPECT_EQ(x.Subject, c.subject) << c.name;
        EXPECT_EQ(x.Creator, c.creator) << c.name;
        EXPECT_EQ(x.Producer, c.producer) << c.name;
        // The title a fresh read of the whole updated file gives, where Info and packet both
        // count.
        EXPECT_EQ(Read(after).Title, c.infoTitle) << c.name;
        // The document ID is kept in every case, whichever fields change.
        EXPECT_NE(u.Patch.find("<xmpMM:DocumentID>uuid:1</xmpMM:DocumentID>"), std::string::npos) << c.name;
    }
}

// The packet holds dates only in the XMP form. A date of the record that does
// not convert leaves the packet's as it was, unless the caller changed it; a
// date naming the instant the packet names leaves its text as it is.
TEST(PdfWriter, XmpDatesStayXmpDates) {
    // A D: date the conversion rejects, so the packet cannot receive it in the XMP form.
    const std::string kBad = "D:20230410074654Z07'46'";
    // Wraps a date in xmp:CreateDate with its namespace, for the packet's `extra` text.
    const auto created = [](const std::string& date) {
        return "<xmp:CreateDate xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">" + date + "</xmp:CreateDate>";
    };
    struct Case {
        const char* name;
        std::string infoDictionary, xmp;
        void (*edit)(Info&);
        bool stamp;
        std::string createDate, modifyDate;  // the packet's afterwards
    } cases[] = {
        {"Info's date does not convert, XMP has none", "<< /CreationDate (" + kBad + ") >>", "", [](Info&) {}, true, "",
         "2024-01-02T03:04:05+05:30"},
        {"Info's date does not convert, XMP's stays", "<< /CreationDate (" + kBad + ") >>",
         created("2023-04-10T07:46:54.25+02:00"), [](Info&) {}, true, "2023-04-10T07:46:54.25+02:00",
         "2024-01-02T03:04:05+05:30"},
        {"the same instant keeps XMP's text", "<< /CreationDate (D:20230410074654+02'00') >>",
         created("2023-04-10T07:46:54.25+02:00"), [](Info&) {}, true, "2023-04-10T07:46:54.25+02:00",
         "2024-01-02T03:04:05+05:30"},
        {"another instant: Info wins", "<< /CreationDate (D:20200102030405+01'00') >>",
         created("2023-04-10T07:46:54.25+02:00"), [](Info&) {}, true, "2020-01-02T03:04:05+01:00",
         "2024-01-02T03:04:05+05:30"},
        {"the editor sets a date", "<< /CreationDate (" + kBad + ") >>", created("2023-04-10T07:46:54Z"),
         [](Info& i) { i.CreationDate = "D:20240506"; }, true, "2024-05-06", "2024-01-02T03:04:05+05:30"},
        {"the editor types what is no date: XMP's, which no longer agrees, goes", "<< >>",
         created("2023-04-10T07:46:54Z"), [](Info& i) { i.CreationDate = "next Monday"; }, true, "",
         "2024-01-02T03:04:05+05:30"},
        {"without the stamp a modification date that does not convert stays", "<< /ModDate (" + kBad + ") >>",
         "<xmp:ModifyDate xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">2022-01-01T00:00Z"
         "</xmp:ModifyDate>",
         [](Info&) {}, false, "", "2022-01-01T00:00Z"},
    };
    for (const Case& c : cases) {
        const std::string pdf = PdfWithPacket(Packet(3000, c.xmp), c.infoDictionary);
        Info i = Read(pdf);
        // A keyword change makes each case a real write; the dates come only from the Info
        // dictionary or the edit.
        i.Keywords = "k";
        c.edit(i);
        const PdfUpdate u = BuildPdfUpdate(B(pdf), i, Options(c.stamp), kNow);
        ASSERT_TRUE(u.Ok) << c.name;
        const XmpValues x = XmpOf(Updated(pdf, u));
        EXPECT_EQ(x.CreationDate, c.createDate) << c.name;
        EXPECT_EQ(x.ModDate, c.modifyDate) << c.name;
        // Whatever happens to a date, no PDF-form date may end up in the packet.
        EXPECT_EQ(u.Patch.find("D:"), std::string::npos) << c.name << ": no date of the PDF form in XMP";
    }
    // The Info dictionary keeps a date that does not convert byte for byte.
    const std::string pdf = PdfWithPacket(Packet(3000), "<< /CreationDate (" + kBad + ") >>");
    Info i = Read(pdf);
    i.Keywords = "k";
    // The Info dictionary, unlike the packet, keeps the unconvertible date byte for byte.
    EXPECT_NE(BuildPdfUpdate(B(pdf), i, Options(true), kNow).Appended.find("/CreationDate (" + kBad + ")"),
              std::string::npos);
}

// ---- encrypted documents ----

TEST(PdfWriter, EncryptedStringsStayReadable) {
    // Fixtures for RC4 at two key lengths, AES-128, AES-256, and AES-256 with object streams.
    const std::string data = std::string(MORVEL_TEST_DATA) + "/pdf/";
    for (const char* name : {"encrypted-rc4.pdf", "encrypted-rc4-40.pdf", "encrypted-aes128.pdf",
                             "encrypted-aes256.pdf", "encrypted-aes256-objstm.pdf"}) {
        const auto bytes = platform::ReadWholeFile(data + name);
        const std::string pdf(bytes.begin(), bytes.end());
        Info i = Read(pdf);
        // A derived key is needed to decrypt the existing strings and to encrypt the new ones.
        ASSERT_TRUE(i.Crypt.Derived) << name;
        i.Title = "Geheimer Titel \xE2\x82\xAC";
        i.Keywords = "x;y";
        const PdfUpdate u = BuildPdfUpdate(B(pdf), i, Options(true), kNow);
        ASSERT_TRUE(u.Ok) << name;
        // The new title must not appear as plain text in the appended bytes, and the trailer keeps
        // /Encrypt.
        EXPECT_EQ(u.Appended.find("Geheimer"), std::string::npos) << name << ": strings are encrypted";
        EXPECT_NE(u.Appended.find("/Encrypt "), std::string::npos) << name;
        std::string updated = pdf;
        if (u.PatchOffset >= 0) updated.replace(size_t(u.PatchOffset), u.Patch.size(), u.Patch);
        const Info back = Read(updated + u.Appended, false);
        EXPECT_EQ(back.Title, i.Title) << name;
        EXPECT_EQ(back.Keywords, "x;y") << name;
        // The author the fixture already held still decrypts after the update.
        EXPECT_EQ(back.Author, "J\xC3\xB6rg M\xC3\xBCller") << name;
        EXPECT_EQ(Read(updated + u.Appended, true).Title, i.Title) << name << ": the XMP agrees";
    }
}

// AES-256 files: the permissions check the key; when they do not check out
// (damaged, or written by a program that got them wrong) the user password is
// checked the long way, and a file whose user password is not empty stays shut.
TEST(PdfWriter, Aes256KeyIsCheckedWhenThePermissionsAreDamaged) {
    const std::string data = std::string(MORVEL_TEST_DATA) + "/pdf/";
    // Flips the first hex digit of the string after `key` in the encryption dictionary.
    const auto damage = [](std::string pdf, const std::string& key) {
        // Finds the key followed by a hex string and flips its first digit between 0 and 1, which
        // breaks the value.
        const size_t at = pdf.find(key + " <");
        EXPECT_NE(at, std::string::npos) << key;
        if (at != std::string::npos) {
            char& c = pdf[at + key.size() + 2];
            c = c == '0' ? '1' : '0';
        }
        return pdf;
    };
    for (const char* name : {"encrypted-aes256.pdf", "encrypted-aes256-objstm.pdf"}) {
        const auto bytes = platform::ReadWholeFile(data + name);
        const std::string pdf(bytes.begin(), bytes.end());
        const Info sound = Read(pdf);
        ASSERT_TRUE(sound.Crypt.Derived) << name;
        ASSERT_EQ(sound.Author, "J\xC3\xB6rg M\xC3\xBCller") << name;

        // With /Perms damaged the key comes from the user password check and is the same key as
        // from the sound file.
        const Info permsDamaged = Read(damage(pdf, "/Perms"));
        EXPECT_TRUE(permsDamaged.Crypt.Derived) << name;
        EXPECT_EQ(permsDamaged.Crypt.Key, sound.Crypt.Key) << name;
        EXPECT_EQ(permsDamaged.Author, sound.Author) << name;

        // With /U damaged as well no check succeeds: no key, and the encrypted author reads as
        // empty.
        const Info bothDamaged = Read(damage(damage(pdf, "/Perms"), "/U"));
        EXPECT_FALSE(bothDamaged.Crypt.Derived) << name;
        EXPECT_EQ(bothDamaged.Author, "") << name;
    }
    // A file whose user password is not empty never yields a key.
    const auto locked = platform::ReadWholeFile(data + "encrypted-user-password.pdf");
    EXPECT_FALSE(Read(std::string(locked.begin(), locked.end())).Crypt.Derived);
}

TEST(PdfWriter, Rc4IsItsOwnInverse) {
    // RFC 6229 test vector: key 0102030405, first bytes of the key stream.
    const std::string ks = Rc4(std::string("\x01\x02\x03\x04\x05", 5), std::string(4, '\0'));
    // First four key-stream bytes for the key 01 02 03 04 05, from encrypting zero bytes.
    EXPECT_EQ(ks, std::string("\xB2\x39\x63\x05", 4));
    // Encrypting twice with the same key gives the input back, so one function serves both
    // directions.
    EXPECT_EQ(Rc4("key", Rc4("key", "plain text")), "plain text");
}

// ---- the file ----

// A linearized file whose main cross-reference section is lost: the read
// gives what the first section leads to, and the write is refused, since an
// update's /Prev would point into the break and leave a file that other
// programs cannot open any more.
TEST(PdfWriter, AFileWhoseChainIsBrokenIsReadButNotWritten) {
    testing_support::TempDir dir;
    const std::string f = dir.file("damaged.pdf");
    // The section the first one's /Prev names is zeroed, so the reader records damage but still
    // finds the catalog.
    const std::string pdf = WithPrevSectionZeroed(Fixture("linearized.pdf"));
    testing_support::WriteText(f, pdf);
    Info i;
    ReadPdfInfo(i, f, ReadOptions{});
    EXPECT_GT(i.RootObj, 0);
    EXPECT_NE(i.PdfDamage, "");
    i.Keywords = "x";
    // Refused as Damaged with the reader's damage text as the detail, and the file is left byte
    // for byte as it was.
    const FileOutcome o = WritePdfInfo(f, i, Options(true));
    EXPECT_EQ(o.cause, FileFailure::Damaged);
    EXPECT_EQ(o.detail, i.PdfDamage);
    EXPECT_EQ(testing_support::ReadText(f), pdf);
}

TEST(PdfWriter, WritesTheFileAndLeavesItAloneOnFailure) {
    testing_support::TempDir dir;
    const std::string data = std::string(MORVEL_TEST_DATA) + "/pdf";
    const std::string f = testing_support::CopyFixture(data, "classic.pdf", dir);
    const WriteOptions options = Options(true);
    Info i;
    ReadPdfInfo(i, f, ReadOptions{});
    const auto before = testing_support::ReadBytes(f);

    // Read-only, changed since the read, not a PDF, vanished: a failure, untouched.
    platform::SetReadOnly(f, true);
    i.Title = "new";
    EXPECT_FALSE(WritePdfInfo(f, i, options).ok());
    platform::SetReadOnly(f, false);
    Info stale = i;
    // A file size other than the one on disk means the file changed since it was read.
    stale.PdfFileSize += 1;
    EXPECT_FALSE(WritePdfInfo(f, stale, options).ok());
    Info notPdf = i;
    notPdf.IsPdf = false;
    EXPECT_FALSE(WritePdfInfo(f, notPdf, options).ok());
    EXPECT_EQ(testing_support::ReadBytes(f), before);
    EXPECT_FALSE(WritePdfInfo(dir.file("missing.pdf"), i, options).ok());

    // With the record still holding the real size, the write succeeds and the file grows by the
    // appended update.
    EXPECT_TRUE(WritePdfInfo(f, i, options).ok());
    const auto after = testing_support::ReadBytes(f);
    ASSERT_GT(after.size(), before.size());
    Info back;
    ReadPdfInfo(back, f, ReadOptions{});
    EXPECT_EQ(back.Title, "new");
    // The original bytes are a prefix of the new file outside the packet.
    for (size_t k = 0; k < before.size(); ++k)
        if (k < size_t(i.XmpOffset) || k >= size_t(i.XmpOffset + i.XmpLength)) {
            // Only the packet's bytes, patched in place, may differ from the original; every other
            // original byte stays at its offset.
            ASSERT_EQ(before[k], after[k]) << k;
        }
}

// A document of some MiB (past the size from which a write copies the file
// whole while it searches it for a signature), with a signature's ranges
// near its end when `signed`, far beyond the first piece the search reads.
std::string LargePdfWithPacket(bool signedNearTheEnd) {
    // Object 5 holds 6 MiB (6u << 20 bytes) of filler so the file passes the size that changes how
    // a write works.
    std::map<int, std::string> objects = {{1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                          {3, "<< /Title (old) >>"},
                                          {4, Stream("/Type /Metadata /Subtype /XML", Packet(4000))},
                                          {5, Stream("", std::string(6u << 20, 'x'))}};
    // The signature dictionary lands after the filler, far from the start of the file.
    if (signedNearTheEnd) objects[6] = "<< /Type /Sig /ByteRange [0 10 20 30] >>";
    return ClassicPdf(objects, "/Root 1 0 R /Info 3 0 R");
}

// The files in `dir`, temporary ones included.
std::vector<std::string> FilesIn(const testing_support::TempDir& dir) {
    // Lists every file in the directory, so a temporary copy left behind would show up.
    return platform::ListFiles(dir.path(), {"*"}, false);
}

TEST(PdfWriter, ALargeFileIsWrittenAsItsUpdateSays) {
    // The packet goes over its old bytes in a copy of the whole file, or,
    // in a signed document, a new stream is appended: either way the file
    // holds exactly the update built from its bytes.
    for (const bool signedNearTheEnd : {false, true}) {
        testing_support::TempDir dir;
        const std::string f = dir.file("large.pdf");
        const std::string pdf = LargePdfWithPacket(signedNearTheEnd);
        testing_support::WriteText(f, pdf);
        Info i;
        ReadPdfInfo(i, f, ReadOptions{});
        ASSERT_TRUE(i.XmpInPlace);
        i.Keywords = "large;k";
        const PdfUpdate u = BuildPdfUpdate(B(pdf), i, Options(false), kNow);
        ASSERT_TRUE(u.Ok);
        // The signature near the end must still be found: then a new stream is appended instead of
        // a patch.
        EXPECT_EQ(u.PatchOffset >= 0, !signedNearTheEnd);
        ASSERT_TRUE(WritePdfInfo(f, i, Options(false)).ok()) << signedNearTheEnd;
        // The file on disk must equal the update applied in memory, patched or appended.
        EXPECT_TRUE(testing_support::ReadText(f) == Updated(pdf, u)) << signedNearTheEnd;
        // Only the target file remains, so any temporary copy was renamed or removed.
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{f});
    }
}

// Path the hook truncates; cleared after the first truncation so later Writing steps leave the
// file alone.
std::string gCutShort;
// Another program cuts the file short as its copy begins.
int CutShortAsTheCopyBegins(platform::FileStep step, const std::string&) {
    if (step == platform::FileStep::Writing && !gCutShort.empty()) {
        // A failing truncate hands errno back to the hook's caller; zero lets the step go on.
        if (::truncate(gCutShort.c_str(), 1000) != 0) return errno;
        gCutShort.clear();
    }
    return 0;
}

TEST(PdfWriter, ALargeFileCutShortWhileItIsCopiedIsReportedAsChanged) {
    testing_support::TempDir dir;
    const std::string f = dir.file("large.pdf");
    testing_support::WriteText(f, LargePdfWithPacket(false));
    Info i;
    ReadPdfInfo(i, f, ReadOptions{});
    i.Keywords = "k";
    gCutShort = f;
    // The hook runs at each file step of the write; it is removed right after so later tests run
    // without it.
    platform::SetFileStepHook(CutShortAsTheCopyBegins);
    const FileOutcome o = WritePdfInfo(f, i, Options(false));
    platform::SetFileStepHook(nullptr);
    // The shorter file no longer matches the size from the read, so the write reports Changed.
    EXPECT_EQ(o.cause, FileFailure::Changed) << o.detail;
    // The truncated 1000-byte file is what remains, and no new version replaces it.
    EXPECT_EQ(platform::FileSizeOf(f), 1000) << "the other program's version stays";
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{f}) << "no new version is left behind";
}

}  // namespace
