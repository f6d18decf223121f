// The text order's engine against its plain version (a std::stable_sort with
// the same comparison) over sets of texts made to reach every road through it.

#include "platform/text_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text_compare.h"

using namespace platform;

namespace {

// Texts made of random pieces, after a common beginning in most of them;
// every tenth is repeated further on.
std::vector<std::string> MadeTexts(const std::vector<std::string>& pieces, const std::string& common, size_t count,
                                   unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> texts;
    while (texts.size() < count) {
        std::string t = rng() % 5 ? common : "";
        for (unsigned n = rng() % 8; n > 0; --n) t += pieces[rng() % pieces.size()];
        texts.push_back(t);
        if (rng() % 10 == 0 && texts.size() < count) texts.insert(texts.begin() + long(rng() % texts.size()), t);
    }
    return texts;
}

struct OrderCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string common;
};

const std::vector<OrderCase>& OrderCases() {
    static const std::vector<OrderCase> cases = {
        {"ties and empty texts", {"a", "b", ""}, ""},
        {"case only", {"a", "A", "b", "B", "z", "Z"}, ""},
        {"around the capitals", {"@", "A", "Z", "[", "`", "a", "z", "{", "\x7F", " ", "\x01"}, ""},
        {"digits", {"0", "1", "2", "9", "10", "Year", "year", "-", "."}, "document-"},
        // Keys that end just before, at and after a window of 24 bytes, and
        // beginnings shared past one and two windows.
        {"equal prefixes", {"x", "X", "y", "-", "0123456789abcdefghijklm", "0123456789ABCDEFGHIJKLMN"}, ""},
        // Keys that end just before, at and after a window of 24 or of 32 bytes.
        {"window edges",
         {"a", "A", "-", std::string(23, 'k'), std::string(24, 'K'), std::string(31, 'k'), std::string(32, 'k'),
          std::string(33, 'K')},
         "k"},
        {"long common beginning", {"a", "B", "1", "/", ";"}, "/home/user/Documents/folder-1/sub-folder-2/"},
        {"non-ASCII UTF-8",
         {"a", "A", "\xC3\xA4", "\xC3\x84", "s", "\xC3\x9F", "ss", "e", "\xC3\xA9", "\xD0\x96", "\xD0\xB6", "\xCE\xA3",
          "\xCF\x83", "\xC5\x81", "\xE2\x82\xAC", "z"},
         "tag-"},
        {"damaged UTF-8", {"a", "\xFF", "\xC3", "\x80", "\xE2\x82", "b"}, ""},
        {"zero bytes", {"a", "A", std::string("\0", 1), std::string("\0\xC3\xA4", 3), "b", ""}, "tag"},
    };
    return cases;
}

std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
    return std::vector<std::string_view>(texts.begin(), texts.end());
}

// The ranks agree with the plain order: equal texts share a rank, the next
// different text in the order has the next one.
void ExpectRanksFollow(const std::vector<std::string_view>& texts, const std::vector<uint32_t>& order,
                       const TextRanks& ranks, const std::string& label) {
    ASSERT_EQ(ranks.rank.size(), texts.size()) << label;
    uint32_t want = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && texts[order[i]] != texts[order[i - 1]]) ++want;
        ASSERT_EQ(ranks.rank[order[i]], want) << label << " at " << i;
    }
    EXPECT_EQ(ranks.count, texts.empty() ? 0u : want + 1) << label;
}

}  // namespace

TEST(TextOrder, EngineGivesThePlainStableSortsOrderAndRanks) {
    for (const OrderCase& c : OrderCases())
        for (const size_t count : {0, 1, 7, 60, 700, 6000}) {
            const std::string label = std::string(c.name) + ", " + std::to_string(count) + " texts";
            const std::vector<std::string> texts = MadeTexts(c.pieces, c.common, count, unsigned(count));
            const std::vector<std::string_view> views = Views(texts);
            const std::vector<uint32_t> plain = PlainTextOrder(views);
            ASSERT_EQ(TextOrder(views), plain) << label;
            ExpectRanksFollow(views, plain, RanksOfTexts(views), label);
        }
}

