// The formatter that turns tag values into text: printf-like directives,
// general floats of 15 digits, rounding and separators independent of the
// process locale.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_text.h"

using namespace imagemeta;

namespace {

// One row of the directive table: a format string, the arguments it consumes in order or by index,
// and the exact text Format must return for them.
struct FormatCase {
    const char* fmt;
    std::vector<FormatArg> args;
    const char* expected;
};

// The rows pin the rules: "%f" with no precision gives two decimals (1/3 becomes "0.33"); halves
// round away from zero (0.5 to "1", -2.5 to "-3"); a negative result that rounds to zero loses its
// sign; "%x" of -1 gives eight upper-case digits; "%e" gives 15 significant digits and a
// three-digit signed exponent. "%1:s %0:s %s" yields "y x y" because a plain directive takes the
// argument after the last indexed one.
TEST(ValueText, Directives) {
    const FormatCase cases[] = {
        {"%2:.1f mm", {5, 1, 5.0}, "5.0 mm"},
        {"F/%2:.1f", {28, 10, 2.8}, "F/2.8"},
        {"%2:f", {1, 3, 1.0 / 3}, "0.33"},
        {"%d mm", {35}, "35 mm"},
        {"%0:.0f\xC2\xB0 %1:.0f' %2:.3f\"", {48.0, 8.0, 12.345}, "48\xC2\xB0 8' 12.345\""},
        {"%.0fs", {15.0}, "15s"},
        {"%.1fs", {2.5}, "2.5s"},
        {"1/%.0fs", {250.0}, "1/250s"},
        {"%.2d%.2d", {1, 0}, "0100"},
        {"%.2d%.2d", {5, 30}, "0530"},
        {"$%.04x", {0x9286}, "$9286"},
        {"$%.4x", {0x12}, "$0012"},
        {"$FF%.2x", {0xE1}, "$FFE1"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%d", {-42}, "-42"},
        {"%.3d", {-7}, "-007"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%s and %s", {"a", "b"}, "a and b"},
        {"%.2s", {"abcdef"}, "ab"},
        {"100%%", {}, "100%"},
        {"%1:s %0:s %s", {"x", "y"}, "y x y"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.000123456}, "-1.23E-004"},
        {"%g", {0.1}, "0.1"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0f", {0.5}, "1"},
        {"%.0f", {2.5}, "3"},
        {"%.0f", {-2.5}, "-3"},
        {"%.2f", {0.125}, "0.13"},
        {"%.2f", {-0.001}, "0.00"},
        {"%.1f", {std::numeric_limits<double>::quiet_NaN()}, "Nan"},
        {"%.1f", {-std::numeric_limits<double>::infinity()}, "-Inf"},
    };
    // Streaming the format string into the failure message shows which row of the table failed.
    for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << c.fmt;
}

// Every mismatch raises EImgMetaConversion: a float for "%d", an integer for "%f" (no implicit
// widening), a number for "%s", too few arguments, an index past the last argument, an unknown
// directive, and a lone "%" at the end.
TEST(ValueText, MismatchedArgumentsRaise) {
    EXPECT_THROW(Format("%d", {1.5}), EImgMetaConversion);
    EXPECT_THROW(Format("%f", {1}), EImgMetaConversion);
    EXPECT_THROW(Format("%s", {1}), EImgMetaConversion);
    EXPECT_THROW(Format("%d %d", {1}), EImgMetaConversion);
    EXPECT_THROW(Format("%5:d", {1}), EImgMetaConversion);
    EXPECT_THROW(Format("%q", {1}), EImgMetaConversion);
    EXPECT_THROW(Format("%", {1}), EImgMetaConversion);
}

// Fixed notation is kept while it fits 15 significant digits and the exponent is not below -5: 15
// integer digits stay plain, 16 switch to "E15", 0.00001 stays plain but 0.000001 becomes "1E-6".
// Exponents carry no plus sign and no padding, and 0.1 + 0.2 prints "0.3" because 15 digits hide
// the binary rounding error.
TEST(ValueText, GeneralFloats) {
    const struct {
        double v;
        const char* expected;
    } cases[] = {
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {72, "72"},
        {-10, "-10"},
        {0, "0"},
        {2.8, "2.8"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {1e20, "1E20"},
        {0.1 + 0.2, "0.3"},
    };
    // The Exif settings give a decimal point, so each expected text uses ".".
    for (const auto& c : cases) EXPECT_EQ(GeneralFloatText(c.v, 15, ExifFormatSettings()), c.expected) << c.v;
}

// Both the decimal and the thousand separator of "%n" and of general floats are taken from the
// settings argument, so the German set gives "2,5s" and "1.234,50".
TEST(ValueText, SeparatorsComeFromTheSettings) {
    const FormatSettings german = GermanFormatSettings();
    EXPECT_EQ(Format("%.1fs", {2.5}, german), "2,5s");
    EXPECT_EQ(Format("%n", {1234.5}, german), "1.234,50");
    EXPECT_EQ(GeneralFloatText(0.25, 15, german), "0,25");
}

// TryParseInt32 accepts leading blanks and a sign, "$" and "0x" hex prefixes and leading zeros,
// but refuses trailing blanks, fractions, a doubled sign and values outside the signed 32-bit
// range; the output value is checked only for rows that parse.
TEST(ValueText, IntegerAndFloatTexts) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } ints[] = {
        {"12", true, 12},
        {" -7", true, -7},
        {"+3", true, 3},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"01", true, 1},
        {"", false, 0},
        {"1 ", false, 0},
        {"1.5", false, 0},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"abc", false, 0},
        {"--1", false, 0},
    };
    for (const auto& c : ints) {
        int32_t v = 0;
        EXPECT_EQ(TryParseInt32(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // TryParseDouble accepts a leading or trailing point and an exponent with a sign, refuses a
    // comma as decimal separator, and needs at least one digit in the mantissa and in any
    // exponent.
    const struct {
        const char* text;
        bool ok;
        double value;
    } floats[] = {
        {"2.8", true, 2.8}, {"-0.5", true, -0.5}, {"+1", true, 1},      {".5", true, 0.5},
        {"12.", true, 12},  {"1e3", true, 1000},  {"1E-2", true, 0.01}, {"1,5", false, 0},
        {"", false, 0},     {".", false, 0},      {"1e", false, 0},     {"x", false, 0},
    };
    for (const auto& c : floats) {
        double v = 0;
        EXPECT_EQ(TryParseDouble(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace
