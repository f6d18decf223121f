// The EXIF tag classes with forms of their own: the UserComment in both byte
// orders and its character codes, versions, components, XP texts, dates, GPS
// positions, exposure times, shutter speeds and apertures.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "imagemeta/exif/exif_tag_table.h"
#include "imagemeta/exif/exif_tags.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/format_settings.h"

using namespace imagemeta;

namespace {

// Looks up the definition by name and builds a tag of whatever class that definition selects, in
// the requested byte order and with a null first argument. The EXPECT_NE turns a misspelled name
// into a test failure that names it.
std::unique_ptr<TTag> TagFor(const char* name, bool bigEndian = false) {
    const TTagDef* def = FindExifTagDefByName(name);
    EXPECT_NE(def, nullptr) << name;
    return TTag::CreateFromDef(nullptr, *def, bigEndian);
}

// Copies the bytes of a std::string, so a literal with embedded zeros has to be built with an
// explicit length, as std::string(s, n) does in the tests. Raw("JIS\0") converts from a plain char
// pointer, which stops at the first zero and gives only the three bytes "JIS".
std::vector<uint8_t> Raw(const std::string& s) { return {s.begin(), s.end()}; }

TEST(UserComment, AsciiAndUnicodeHeaders) {
    auto le = TagFor("UserComment");
    le->SetAsString("  a;b");
    // The written form is an eight-byte code field ("ASCII" and three zeros) followed by the text
    // with no closing zero: 8 + 5 = 13 bytes. The same 13 becomes the count, and the leading
    // spaces and semicolon are kept as they are.
    EXPECT_EQ(le->RawData, Raw(std::string("ASCII\0\0\0  a;b", 13)));
    EXPECT_EQ(le->Count, 13);
    EXPECT_EQ(le->GetAsString(), "  a;b");

    const std::string umlaut = "  \xC3\xA4;b";  // a-umlaut
    auto be = TagFor("UserComment", true);
    be->SetAsString(umlaut);
    // A character outside ASCII switches to the UNICODE code, and the text becomes UTF-16 in the
    // tag's byte order. Here that order is big-endian, so the result is 8 header bytes plus 5
    // characters of 2 bytes each, 18 in all, with the umlaut stored as 00 E4.
    EXPECT_EQ(be->RawData, Raw(std::string("UNICODE\0\0 \0 \0\xE4\0;\0b", 18)));
    EXPECT_EQ(be->GetAsString(), umlaut);
    auto leCopy = TagFor("UserComment", false);
    leCopy->SetRawData(be->RawData);
    EXPECT_NE(leCopy->GetAsString(), umlaut);  // the bytes are read in the tag's own order
    leCopy->SetAsString(umlaut);
    // Written by a little-endian tag, the same text puts the low byte first, so the umlaut is E4
    // 00 and the last byte is the zero after 'b'.
    EXPECT_EQ(leCopy->RawData, Raw(std::string("UNICODE\0 \0 \0\xE4\0;\0b\0", 18)));
    EXPECT_EQ(leCopy->GetAsString(), umlaut);
}

TEST(UserComment, ReadingOtherCodes) {
    const struct {
        std::string raw;
        std::string text;
    } cases[] = {
        {std::string("\0\0\0\0\0\0\0\0abc\0\0", 13), "abc"},
        {std::string("\0\0\0\0\0\0\0\0caf\xE9", 12), "caf\xC3\xA9"},               // ANSI code page
        {std::string("ASCII\0\0\0caf\xC3\xA9", 13), "caf\xC3\xA9"},                // UTF-8 kept
        {std::string("ASCII\0\0\0caf\xE9 \x80", 14), "caf\xC3\xA9 \xE2\x82\xAC"},  // Windows-1252
        {std::string("ASCII\0\0\0", 8), ""},
        {std::string("ASCII"), ""},
        {std::string("Unicode\0a\0", 10), ""},           // other letter case
        {std::string("JIS\0\0\0\0\0\x30\x21", 10), ""},  // not supported: no text
        {std::string("UNICODE\0a\0b\0c", 13), "ab"},     // odd last byte dropped
        {std::string("xyz"), ""},
    };
    // Each case reads its raw bytes through a fresh tag. An all-zero code field still yields text,
    // with trailing zeros dropped and non-UTF-8 bytes converted from the ANSI code page. The code
    // name must match in letter case, and a field shorter than eight bytes gives empty text. JIS
    // gives empty text, and a UNICODE body of odd length loses its last byte.
    for (const auto& c : cases) {
        auto tag = TagFor("UserComment");
        tag->SetRawData(Raw(c.raw));
        EXPECT_EQ(tag->GetAsString(), c.text);
    }
    // The argument holds only the three bytes "JIS", so this checks that the prefix alone is
    // recognised.
    EXPECT_TRUE(TUserCommentTag::IsJisEncoded(Raw("JIS\0")));
    auto tag = TagFor("UserComment");
    tag->SetAsString("x");
    // Setting an empty string after a non-empty one removes the data completely, with a count of
    // 0, instead of leaving an eight-byte header with no text.
    tag->SetAsString("");
    EXPECT_FALSE(tag->HasData());
    EXPECT_EQ(tag->Count, 0);
}

TEST(VersionAndComponents, Texts) {
    auto exifVersion = TagFor("ExifVersion");
    // ExifVersion keeps four ASCII digits and returns them unchanged, so reading and writing give
    // the same four characters.
    exifVersion->SetRawData(Raw("0230"));
    EXPECT_EQ(exifVersion->GetAsString(), "0230");
    exifVersion->SetAsString("0231");
    EXPECT_EQ(exifVersion->RawData, Raw("0231"));
    auto gps = TagFor("GPSVersionID");
    // GPSVersionID stores four small numbers. By default they are shown digit by digit; once
    // Separator is set, they are joined with it, and text written in that form is split on it
    // again.
    gps->SetRawData(std::vector<uint8_t>{2, 3, 0, 0});
    EXPECT_EQ(gps->GetAsString(), "2300");
    // The cast holds only because the definition of GPSVersionID makes CreateFromDef return a
    // TVersionTag, the class that has the Separator field.
    static_cast<TVersionTag*>(gps.get())->Separator = ".";
    EXPECT_EQ(gps->GetAsString(), "2.3.0.0");
    gps->SetAsString("2.2.0.0");
    EXPECT_EQ(gps->RawData, (std::vector<uint8_t>{2, 2, 0, 0}));

    const struct {
        const char* text;
        std::vector<uint8_t> bytes;
        const char* back;
    } cases[] = {{"YCbCr", {1, 2, 3, 0}, "YCbCr"},
                 {"Y Cb Cr", {1, 2, 3, 0}, "YCbCr"},
                 {"RGB", {4, 5, 6, 0}, "RGB"},
                 {"RGBRGB", {4, 5, 6, 4}, "RGBR"},
                 {"Xy Cb", {2, 0, 0, 0}, "Cb"}};
    // Judging by the cases, the letters map to the numbers Y=1, Cb=2, Cr=3, R=4, G=5 and B=6, and
    // spaces are ignored. The result always has four bytes: the empty slots are padded with 0,
    // extra components are cut off ("RGBRGB" becomes 4,5,6,4), and text it cannot read is skipped.
    // Zero bytes do not appear in the text read back.
    for (const auto& c : cases) {
        auto tag = TagFor("ComponentsConfiguration");
        tag->SetAsString(c.text);
        EXPECT_EQ(tag->RawData, c.bytes) << c.text;
        EXPECT_EQ(tag->GetAsString(), c.back) << c.text;
    }
}

TEST(XPTag, LittleEndianUtf16WhateverTheOrder) {
    auto tag = TagFor("XPKeywords", true);
    // XP tags are read as UTF-16 little-endian even though this tag is big-endian. The final zero
    // character stays in the result as one zero byte, so the result is 5 bytes: 'a', the two-byte
    // umlaut, 'b' and the zero.
    tag->SetRawData(Raw(std::string("a\0\xE4\0b\0\0\0", 8)));
    EXPECT_EQ(tag->GetAsString(), std::string("a\xC3\xA4"
                                              "b\0",
                                              5));
}

TEST(DateTimeTag, ReadAndWrite) {
    auto tag = TagFor("DateTimeOriginal");
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"2023:07:14 09:05:00", "2023-07-14 09:05:00"},
                 {"2023:07:14", "2023-07-14 00:00:00"},
                 {"2023:07:14 09", "0000-00-00 00:00:00"},
                 {"2023:02:30 09:05:00", "0000-00-00 00:00:00"},
                 {"    :  :     :  :  ", "0000-00-00 00:00:00"}};
    for (const auto& c : cases) {
        // The stored form uses colons and ends with a zero, and it is shown with dashes. A date
        // without a time reads as midnight. A partial time, an impossible date such as 30
        // February, or a field of blanks reads as all zeros.
        tag->SetRawData(Raw(std::string(c.stored) + '\0'));
        EXPECT_EQ(tag->GetAsString(), c.shown) << c.stored;
    }
    tag->SetAsString("2024-02-29 23:59:58");
    // Writing turns the dashes back into colons and adds the closing zero: 19 characters plus 1
    // gives 20 bytes.
    EXPECT_EQ(tag->RawData, Raw(std::string("2024:02:29 23:59:58\0", 20)));
    EXPECT_THROW(tag->SetAsString("29.02.2024"), EImgMetaConversion);
    // When a string fails to convert, the exception is thrown before anything is stored, so the
    // earlier value is kept.
    EXPECT_EQ(tag->RawData, Raw(std::string("2024:02:29 23:59:58\0", 20)));
    // FormatString changes only how the value is shown; the stored bytes stay in the EXIF form.
    tag->FormatString = "dd.mm.yyyy";
    EXPECT_EQ(tag->GetAsString(), "29.02.2024");
}