TEST(TextOrder, LargeRandomSetsOfDistinctAndOfRepeatedTexts) {
    // Mostly distinct texts (file names, tag lists) and texts that repeat
    // much (folders, dates) take different roads to their ranks.
    std::mt19937 rng(5);
    std::vector<std::string> distinct, repeated;
    for (int i = 0; i < 60000; ++i) {
        const unsigned n = rng();
        distinct.push_back((n % 3 ? "document-" : "Document-") + std::to_string(n % 100000) +
                           (n % 7 ? ".pdf" : ".PDF"));
        repeated.push_back("/home/user/Documents/folder-" + std::to_string(n % 300) + (n % 2 ? "/" : "/\xC3\xA4/"));
    }
    for (const auto* texts : {&distinct, &repeated}) {
        const std::vector<std::string_view> views = Views(*texts);
        const std::vector<uint32_t> plain = PlainTextOrder(views);
        ASSERT_EQ(TextOrder(views), plain);
        ExpectRanksFollow(views, plain, RanksOfTexts(views), texts == &distinct ? "distinct" : "repeated");
    }
}

TEST(TextOrder, CompareTextOrderIsTextSortsBeforesStableSort) {
    // With zero bytes the compare keys order differently from CompareText.
    for (const OrderCase& c : OrderCases()) {
        const std::vector<std::string> texts = MadeTexts(c.pieces, c.common, 3000, 3);
        const std::vector<std::string_view> views = Views(texts);
        std::vector<uint32_t> want(views.size());
        for (size_t i = 0; i < want.size(); ++i) want[i] = uint32_t(i);
        std::stable_sort(want.begin(), want.end(),
                         [&](uint32_t a, uint32_t b) { return TextSortsBefore(views[a], views[b]); });
        EXPECT_EQ(CompareTextOrder(views), want) << c.name;
    }
}

TEST(TextOrder, SortByRanksOfAllDistinctTextsPlacesEachByItsRank) {
    // Every row a rank of its own: the rows in rank order. A list that names
    // one row twice (and leaves another out) is still sorted, not placed.
    TextRanks ranks;
    ranks.rank = {3, 0, 4, 1, 2};
    ranks.count = 5;
    for (const bool descending : {false, true}) {
        std::vector<size_t> all = {4, 3, 2, 1, 0}, twice = {4, 1, 2, 1, 0};
        SortByRanks(all, ranks, descending);
        SortByRanks(twice, ranks, descending);
        EXPECT_EQ(all, descending ? std::vector<size_t>({2, 0, 4, 3, 1}) : std::vector<size_t>({1, 3, 4, 0, 2}));
        EXPECT_EQ(twice, descending ? std::vector<size_t>({2, 0, 4, 1, 1}) : std::vector<size_t>({1, 1, 4, 0, 2}));
    }
}

TEST(TextOrder, SortByRanksIsAStableSortByRankEitherWay) {
    // Rank counts that take one, two and three passes.
    std::mt19937 rng(9);
    for (const uint32_t count : {1u, 2u, 50u, 3000u, 1u << 20, 1u << 30}) {
        TextRanks ranks;
        ranks.count = count;
        for (int i = 0; i < 5000; ++i)
            ranks.rank.push_back(uint32_t(rng() % std::min(count, 4000u)) * (count / 4000 + 1));
        for (uint32_t& r : ranks.rank) r = std::min(r, count - 1);
        for (const bool descending : {false, true}) {
            std::vector<size_t> items;
            for (size_t i = 0; i < ranks.rank.size(); i += 1 + rng() % 3) items.push_back(i);
            std::shuffle(items.begin(), items.end(), rng);
            std::vector<size_t> want = items;
            std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) {
                return descending ? ranks.rank[a] > ranks.rank[b] : ranks.rank[a] < ranks.rank[b];
            });
            SortByRanks(items, ranks, descending);
            EXPECT_EQ(items, want) << count << (descending ? " descending" : " ascending");
        }
    }
}
