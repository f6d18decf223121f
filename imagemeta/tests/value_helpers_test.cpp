// Value helpers: lookups, splitting, rationals, GPS degrees, JPEG sizes, IPTC
// dates and the date-time patterns.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image_test_support.h"
#include "imagemeta/utils/date_time.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_helpers.h"
#include "platform/clock.h"

using namespace imagemeta;

namespace {

TEST(Lookup, KeysAndTexts) {
    const std::string table = "0:Auto,1:Manual";
    // Keys compare as integers, so "01" finds key 1.
    EXPECT_EQ(ValueOfLookupKey("1", table, SameIntegerText), "Manual");
    EXPECT_EQ(ValueOfLookupKey("01", table, SameIntegerText), "Manual");
    EXPECT_EQ(ValueOfLookupKey("7", table, SameIntegerText), "7");
    // A key that is not in the table, or not a number, comes back unchanged; an empty table does
    // the same.
    EXPECT_EQ(ValueOfLookupKey("x", table, SameIntegerText), "x");
    EXPECT_EQ(KeyOfLookupValue("manual", table, SameTextIgnoringCase), "1");
    // Reverse lookup returns an empty key when no text matches.
    EXPECT_EQ(KeyOfLookupValue("Bogus", table, SameTextIgnoringCase), "");
    EXPECT_EQ(ValueOfLookupKey("1", "", SameIntegerText), "1");
    // An entry without ":" carries the text before it; a second ":" restarts the text.
    EXPECT_EQ(ValueOfLookupKey("1", "0:Off,1", SameIntegerText), "Off");
    EXPECT_EQ(ValueOfLookupKey("1", "1:a:b", SameIntegerText), "b");
    // The comparer gets the table's candidate first.
    std::vector<std::pair<std::string, std::string>> calls;
    // The comparer always answers false, so no key is found. It is called once, for the only
    // entry.
    KeyOfLookupValue("wanted", "1:one", [&](const std::string& a, const std::string& b) {
        calls.emplace_back(a, b);
        return false;
    });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("one"), std::string("wanted")));
}

TEST(Texts, SplitCountAndWordSpaces) {
    EXPECT_TRUE(Split("", "|").empty());
    // The separator is the whole string ", ", so "a,b" stays one item.
    EXPECT_EQ(Split("a,b, c", ", "), (std::vector<std::string>{"a,b", "c"}));
    // A trailing separator yields an empty last item, and "|" alone yields two empty items.
    EXPECT_EQ(Split("a|b|", "|"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(Split("|", "|"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Split("a\x01"
                    "b",
                    "\x01"),
              (std::vector<std::string>{"a", "b"}));
    // Counts every comma, including the adjacent pair.
    EXPECT_EQ(CountChar(',', "a,b,,c"), 3);
    const struct {
        const char* in;
        const char* out;
    } words[] = {
        {"XResolution", "X Resolution"}, {"ISOSpeed", "ISO Speed"}, {"YCbCr", "Y Cb Cr"}, {"ISO", "ISO"}, {"AB", "AB"},
        {"Focal Length", "Focal Length"}};
    for (const auto& w : words) EXPECT_EQ(InsertWordSpaces(w.in), w.out) << w.in;
    const std::vector<uint8_t> bytes = {'a', 'b', 'c'};
    // Returns the index of the first match, or -1 when the needle is empty, longer than the bytes,
    // or absent.
    EXPECT_EQ(PosInBytes("bc", bytes), 1);
    EXPECT_EQ(PosInBytes("abc", bytes), 0);
    EXPECT_EQ(PosInBytes("abcd", bytes), -1);
    EXPECT_EQ(PosInBytes("", bytes), -1);
    EXPECT_EQ(PosInBytes("x", {}), -1);
}

TEST(Rational, FromFloat) {
    const struct {
        double x;
        int32_t num, den;
    } cases[] = {
        {0.5, 1, 2},
        {0.1, 1, 10},
        {1.0 / 3, 1, 3},
        {-0.75, -3, 4},
        {123.456, 15432, 125},
        {M_PI, 103993, 33102},
        {0, 0, 1},
        {1e-10, 0, 1},
        {3e-10, 1, 2147483647},
        {-3e-10, -1, 2147483647},
        {72, 72, 1},
        {-2.8, -14, 5},
        {2147483647.0, 2147483647, 1},
        {-2147483648.0, INT32_MIN, 1},
    };
    for (const auto& c : cases) {
        const TRationalValue r = FloatToRational(c.x, 1e-9);
        EXPECT_EQ(r, (TRationalValue{c.num, c.den})) << c.x << " gave " << r.Numerator << "/" << r.Denominator;
    }
    // NaN becomes 1/0, the same value an empty tag reads as.
    EXPECT_EQ(FloatToRational(std::numeric_limits<double>::quiet_NaN(), 1e-9), (TRationalValue{1, 0}));
    try {
        // 3e9 is beyond int32, so the conversion raises EImgMetaRange instead of wrapping.
        FloatToRational(3e9, 1e-9);
        FAIL();
    } catch (const EImgMetaRange& e) {
        EXPECT_STREQ(e.what(), "Range check error.");
    }
    EXPECT_THROW(FloatToRational(-3e9, 1e-9), EImgMetaRange);
}

TEST(Rational, NegativeValuesStayInRange) {
    // Values near the negative limit once overflowed the convergents.
    for (double x : {-2147483640.5, -1234567.891, -0.000123, -99999.99999, -1e9 - 0.3}) {
        // Each result keeps the sign in the numerator, has a positive denominator, and stays
        // within about 1e-6 relative of x.
        const TRationalValue r = FloatToRational(x, 1e-9);
        ASSERT_NE(r.Denominator, 0) << x;
        EXPECT_LT(r.Numerator, 0) << x;
        EXPECT_GT(r.Denominator, 0) << x;
        EXPECT_NEAR(double(r.Numerator) / r.Denominator, x, std::fabs(x) * 1e-6 + 1e-6) << x;
    }
}

TEST(Gps, SplitDegrees) {
    double d = 0, m = 0, s = 0;
    // The sign is dropped. 0.1368 times 60 is 8.208, giving 8 minutes, and 0.208 times 60 is 12.48
    // seconds.
    SplitDegreesMinutesSeconds(-48.1368, d, m, s);
    EXPECT_EQ(d, 48);
    EXPECT_EQ(m, 8);
    EXPECT_NEAR(s, 12.48, 1e-9);
    // 12.75 splits into 12 degrees and 0.75 times 60 = 45 minutes.
    SplitDegrees(12.75, d, m);
    EXPECT_EQ(d, 12);
    EXPECT_DOUBLE_EQ(m, 45);
}

TEST(Gps, ParseCoordinate) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12 30 15.5", true, 12 + 30.0 / 60 + 15.5 / 3600},
        {"12,5", true, 12.5},
        {"-12.5", true, 12.5},
        {"48\xC2\xB0 8' 12.345\"", true, 48 + 8.0 / 60 + 12.345 / 3600},
        {"N 48 8", true, 48 + 8.0 / 60},
        {"12,30,15", false, 0},
        {"12.5 30", false, 0},
        {"12 30.5 15", false, 0},
        {"12 60", false, 0},
        {"12 30 60", false, 0},
        {"12 -30", false, 0},
        {"", false, 0},
        // A text without digits names no position.
        {"north", false, 0},
        {"+-.", false, 0},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(ParseGpsCoordinate(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.value, 1e-12) << c.text;
        }
    }
}

TEST(JpegSize, FromTheFrameHeader) {
    const std::vector<uint8_t> jpeg = imagemeta_test::TinyJpeg();
    std::vector<uint8_t> data = {0x00, 0x11};  // the stream does not start at the picture
    data.insert(data.end(), jpeg.begin(), jpeg.end());
    platform::ByteReader s(data);
    // The picture starts at offset 2, after two leading bytes.
    s.seek(2);
    int w = 0, h = 0;
    EXPECT_TRUE(ReadJpegImageSize(s, w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // A successful read restores the stream position it started from.
    EXPECT_EQ(s.pos(), 2u);
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {0xFF, 0xD8},
        {0xFF, 0xD9, 0xFF, 0xC0, 0, 11, 8, 0, 2, 0, 2},
        {0xFF, 0xD8, 0xFF, 0xD9, 0, 0},
        {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 1, 2},  // length past the end
        {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0},       // frame cut short
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0xFF, 0xC0},  // zero length does not loop
    };
    for (const auto& b : bad) {
        platform::ByteReader r(b);
        EXPECT_FALSE(ReadJpegImageSize(r, w, h));
        // A failed read sets the width to 0, though it was 2 before, and leaves the position at 0.
        EXPECT_EQ(w, 0);
        EXPECT_EQ(r.pos(), 0u);
    }
}

TEST(Iptc, DatesTimesAndZone) {
    // 2024 is a leap year, so 29 February is valid. An impossible day, a short text, month 13,
    // year 0 and letters all give 0.
    EXPECT_EQ(IptcTextToDate("20240229"), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IptcTextToDate("20230230"), 0);
    EXPECT_EQ(IptcTextToDate("2023023"), 0);
    EXPECT_EQ(IptcTextToDate("20231301"), 0);
    EXPECT_EQ(IptcTextToDate("00000000"), 0);
    EXPECT_EQ(IptcTextToDate("00000101"), 0);  // year 0 is no date either
    EXPECT_EQ(IptcTextToDate("2023ab01"), 0);
    // The zone suffix is not applied to the time. Five digits, or an hour or minute out of range,
    // give 0.
    EXPECT_DOUBLE_EQ(IptcTextToTime("143000+0100"), EncodeTime(14, 30, 0, 0));
    EXPECT_EQ(IptcTextToTime("14300"), 0);
    EXPECT_EQ(IptcTextToTime("246000"), 0);

    const struct {
        int offset;
        const char* text;
    } zones[] = {{0, "+0000"}, {60, "+0100"}, {-300, "-0500"}, {330, "+0530"}, {-570, "-0930"}};
    for (const auto& z : zones) EXPECT_EQ(LocalTimeZoneText(platform::FixedClock(1700000000, z.offset)), z.text);
}

TEST(DateTime, FormatAndScanByPattern) {
    const DateSerial dt = EncodeDate(2023, 7, 14) + EncodeTime(9, 5, 0, 0);
    FormatSettings dots = ExifFormatSettings();
    dots.TimeSeparator = '.';
    dots.DateSeparator = '/';
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, ExifFormatSettings()), "2023-07-14 09:05:00");
    // ":" in the pattern becomes the time separator and "/" becomes the date separator.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, dots), "2023-07-14 09.05.00");
    // Single-letter fields are not padded, and quoted text is copied as it stands, so 9:05 prints
    // as "9.5".
    EXPECT_EQ(FormatDateTime("d/m/yy 'at' h:n", dt, dots), "14/7/23 at 9.5");
    // Serial 0 is 30 December 1899.
    EXPECT_EQ(FormatDateTime("yyyymmdd", 0, ExifFormatSettings()), "18991230");
    EXPECT_DOUBLE_EQ(ScanDateTime("yyyy-mm-dd hh:nn:ss", "2023-07-14 09:05:00", ExifFormatSettings()), dt);
    // Unpadded fields and a trailing space are accepted.
    EXPECT_DOUBLE_EQ(ScanDateTime("yyyy-mm-dd hh:nn:ss", "2023-7-14 9:5:0 ", ExifFormatSettings()), dt);
    EXPECT_DOUBLE_EQ(ScanDateTime("hh:nn:ss", "09:05:00", ExifFormatSettings()), EncodeTime(9, 5, 0, 0));
    for (const char* bad :
         {"2023-02-30 00:00:00", "2023-07-14", "2023/07/14 09:05:00", "2023-07-14 25:00:00", "2023-07-14 09:05:00x"})
        EXPECT_THROW(ScanDateTime("yyyy-mm-dd hh:nn:ss", bad, ExifFormatSettings()), EImgMetaConversion) << bad;
    // The last millisecond of a day decodes without rolling into the next second or day.
    const DateTimeParts p = DecodeDateTime(EncodeDate(1900, 3, 1) + EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(p.Year, 1900);
    EXPECT_EQ(p.Month, 3);
    EXPECT_EQ(p.Day, 1);
    EXPECT_EQ(p.Second, 59);
    EXPECT_EQ(p.Millisecond, 999);
}