TEST(GpsPosition, DegreesMinutesSeconds) {
    auto tag = TagFor("GPSLatitude");
    // The position is three rationals, for degrees, minutes and seconds. As a float it is degrees
    // + minutes/60 + seconds/3600; with these values that is 48 + 8/60 + 12.345/3600.
    tag->SetAsRationalArray({{48, 1}, {8, 1}, {12345, 1000}});
    EXPECT_EQ(tag->GetAsString(), "48\xC2\xB0 8' 12.345\"");
    EXPECT_NEAR(tag->GetAsFloat(), 48 + 8.0 / 60 + 12.345 / 3600, 1e-12);
    tag->SetAsFloat(-48.5);
    // The sign is not stored: -48.5 becomes 48 degrees, 30 minutes and 0 seconds.
    EXPECT_EQ(tag->GetAsRationalArray(), (std::vector<TRationalValue>{{48, 1}, {30, 1}, {0, 1}}));
    tag->SetAsString("12 30 15.5");
    EXPECT_NEAR(tag->GetAsFloat(), 12 + 30.0 / 60 + 15.5 / 3600, 1e-9);
    // An empty string leaves the earlier position in place instead of clearing it.
    tag->SetAsString("");
    EXPECT_NEAR(tag->GetAsFloat(), 12 + 30.0 / 60 + 15.5 / 3600, 1e-9);
    try {
        tag->SetAsString("north");
        FAIL();
    } catch (const EImgMeta& e) {
        EXPECT_STREQ(e.what(), "\"north\" is not a valid GPS position string.");
    }
    auto empty = TagFor("GPSLongitude");
    EXPECT_EQ(empty->GetAsString(), "");
    // This is a single little-endian rational, 10/1. The minutes and seconds are missing and count
    // as zero.
    empty->SetRawData(std::vector<uint8_t>{10, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(empty->GetAsFloat(), 10.0);  // missing minutes and seconds count as 0
}

TEST(Exposure, TimesShutterAndAperture) {
    auto exposure = TagFor("ExposureTime");
    const struct {
        TRationalValue r;
        const char* text;
    } times[] = {{{1, 250}, "1/250s"}, {{5, 2}, "2.5s"}, {{15, 1}, "15s"}, {{0, 1}, "(manual)"}, {{1, 0}, ""}};
    for (const auto& t : times) {
        exposure->SetAsRational(t.r);
        EXPECT_EQ(exposure->GetAsString(), t.text);
    }
    exposure->SetAsString("1/60");
    EXPECT_EQ(exposure->GetAsRational(), (TRationalValue{1, 60}));
    // The decimal comma and the unit are accepted, and 0.5 is stored reduced to 1/2.
    exposure->SetAsString("0,5 s");
    EXPECT_EQ(exposure->GetAsRational(), (TRationalValue{1, 2}));
    EXPECT_THROW(exposure->SetAsString("1/"), EImgMetaConversion);
    exposure->SetAsRational({5, 2});
    // FormatString holds two patterns separated by ';'. The first is used for times below one
    // second, with the reciprocal, and the second for the rest, so 5/2 gives "2.50 s" and 1/8
    // gives "1/8 s".
    exposure->FormatString = "1/%.0f s;%.2f s";
    EXPECT_EQ(exposure->GetAsString(), "2.50 s");
    exposure->SetAsRational({1, 8});
    EXPECT_EQ(exposure->GetAsString(), "1/8 s");
    // Shown in the user's number format, which is English in every
    // interface language; a decimal comma is read as well.
    exposure->FormatString.clear();
    exposure->SetAsRational({5, 2});
    EXPECT_EQ(exposure->GetAsString(), "2.5s");
    exposure->SetAsString("2,5");
    EXPECT_EQ(exposure->GetAsRational(), (TRationalValue{5, 2}));

    auto shutter = TagFor("ShutterSpeedValue");
    // The shutter speed is stored as an APEX value, so 8/1 means 2^-8 seconds, shown as 1/256s.
    shutter->SetRawData(std::vector<uint8_t>{8, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(shutter->GetAsString(), "1/256s");
    EXPECT_DOUBLE_EQ(shutter->GetAsFloat(), 1.0 / 256);
    shutter->SetAsString("1/125");
    EXPECT_NEAR(shutter->GetAsFloat(), 1.0 / 125, 1e-9);
    TRationalValue stored;
    // The qualified call skips any override and returns the rational that is actually stored. For
    // 1/125 that rational is close to log2(125), about 6.966.
    static_cast<TFloatTag*>(shutter.get())->TFloatTag::GetRationalItem(0, stored);
    EXPECT_NEAR(double(stored.Numerator) / stored.Denominator, std::log2(125.0), 1e-6);
    shutter->SetRawData(std::vector<uint8_t>{0, 0, 0, 0x80, 1, 0, 0, 0});
    EXPECT_EQ(shutter->GetAsString(), "(manual)");

    auto aperture = TagFor("ApertureValue");
    // The aperture is the APEX value v, shown as the f-number 2^(v/2). A stored 4 gives 2^2 = 4.0
    // and a stored 5 gives 2^2.5 ≈ 5.657, shown as F/5.7.
    aperture->SetRawData(std::vector<uint8_t>{4, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(aperture->GetAsFloat(), 4.0);
    EXPECT_EQ(aperture->GetAsString(), "F/4.0");
    aperture->SetRawData(std::vector<uint8_t>{5, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_NEAR(aperture->GetAsFloat(), std::exp2(2.5), 1e-9);
    EXPECT_EQ(aperture->GetAsString(), "F/5.7");
    // SetAsFloat stores 2·log2(2.8) as a rational, and converting it back gives 2.8 within 1e-6.
    aperture->SetAsFloat(2.8);
    EXPECT_NEAR(aperture->GetAsFloat(), 2.8, 1e-6);
    EXPECT_EQ(aperture->GetAsString(), "F/2.8");
}

}  // namespace

// Tag texts are formatted on worker threads (the index rebuild reads
// documents side by side): every thread gets the same text, in the user's
// settings, which are the English ones.
TEST(UserFormatSettings, TagTextsFromSeveralThreadsAreTheSame) {
    const FormatSettings& user = UserFormatSettings();
    EXPECT_EQ(user.DecimalSeparator, '.');
    EXPECT_EQ(user.ThousandSeparator, ',');
    EXPECT_EQ(user.ShortDateFormat, "M/d/yyyy");
    std::vector<std::thread> readers;
    // The counter is atomic because all four threads increment it.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            auto exposure = TagFor("ExposureTime");
            exposure->SetAsRational({5, 2});
            auto taken = TagFor("DateTimeOriginal");
            taken->SetAsString("2024-02-29 13:45:10");
            for (int i = 0; i < 200; ++i) {
                if (exposure->GetAsString() != "2.5s") ++wrong;
                if (taken->GetAsString() != "2024-02-29 13:45:10") ++wrong;
            }
        });
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(wrong, 0);
}
