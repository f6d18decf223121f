#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/text_codec.h"
#include "platform/text_compare.h"
#include "platform/text_helpers.h"
#include "platform/text_order.h"

using namespace platform;

TEST(TextCodec, Utf16BothByteOrdersWithSurrogates) {
    const std::string text = "Ab\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // A b ä € 😀
    for (Endian e : {Endian::Little, Endian::Big}) {
        const auto bytes = Utf8ToUtf16(text, e);
        EXPECT_EQ(bytes.size(), 12u);  // five units + one surrogate pair
        EXPECT_EQ(Utf16ToUtf8(bytes, e), text);
    }
    const auto bom = Utf8ToUtf16("H", Endian::Big, true);
    EXPECT_EQ(bom, (std::vector<uint8_t>{0xFE, 0xFF, 0x00, 0x48}));
    // A lone surrogate and an odd last byte do not throw.
    const uint8_t lone[] = {0x00, 0xD8, 0x41, 0x00, 0x42};
    EXPECT_EQ(Utf16ToUtf8(lone, Endian::Little),
              "\xEF\xBF\xBD"
              "A");
}

TEST(TextCodec, SingleByteCodePages) {
    struct Case {
        std::string bytes;
        std::string latin1, cp1252;
    } cases[] = {
        {"\xE4\xF6\xFC\xDF", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
        {"\x80", "\xC2\x80", "\xE2\x82\xAC"},  // euro sign only in Windows-1252
        {"\x93x\x94", "\xC2\x93x\xC2\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"\x81", "\xC2\x81", "\xC2\x81"},  // unassigned in Windows-1252
        {"plain", "plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Latin1ToUtf8(c.bytes), c.latin1);
        EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.cp1252);
        EXPECT_EQ(Utf8ToLatin1(c.latin1).value(), c.bytes);
        EXPECT_EQ(Utf8ToCp1252(c.cp1252).value(), c.bytes);
    }
    EXPECT_FALSE(Utf8ToLatin1("\xE2\x82\xAC").has_value());
    EXPECT_FALSE(Utf8ToCp1252("\xE4\xB8\xAD").has_value());
}

TEST(TextCodec, Utf8ValidityAndPrefix) {
    EXPECT_TRUE(IsValidUtf8("a\xC3\xA4"));
    EXPECT_FALSE(IsValidUtf8("\xE4"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ(DecodeUtf8("a\xFF"
                         "b"),
              (std::u32string{U'a', 0xFFFD, U'b'}));
    const std::string s =
        "ab\xE2\x82\xAC"
        "c";  // a b € c
    EXPECT_EQ(Utf8Prefix(s, 2), "ab");
    EXPECT_EQ(Utf8Prefix(s, 3), "ab");
    EXPECT_EQ(Utf8Prefix(s, 4), "ab");
    EXPECT_EQ(Utf8Prefix(s, 5), "ab\xE2\x82\xAC");
    EXPECT_EQ(Utf8Prefix(s, 99), s);
}

TEST(TextCompare, IgnoresCaseAndSortsAccentsBesideTheirLetters) {
    EXPECT_EQ(CompareText("Apfel", "apfel"), 0);
    EXPECT_EQ(CompareText("\xC3\x84pfel", "\xC3\xA4PFEL"), 0);  // Äpfel / äPFEL
    EXPECT_NE(CompareText("\xC3\xA4pfel", "apfel"), 0);
    EXPECT_LT(CompareText("apfel", "\xC3\xA4pfel"), 0);
    EXPECT_LT(CompareText("\xC3\xA4pfel", "birne"), 0);  // ä before b
    EXPECT_LT(CompareText("a", "ab"), 0);
    EXPECT_LT(CompareText("Zebra", "zeppelin"), 0);
    EXPECT_EQ(FoldCase("\xC3\x9C"
                       "BER"),
              "\xC3\xBC"
              "ber");
}

TEST(TextCompare, CompareKeysSortAsCompareTextDoes) {
    // Every pair of short texts over letters that fold, carry accents or are
    // plain, compared both ways.
    const std::vector<std::string> letters = {"a", "A", "\xC3\xA4", "\xC3\x84", "s", "\xC3\x9F", "b", "z", " ", "\xFF"};
    std::vector<std::string> texts = {""};
    for (const auto& x : letters) {
        texts.push_back(x);
        for (const auto& y : letters) texts.push_back(x + y);
    }
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& a : texts)
        for (const auto& b : texts)
            ASSERT_EQ(sign(CompareKey(a).compare(CompareKey(b))), sign(CompareText(a, b))) << a << " / " << b;
}

TEST(TextCompare, SortTextsGivesTheOrderOfCompareTextAndInTextOrderKnowsIt) {
    // Texts that share long beginnings, end early, differ in case or accents,
    // hold the characters next to the capitals, repeat, are empty or hold a zero byte: SortTexts must give what a sort
    // by CompareText (ties in byte order) gives.
    const std::vector<std::string> pieces = {"a", "A", "b", "\xC3\xA4", "\xC3\x84", "e", "\xC3\xA9", "z", "/", "-", "0",
                                             "9", " ", "\x01", "folder-", "document-", "\xC3\x9F", "ss",
                                             // around the capitals, where lower-casing starts and stops
                                             "@", "Z", "[", "`", "{", "\x7F"};
    std::mt19937 rng(11);
    auto reference = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            const int c = CompareText(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        return v;
    };
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> texts;
        const std::string common = round % 2 ? "/home/user/Documents/folder-" : "";
        const size_t count = round < 20 ? 30 + rng() % 40 : 500 + rng() % 3000;
        for (size_t i = 0; i < count; ++i) {
            std::string t = rng() % 5 ? common : "";
            for (unsigned n = rng() % 12; n > 0; --n) t += pieces[rng() % pieces.size()];
            texts.push_back(t);
            if (rng() % 10 == 0) texts.push_back(t);  // an exact duplicate
        }
        if (round == 39) texts.push_back(std::string("with\0zero", 9));
        const auto want = reference(texts);
        SortTexts(texts);
        ASSERT_EQ(texts, want) << "round " << round;
        // The sorted list is in order; with two neighbours of different
        // places swapped it is not.
        std::vector<std::string_view> views(want.begin(), want.end());
        ASSERT_TRUE(InTextOrder(views)) << "round " << round;
        for (int swaps = 0; swaps < 20; ++swaps) {
            const size_t i = rng() % (views.size() - 1);
            if (!TextSortsBefore(views[i], views[i + 1])) continue;
            std::swap(views[i], views[i + 1]);
            ASSERT_FALSE(InTextOrder(views)) << "round " << round << ": " << views[i] << " | " << views[i + 1];
            std::swap(views[i], views[i + 1]);
        }
    }
}

TEST(TextCompare, TrimDropsSpacesAndControlCharactersAtBothEnds) {
    const struct {
        std::string_view in, out;
    } cases[] = {{"  a b \t\r\n", "a b"}, {"", ""}, {" \x01 ", ""}, {"\xC3\xA4 ", "\xC3\xA4"}, {"x", "x"}};
    for (const auto& c : cases) EXPECT_EQ(Trim(c.in), c.out) << c.in;
    // Long blank runs are passed over a word at a time: every alignment, and
    // nothing before them goes, a byte of a UTF-8 sequence or DEL neither.
    for (const std::string last :
         {"x", "\x7F", "\x21", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"})
        for (const size_t blanks : {0, 1, 7, 8, 9, 16, 17, 2051}) {
            std::string text = " \t" + last;
            for (size_t i = 0; i < blanks; ++i) text += " \n\t\r\x01"[i % 5];
            EXPECT_EQ(platform::TrimEnd(text), " \t" + last) << blanks;
            EXPECT_EQ(Trim(text), last) << blanks;
        }
}

TEST(TextHelpers, ReadDigitsTakesExactlyTheDigitsOfTheField) {
    const struct {
        std::string_view text;
        size_t at, count;
        bool ok;
        int value;
    } cases[] = {
        {"20240229", 0, 4, true, 2024}, {"20240229", 4, 2, true, 2},
        {"20240229", 6, 2, true, 29},   {"2024", 2, 3, false, -1},  // past the end
        {"2024", 5, 1, false, -1},                                  // start past the end
        {" 024", 0, 4, false, -1},                                  // no blanks
        {"+024", 0, 4, false, -1},                                  // no sign
        {"$1F0", 0, 4, false, -1},                                  // no hexadecimal
        {"12a4", 0, 4, false, -1},
    };
    for (const auto& c : cases) {
        int value = -1;
        EXPECT_EQ(ReadDigits(c.text, c.at, c.count, value), c.ok) << c.text << " at " << c.at;
        EXPECT_EQ(value, c.value) << c.text << " at " << c.at;
    }
}

TEST(TextHelpers, ZeroPaddedAndStartsWith) {
    EXPECT_EQ(ZeroPadded(5, 2), "05");
    EXPECT_EQ(ZeroPadded(2024, 2), "2024");
    EXPECT_EQ(ZeroPadded(17, 10), "0000000017");
    const uint8_t jfif[] = {'J', 'F', 'I', 'F', 0, 1};
    EXPECT_TRUE(StartsWith(jfif, {"JFIF\0", 5}));
    EXPECT_FALSE(StartsWith(jfif, {"JFXX\0", 5}));
    EXPECT_FALSE(StartsWith(std::span(jfif, 3), "JFIF"));
    EXPECT_TRUE(StartsWith(jfif, ""));
}

// Folder names as a desktop file manager orders them: numbers by value,
// letters without regard to case.
TEST(TextCompare, NaturalOrderComparesNumbersByValue) {
    const std::vector<std::string> sorted = {
        "2023-1", "2023-2", "2023-10", "Archiv", "Ärger",  "scan",    "Scan 2",    "Scan 10",
        "Year1",  "Year2",  "year2",   "Year10", "Year19", "Year100", "Year0100a", "Zeta",
    };
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(platform::NaturalSortsBefore(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(platform::NaturalSortsBefore(sorted[i + 1], sorted[i])) << sorted[i + 1] << " < " << sorted[i];
    }
    std::vector<std::string> shuffled(sorted.rbegin(), sorted.rend());
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) { return platform::NaturalSortsBefore(a, b); });
    EXPECT_EQ(shuffled, sorted);
    // Equal numbers of other lengths compare equal; the names still get one order.
    EXPECT_EQ(platform::CompareNatural("file007", "FILE7"), 0);
    EXPECT_NE(platform::NaturalSortsBefore("file007", "FILE7"), platform::NaturalSortsBefore("FILE7", "file007"));
    // Numbers longer than any integer.
    EXPECT_LT(platform::CompareNatural("n99999999999999999999999", "n100000000000000000000000"), 0);
    EXPECT_EQ(platform::CompareNatural("", ""), 0);
    EXPECT_LT(platform::CompareNatural("", "a"), 0);
}
