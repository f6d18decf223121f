/*
 * Tests the reader of cross-reference streams, the PNG-style row unpredictor and the extraction of
 * objects from object streams. ParseStream wraps a stream dictionary and its data in a minimal PDF
 * text, points a PdfReadState at the dictionary and calls ParseXRefStream; the entries it adds to
 * Info::XRefEntries are compared field by field. Predictors calls UnpredictRows and the two
 * predictor helpers directly. The object-stream tests register entries by hand with AddEntry, one
 * for the object stream itself and one per compressed object, before calling ExtractFromObjStm.
 */
#include "formats/pdf/pdf_xref_stream.h"

#include <gtest/gtest.h>

#include "formats/pdf/pdf_reader_state.h"
#include "formats/tests/pdf/pdf_test_util.h"

namespace {

using namespace formats;
using pdf_test::Compress;

// Each int becomes one byte, so values from 128 to 255 give the high bytes of binary rows.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(char(b));
    return s;
}

// ok holds ParseXRefStream's result, but the tests compare only the entries.
struct Parsed {
    bool ok;
    std::vector<XRefEntry> entries;
};

// Parses the cross-reference stream object "9 0 obj <dict> stream <data>"
// placed after 40 bytes of padding, so that small offsets lie in the file.
Parsed ParseStream(const std::string& dict, const std::string& data) {
    const std::string pdf = "%PDF-1.5\n" + std::string(40, '%') + "\n9 0 obj\n<< " + dict + " >>\nstream\n" + data +
                            "\nendstream\nendobj\n";
    Info info;
    PdfReadState s(info, {reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}, ReadOptions{});
    // pdf.find hits the object header, since the version line and the '%' padding hold no "9 0";
    // DictStart then lies just past the object's number and generation.
    s.DictStart = pdf.find("9 0") + 3;
    Parsed p;
    p.ok = ParseXRefStream(s);
    p.entries = info.XRefEntries;
    return p;
}

// The leading space lets the result be appended straight after the other keys of a dictionary.
std::string Len(const std::string& data) { return " /Length " + std::to_string(data.size()); }

TEST(PdfXRefStream, Rows) {
    // Three rows of 4 bytes for /W [1 2 1], read big-endian: type 1 at offset 0x000F = 15; type 2
    // in object stream 5 at index 3; type 0, free. The free row yields no entry, so two entries
    // are expected.
    const std::string rows3 = Bytes({1, 0, 15, 0, 2, 0, 5, 3, 0, 0, 0, 0});
    struct Expected {
        int32_t num, offset, streamObj;
    };
    // In the predictor case, /Columns 4 makes rows of 5 bytes with a leading filter byte. Both
    // rows use Up (2): the first adds a zero row and gives 1,0,15,0; the second adds zeros to that
    // row and repeats it, so both objects lie at offset 15.
    struct Case {
        const char* name;
        std::string dict, data;
        std::vector<Expected> entries;
    } cases[] = {
        {"widths 1 2 1: in use, in an object stream, free", "/W [1 2 1]" + Len(rows3), rows3, {{0, 15, -1}, {1, 3, 5}}},
        {"a first width of 2 gives nothing", "/W [2 2 0]" + Len(rows3), rows3, {}},
        {"a first width of 0 means type 1",
         "/W [0 2 1]" + Len(Bytes({0, 20, 0, 0, 21, 0})),
         Bytes({0, 20, 0, 0, 21, 0}),
         {{0, 20, -1}, {1, 21, -1}}},
        {"several subsections",
         "/W [1 2 1] /Index [10 2 20 1]" + Len(Bytes({1, 0, 11, 0, 1, 0, 12, 0, 1, 0, 13, 0})),
         Bytes({1, 0, 11, 0, 1, 0, 12, 0, 1, 0, 13, 0}),
         {{10, 11, -1}, {11, 12, -1}, {20, 13, -1}}},
        {"an incomplete /Index pair gives nothing", "/W [1 2 1] /Index [10 2 20]" + Len(rows3), rows3, {}},
        {"counts beyond the data read only the rows there",
         "/W [1 2 1] /Index [0 1000000]" + Len(rows3),
         rows3,
         {{0, 15, -1}, {1, 3, 5}}},
        {"/Size limits the default subsection", "/W [1 2 1] /Size 1" + Len(rows3), rows3, {{0, 15, -1}}},
        {"offsets outside the file give no entry",
         "/W [1 2 1]" + Len(Bytes({1, 0x7F, 0xFF, 0})),
         Bytes({1, 0x7F, 0xFF, 0}),
         {}},
        {"a length that is not whole rows gives nothing", "/W [1 2 1]" + Len(rows3 + "x"), rows3 + "x", {}},
        {"compressed",
         "/W [1 2 1] /Filter /FlateDecode" + Len(Compress(rows3)),
         Compress(rows3),
         {{0, 15, -1}, {1, 3, 5}}},
        {"a filter array",
         "/W [1 2 1] /Filter [/FlateDecode]" + Len(Compress(rows3)),
         Compress(rows3),
         {{0, 15, -1}, {1, 3, 5}}},
        {"another filter gives nothing", "/W [1 2 1] /Filter /LZWDecode" + Len(rows3), rows3, {}},
        {"/Length past the end of the file", "/W [1 2 1] /Length 999999", rows3, {}},
        {"predictor with /Predictor before /Columns",
         "/W [1 2 1] /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>" +
             Len(Compress(Bytes({2, 1, 0, 15, 0, 2, 0, 0, 0, 0}))),
         Compress(Bytes({2, 1, 0, 15, 0, 2, 0, 0, 0, 0})),
         {{0, 15, -1}, {1, 15, -1}}},
    };
    // ObjStart is expected to equal the offset for an object in the file, and -1 for one inside an
    // object stream.
    for (const Case& c : cases) {
        const Parsed p = ParseStream(c.dict, c.data);
        ASSERT_EQ(p.entries.size(), c.entries.size()) << c.name;
        for (size_t k = 0; k < c.entries.size(); ++k) {
            EXPECT_EQ(p.entries[k].ObjNum, c.entries[k].num) << c.name;
            EXPECT_EQ(p.entries[k].Offset, c.entries[k].offset) << c.name;
            EXPECT_EQ(p.entries[k].StreamObj, c.entries[k].streamObj) << c.name;
            EXPECT_EQ(p.entries[k].ObjStart, c.entries[k].streamObj < 0 ? c.entries[k].offset : -1) << c.name;
        }
    }
}

// Each row begins with a filter type byte followed by `columns` data bytes; `restored` holds the
// data without those filter bytes.
TEST(PdfXRefStream, Predictors) {
    struct Case {
        const char* name;
        std::string rows;
        int columns;
        std::string restored;
    } cases[] = {
        {"Up restores the second row", Bytes({2, 0, 0, 0, 5, 2, 0, 0, 0, 1}), 4, Bytes({0, 0, 0, 5, 0, 0, 0, 6})},
        {"None and Sub", Bytes({0, 1, 2, 3, 1, 1, 1, 1}), 3, Bytes({1, 2, 3, 1, 2, 3})},
        {"Average", Bytes({0, 10, 20, 3, 1, 1}), 2, Bytes({10, 20, 6, 14})},
        {"Paeth", Bytes({0, 10, 20, 4, 1, 1}), 2, Bytes({10, 20, 11, 21})},
        {"sums wrap at 256", Bytes({0, 200, 2, 100}), 1, Bytes({200, 44})},
        {"an unknown type leaves the row", Bytes({0, 7, 9, 7}), 1, Bytes({7, 7})},
        {"a last partial row is restored as far as it goes", Bytes({0, 1, 2, 3, 2, 1}), 3, Bytes({1, 2, 3, 2})},
    };
    for (const Case& c : cases) {
        std::string buf = c.rows;
        // UnpredictRows works in place and returns how many restored bytes lie at the start of
        // buf. Average: for the second row of {0,10,20,3,1,1}, 1+(0+10)/2 = 6 and 1+(6+20)/2 = 14.
        // Paeth: 10 lies nearest to 0+10-0 = 10, giving 11.
        const size_t n = UnpredictRows(reinterpret_cast<uint8_t*>(buf.data()), c.columns, buf.size());
        EXPECT_EQ(buf.substr(0, n), c.restored) << c.name;
    }
    // For (10,20,15), p = 10+20-15 = 15 is nearest to the third argument. For (200,0,0), p = 200
    // equals the first argument.
    EXPECT_EQ(PaethPredictor(10, 20, 15), 15);
    EXPECT_EQ(PaethPredictor(10, 10, 10), 10);
    EXPECT_EQ(PaethPredictor(200, 0, 0), 200);
    // The average of 255 and 255 stays 255 rather than wrapping, and (1+2)/2 rounds down to 1.
    EXPECT_EQ(AverageOf(255, 255), 255);
    EXPECT_EQ(AverageOf(1, 2), 1);
}