TEST(StreamValues, MachineOrderAndShortReads) {
    const std::vector<uint8_t> data = {0x01, 0x02, 0x03, 0x04, 0x05};
    platform::ByteReader s(data);
    // Reads low byte first: 01 02 gives 0x0201.
    EXPECT_EQ(ReadStreamWord(s), 0x0201);
    EXPECT_EQ(ReadStreamDWord(s), 0x00050403u);  // what is missing reads as zero
    EXPECT_TRUE(s.atEnd());
    // At the end, a byte read returns 0.
    EXPECT_EQ(ReadStreamByte(s), 0);
    platform::ByteWriter w(platform::Endian::Big);
    WriteStreamWord(w, 0x0201);
    WriteStreamDWord(w, 0x06050403);
    // The bytes come out low first, even though the writer was made for big endian.
    EXPECT_EQ(w.data(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // On the host these tests expect, each unit is byte-swapped ('A' 0x0041 becomes 0x4100), and
    // little endian leaves the text unchanged.
    EXPECT_EQ(Utf16ToBigEndian(u"AB"), std::u16string({char16_t(0x4100), char16_t(0x4200)}));
    EXPECT_EQ(Utf16FromBigEndian(Utf16ToBigEndian(u"\u00E4x")), u"\u00E4x");
    EXPECT_EQ(Utf16ToLittleEndian(u"AB"), u"AB");
}

}  // namespace
