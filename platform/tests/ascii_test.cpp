#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace platform;

// Only A..Z and a..z change case; bytes of UTF-8 sequences and the
// characters beside the letters ('@', '[', '`', '{') stay as they are,
// whatever locale the process runs under.
TEST(Ascii, ChangesTheCaseOfAsciiLettersOnly) {
    const char* const locale = std::setlocale(LC_ALL, "C.UTF-8");
    struct Case {
        std::string text, lower, upper;
    } cases[] = {
        {"Docx", "docx", "DOCX"},
        {"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
        {"\xC3\x84pfel \xC3\xA4", "\xC3\x84pfel \xC3\xA4", "\xC3\x84PFEL \xC3\xA4"},
        {"Ii\xC4\xB0\xC4\xB1", "ii\xC4\xB0\xC4\xB1", "II\xC4\xB0\xC4\xB1"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LowerAscii(c.text), c.lower) << c.text;
        EXPECT_EQ(UpperAscii(c.text), c.upper) << c.text;
        EXPECT_TRUE(EqualIgnoringAsciiCase(c.lower, c.upper)) << c.text;
    }
    EXPECT_TRUE(EqualIgnoringAsciiCase("docProps/CORE.xml", "docprops/core.XML"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("core.xml", "core.xm"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("\xC3\x84", "\xC3\xA4"));
    if (locale) std::setlocale(LC_ALL, "C");
}