TEST(PdfXRefStream, ObjectStreams) {
    // /N 2, /First 10: object 5 is 12 bytes from offset 10, object 6 runs to the end.
    const std::string content = std::string("5 0 6 12  ") + "(twelve byte)" + "<< /Six 6 >>";
    const std::string objstm = pdf_test::Stream("/Type /ObjStm /N 2 /First 10", content);
    const std::string pdf = pdf_test::ClassicPdf({{7, objstm}}, "/Root 1 0 R");
    Info info;
    PdfReadState s(info, {reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}, ReadOptions{});
    // The object stream 7 is registered as an ordinary object whose text starts at "7 0 obj".
    XRefEntry in;
    in.ObjStart = int64_t(pdf.find("7 0 obj"));
    in.ObjNum = 7;
    AddEntry(s, in);
    // For a compressed entry, Offset holds the object's index among the stream's /N pairs, not a
    // byte offset.
    auto compressed = [&](int32_t num, int32_t index) {
        XRefEntry e;
        e.ObjNum = num;
        e.StreamObj = 7;
        e.Offset = index;
        AddEntry(s, e);
    };
    compressed(5, 0);
    compressed(6, 1);
    compressed(8, 2);  // an index of /N or above
    compressed(9, 0);  // the pair at the index names another object
    std::string text;
    EXPECT_TRUE(ExtractFromObjStm(s, 5, text));
    EXPECT_EQ(text, "(twelve byte");
    EXPECT_TRUE(ExtractFromObjStm(s, 6, text));
    EXPECT_EQ(text, ")<< /Six 6 >>");
    EXPECT_FALSE(ExtractFromObjStm(s, 8, text));
    EXPECT_FALSE(ExtractFromObjStm(s, 9, text));
    // Object 7 itself has an entry that lies in the file, not in an object stream, so extraction
    // refuses it.
    EXPECT_FALSE(ExtractFromObjStm(s, 7, text)) << "not in an object stream";
    // Four successful or failed lookups went through stream 7, yet ObjStms keeps a single decoded
    // copy.
    EXPECT_EQ(s.ObjStms.size(), 1u) << "the object stream is decoded once";
}

// Zero bytes are ordinary inside strings (UTF-16BE text in a literal
// string): an object runs up to where the next one begins, whatever it holds.
TEST(PdfXRefStream, AnObjectOfAnObjectStreamIsReadWholeWithItsZeroBytes) {
    // The explicit length 38 keeps the embedded zero bytes, which would otherwise end the literal.
    const std::string info = std::string("<< /Creator (\xFE\xFF\0W\0o\0r\0d) /Title (T) >>", 38);
    // Object 6 begins where `info` ends, so object 5's text is exactly `info`.
    const std::string header = "5 0 6 " + std::to_string(info.size()) + " ";
    const std::string objstm =
        pdf_test::Stream("/Type /ObjStm /N 2 /First " + std::to_string(header.size()), header + info + "<< /Six 6 >>");
    const std::string pdf = pdf_test::ClassicPdf({{7, objstm}}, "/Root 1 0 R");
    Info record;
    PdfReadState s(record, {reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}, ReadOptions{});
    XRefEntry in;
    in.ObjStart = int64_t(pdf.find("7 0 obj"));
    in.ObjNum = 7;
    AddEntry(s, in);
    for (int32_t num : {5, 6}) {
        XRefEntry e;
        e.ObjNum = num;
        e.StreamObj = 7;
        // Indexes 0 and 1 select the first and second pair of the header.
        e.Offset = num - 5;
        AddEntry(s, e);
    }
    std::string text;
    EXPECT_TRUE(ExtractFromObjStm(s, 5, text));
    // The whole 38 bytes come back, zero bytes included.
    EXPECT_EQ(text, info);
    EXPECT_TRUE(ExtractFromObjStm(s, 6, text));
    EXPECT_EQ(text, "<< /Six 6 >>");
}

}  // namespace
