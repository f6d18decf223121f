/*
 * Table-driven tests for the low-level PDF scanning helpers. They cover key search, dictionary
 * skipping, text search, number parsing, hex UTF-16 decoding, literal and text strings, and
 * dictionary reading. The scanning cases give both the cursor a call starts from and where it must
 * stand afterwards. That pins down the result and also the exact byte where each scan stops, which
 * is where a later scan continues.
 */
#include "formats/pdf/pdf_scan.h"

#include <gtest/gtest.h>

#include "formats/format_error.h"
#include "formats/pdf/pdf_syntax.h"
#include "formats/pdf/pdf_text.h"

namespace {

using namespace formats;

// Builds PdfBytes from the string's pointer and size; every call site passes a string that lives
// through the call.
PdfBytes B(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// FindDictKey searches only one level below where the scan begins. From offset 0 the outer <<
// opens that level, so the /Key at 9-12 in the inner dictionary is passed over and the cursor ends
// at 23, just past the outer /Key at 19-22. From offset 2 the inner dictionary is that level, and
// the cursor ends at 13.
TEST(PdfScan, FindDictKey) {
    struct Case {
        const char* name;
        std::string data;
        size_t start;
        std::string key;
        bool found;
        size_t cursor;  // after the call
    } cases[] = {
        {"before the outer dictionary: depth 2 is not searched", "<< /A << /Key 1 >> /Key 2 >>", 0, "/Key", true, 23},
        {"inside the outer dictionary: one level deeper is found", "<< /A << /Key 1 >> /Key 2 >>", 2, "/Key", true, 13},
        {"absent: stops on the last > of the dictionary", "<< /Size 3 >> /Root 1 0 R", 0, "/Root", false, 12},
        {"a longer name is not the key", "<< /Infos 2 /Info 3 >>", 0, "/Info", true, 17},
        {"a key inside a string value is not a key", "<< /T (a /Key >>) /Key 5 >>", 0, "/Key", true, 22},
        {"the end of the data ends the scan", "<< /A 1 /B", 0, "/Key", false, 10},
        {"an unclosed string ends the scan at the end of the data", "<< /A (open /Key", 0, "/Key", false, 16},
    };
    for (const Case& c : cases) {
        size_t cur = c.start;
        EXPECT_EQ(FindDictKey(B(c.data), cur, c.key), c.found) << c.name;
        EXPECT_EQ(cur, c.cursor) << c.name;
    }
}

// SkipDictionary counts << and >> from the given depth and stops just past the >> that brings it
// to zero. In the first case that is 24, after the >> at 22-23. A >> at depth zero fails with the
// cursor past it, a >> inside a literal string is not counted, and a cursor already at the limit
// succeeds unchanged.
TEST(PdfScan, SkipDictionary) {
    struct Case {
        std::string data;
        size_t start, limit;
        int depth;
        bool result;
        size_t cursor;
    } cases[] = {
        {"<< /A << /B 1 >> /C 2 >> rest", 0, 99, 0, true, 24},
        {">> rest", 0, 99, 0, false, 2},
        {"/A 1 >> rest", 0, 99, 1, true, 7},
        {"<< /T (a >> b) >>x", 0, 99, 0, true, 17},
        {"<< /A << /B", 0, 99, 0, false, 11},  // runs out of data
        {"anything", 3, 3, 0, true, 3},        // at the limit already
    };
    for (const Case& c : cases) {
        size_t cur = c.start;
        EXPECT_EQ(SkipDictionary(B(c.data), cur, c.limit, c.depth), c.result) << c.data;
        EXPECT_EQ(cur, c.cursor) << c.data;
    }
}

// On success the cursor lands just past the match, so both directions end at 12 for startxref. A
// backward search needs the whole match at or before the cursor and not before lower, and on
// failure leaves the cursor on lower. A forward search needs the match to start before upper and
// fit in the data, and on failure leaves the cursor on upper, even when upper lies past the data.
TEST(PdfScan, SearchText) {
    // Offsets: startxref spans 3-11, the newline is 12, 123 spans 13-15, %%EOF spans 17-21, and
    // the data is 22 bytes long.
    const std::string d = "xx startxref\n123\n%%EOF";
    struct Case {
        size_t start, upper, lower;
        std::string text;
        bool forward, found;
        size_t cursor;
    } cases[] = {
        {15, 0, 0, "startxref", false, true, 12},  // three bytes past the occurrence
        {10, 0, 0, "startxref", false, false, 0},  // its final byte lies after the cursor
        {20, 0, 4, "startxref", false, false, 4},  // begins before the lower limit
        {0, 5, 0, "startxref", true, true, 12},    // may run past the upper limit
        {0, 3, 0, "startxref", true, false, 3},    // must start before it
        {0, d.size(), 0, "%%EOF", true, true, d.size()},
        {0, d.size(), 0, "%%EOF\n", true, false, d.size()},  // would end past the data
        {0, 99, 0, "a longer text than the whole data is", true, false, 99},
    };
    for (const Case& c : cases) {
        size_t cur = c.start;
        EXPECT_EQ(SearchText(B(d), cur, c.upper, c.text, c.lower, c.forward), c.found) << c.text << " " << c.start;
        EXPECT_EQ(cur, c.cursor) << c.text << " " << c.start;
    }
    size_t cur = 0;
    // Empty data gives nothing to match backward.
    EXPECT_FALSE(SearchText(B(""), cur, 0, "x", 0, false));
}

// ParseNumber skips whitespace and a / or - before the digits and reads a non-negative int32, so
// "-12" gives 12. With no digit it fails with the cursor on the first byte it could not take: 2
// for the P of /Prev, 1 for the [. On success it stops just past the digits.
TEST(PdfScan, ParseNumber) {
    struct Case {
        std::string data;
        bool ok;
        int32_t value;
        size_t cursor;
    } cases[] = {
        {" /1234 R", true, 1234, 6},          {" /Prev 5", false, 0, 2}, {" [1 2]", false, 0, 1}, {"-12", true, 12, 3},
        {"2147483647", true, 2147483647, 10}, {"  \r\n", false, 0, 4},  // the end of the data
    };
    for (const Case& c : cases) {
        size_t cur = 0;
        int32_t v = 0;
        EXPECT_EQ(ParseNumber(B(c.data), cur, v), c.ok) << c.data;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.data;
        }
        EXPECT_EQ(cur, c.cursor) << c.data;
    }
    // One past the int32 maximum does not wrap or return false; it throws FormatError.
    size_t cur = 0;
    int32_t v;
    EXPECT_THROW(ParseNumber(B("2147483648"), cur, v), FormatError);
}

// After the FE FF mark the digits are read as UTF-16BE, surrogate pairs included; without the mark
// each byte is decoded on its own, so E4 becomes U+00E4. Whitespace between digits is skipped, a
// trailing odd digit is dropped, and a non-hex digit throws.
TEST(PdfScan, DecodeHexUtf16) {
    struct Case {
        std::string hex, utf8;
    } cases[] = {
        {"FEFF00480069", "Hi"},    {"feff00480069", "Hi"},
        {"4142434445", "ABCDE"},   {"FEFF00E4", "\xC3\xA4"},
        {"E4", "\xC3\xA4"},        {"4", ""},
        {"41 42\r\n43", "ABC"},    {"FEFFD83DDE00", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {"FEFF00410042004", "AB"},                                        // a final unpaired digit is ignored
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeHexUtf16(c.hex), c.utf8) << c.hex;
    EXPECT_THROW(DecodeHexUtf16("41G2"), FormatError);
}

// BigEndian folds at most four bytes, most significant first; a count of 0 or above 4 gives 0.
// LeadingZero pads single-digit values only.
TEST(PdfScan, BigEndianAndLeadingZero) {
    const uint8_t b[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(BigEndian(b, 4), 0x01020304);
    EXPECT_EQ(BigEndian(b, 3), 0x010203);
    EXPECT_EQ(BigEndian(b, 1), 1);
    EXPECT_EQ(BigEndian(b, 5), 0);
    EXPECT_EQ(BigEndian(b, 0), 0);
    EXPECT_EQ(LeadingZero(9), "0");
    EXPECT_EQ(LeadingZero(10), "");
}

// The cursor must end just past the closing parenthesis. Octal escapes take at most three digits,
// so \0611 is 061, a 1, followed by a literal 1. A backslash before a line end joins the lines, a
// bare CR or CRLF becomes LF, an unknown escape keeps only its character, and the FE FF bytes pass
// through undecoded.
TEST(PdfSyntax, LiteralStrings) {
    struct Case {
        std::string text, bytes;
    } cases[] = {
        {"(plain)", "plain"},
        {"(a \\) b)", "a ) b"},
        {"(nested (pair) kept)", "nested (pair) kept"},
        {"(\\n\\r\\t\\b\\f\\(\\)\\\\)", "\n\r\t\b\f()\\"},
        {"(\\101\\0611\\7)", "A11\x07"},
        {"(one \\\ntwo \\\r\nthree)", "one two three"},
        {"(line\r\nend\rs)", "line\nend\ns"},
        {"(\\q unknown)", "q unknown"},
        {std::string("(\xFE\xFF\x00H\x00i)", 8), std::string("\xFE\xFF\x00H\x00i", 6)},
    };
    for (const Case& c : cases) {
        size_t cur = 0;
        std::string out;
        ASSERT_TRUE(ReadLiteralString(B(c.text), cur, c.text.size(), out)) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
        EXPECT_EQ(cur, c.text.size()) << c.text;
    }
    size_t cur = 0;
    std::string out;
    // Balanced inner parentheses keep the string open, so the last ) only closes (closed) and the
    // data ends first.
    EXPECT_FALSE(ReadLiteralString(B("(never (closed)"), cur, 15, out));
}

// Text strings are read as UTF-16BE after FE FF, as UTF-8 after EF BB BF, and as PDFDocEncoding
// otherwise. In PDFDocEncoding 0x18, 0x80, 0x84 and 0xA0 map away from their Latin-1 meaning while
// 0xE4 keeps it.
TEST(PdfSyntax, TextStrings) {
    struct Case {
        std::string bytes, utf8;
    } cases[] = {
        {std::string("\xFE\xFF\x00H\x00i", 6), "Hi"},
        {"\xE4", "\xC3\xA4"},
        {"\x80\x84\xA0", "\xE2\x80\xA2\xE2\x80\x94\xE2\x82\xAC"},  // bullet, em dash, euro sign
        {"\x18", "\xCB\x98"},
        {"\xEF\xBB\xBFok \xC3\xA4", "ok \xC3\xA4"},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfTextToUtf8(c.bytes), c.utf8);
    // Writing: PDFDocEncoding where possible, UTF-16BE otherwise.
    EXPECT_EQ(Utf8ToPdfText("B\xC3\xABr \xE2\x82\xAC"), "B\xEBr \xA0");
    // A single character with no PDFDocEncoding byte switches the whole string to UTF-16BE with
    // the FE FF mark.
    EXPECT_EQ(Utf8ToPdfText("\xE6\x97\xA5"), std::string("\xFE\xFF\x65\xE5", 4));
    // The CR is written as the escape \r because a raw CR inside a literal string reads back as
    // LF.
    EXPECT_EQ(PdfLiteralString("a(b)\\c\r"), "(a\\(b\\)\\\\c\\r)");
}

// The string (a >> /Size 9) hides a >> and a /Size from the parser. So the dictionary ends at the
// last >>, /Size is absent, and /Sub counts as one of the six entries without its /A showing at
// the top level.
TEST(PdfSyntax, Dictionaries) {
    const std::string d = "<< /Type /XRef /W [1 2 1] /T (a >> /Size 9) /Ref 12 0 R /Neg -3 /Sub << /A 1 >> >>";
    PdfDict dict;
    ASSERT_TRUE(ReadPdfDict(B(d), 0, d.size(), dict));
    EXPECT_EQ(dict.End, d.size());
    EXPECT_EQ(dict.Entries.size(), 6u);
    EXPECT_EQ(DictName(B(d), dict, "/Type"), "/XRef");
    EXPECT_FALSE(DictInteger(B(d), dict, "/Size"));
    EXPECT_EQ(DictRef(B(d), dict, "/Ref")->Num, 12);
    EXPECT_EQ(DictInteger(B(d), dict, "/Neg"), -3);
    EXPECT_EQ(DictString(B(d), dict, "/T"), "a >> /Size 9");
    // The function is applied to every string, inside arrays too, and each result is written back
    // as a literal string, so the hex <41> returns as (A!).
    EXPECT_EQ(MapPdfStrings("<< /A (x) /B <41> /C [(y)] >>", [](const std::string& s) { return s + "!"; }),
              "<< /A (x!) /B (A!) /C [(y!)] >>");
    // The limit bad.size() + 6 covers all the text after the six bytes of "<< /K ". An unclosed
    // dictionary, an unclosed array and 200 nested brackets must each make ReadPdfDict fail.
    for (const std::string& bad : {std::string("<< /A"), std::string("<< /A [1 2"), std::string(200, '[')}) {
        PdfDict x;
        EXPECT_FALSE(ReadPdfDict(B("<< /K " + bad), 0, bad.size() + 6, x)) << bad;
    }
}

}  // namespace
