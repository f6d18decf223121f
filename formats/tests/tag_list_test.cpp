#include "formats/tag_list.h"

#include <gtest/gtest.h>

#include "formats/info.h"

using namespace formats;

namespace {

struct SplitCase {
    char delimiter;
    std::string text;
    std::vector<std::string> entries;  // the list after splitting (sorted)
    std::string joined;                // the list joined again
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << "'" << c.delimiter << "' \"" << c.text << "\""; }

class TagListSplitJoin : public ::testing::TestWithParam<SplitCase> {};

}  // namespace

TEST_P(TagListSplitJoin, SplitsSortsAndJoins) {
    const auto& c = GetParam();
    TagList list = NewTagList(c.delimiter);
    list.SetDelimitedText(c.text);
    EXPECT_EQ(list.Items(), c.entries);
    EXPECT_EQ(list.DelimitedText(), c.joined);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagListSplitJoin,
    ::testing::Values(
        SplitCase{';', "", {}, ""}, SplitCase{';', "b;a;c", {"a", "b", "c"}, "a;b;c"},
        // duplicates without regard to case: the first spelling stays
        SplitCase{';', "Art;art;ART", {"Art"}, "Art"},
        // pieces that differ by a leading space are different entries
        SplitCase{';', "a; a;A", {" a", "a"}, " a;a"},
        // strict delimiter: spaces and commas stay inside entries
        SplitCase{';', "red wine,dry;beer", {"beer", "red wine,dry"}, "beer;red wine,dry"},
        // empty pieces: at most one empty entry, sorted first
        SplitCase{';', "a;;b;", {"", "a", "b"}, ";a;b"}, SplitCase{';', ";", {""}, "\"\""},
        // quoting: a space-separated tag holding a space comes back whole
        SplitCase{' ', "\"red wine\" beer", {"beer", "red wine"}, "beer \"red wine\""},
        SplitCase{';', "\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}, "\"say \"\"hi\"\"\";x"},
        SplitCase{',', "\"a,b\",c", {"a,b", "c"}, "\"a,b\",c"},
        // letters with accents sort beside their base letter
        SplitCase{';', "birne;\xC3\xA4pfel;apfel", {"apfel", "\xC3\xA4pfel", "birne"}, "apfel;\xC3\xA4pfel;birne"}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return "case" + std::to_string(param.index); });

TEST(TagList, AddRemoveAndFindIgnoreCase) {
    TagList list(';');
    list.Add("Zebra");
    list.Add("apple");
    EXPECT_EQ(list.Add("APPLE"), 0u);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0], "apple");
    EXPECT_EQ(list.IndexOf("zebra"), 1);
    EXPECT_TRUE(list.Remove("ZEBRA"));
    EXPECT_FALSE(list.Remove("zebra"));
    EXPECT_EQ(list.DelimitedText(), "apple");
}

TEST(TagSeparators, Detect) {
    struct {
        const char* text;
        char expected;
    } detect[] = {{"", ';'}, {"one", ';'}, {"a b", ' '}, {"a,b c", ','}, {"a;b,c d", ';'}, {"a, b", ','}};
    for (const auto& c : detect) EXPECT_EQ(DetectSeparator(c.text), c.expected) << c.text;
}

TEST(TagSeparators, RemoveChar) {
    EXPECT_EQ(RemoveChar("a,,b,c,", ','), "abc");
    EXPECT_EQ(RemoveChar("abc", ';'), "abc");
    EXPECT_EQ(RemoveChar("", ';'), "");
}

TEST(AutoComplete, CompletesFromTheFirstFittingCandidate) {
    const std::vector<std::string> sorted = {"Art", "Artwork", "Beer"};
    const std::vector<std::string> idOrder = {"Work", "wood"};  // the index's tags by ID
    const std::vector<std::string> byName = {"wood", "Work"};   // the same, sorted
    const std::string mueller = "M\xC3\xBCller";
    struct Case {
        std::string typed;
        const std::vector<std::string>* candidates;
        std::optional<Completion> expected;
    } cases[] = {
        // the first letters, in any case, complete to the shorter tag; the typed part keeps its spelling
        {"ar", &sorted, Completion{"art", 2, 1}},
        {"ARTw", &sorted, Completion{"ARTwork", 4, 3}},
        // the whole shorter tag is complete: a longer one that follows is not proposed
        {"Art", &sorted, std::nullopt},
        {"aRT", &sorted, std::nullopt},
        {"", &sorted, std::nullopt},
        {"x", &sorted, std::nullopt},
        {"Beers", &sorted, std::nullopt},
        // the candidates' order decides: ID order in the Find tab, sorted in the filter
        {"wo", &idOrder, Completion{"work", 2, 2}},
        {"wo", &byName, Completion{"wood", 2, 2}},
        // only A..Z are folded; the added part is the rest of the candidate in bytes
        {"M\xC3\xBC", nullptr, Completion{mueller, 3, 4}},
        {"m\xC3\xBC", nullptr, Completion{"m\xC3\xBCller", 3, 4}},
        {"M\xC3\x9C", nullptr, std::nullopt},
    };
    const std::vector<std::string> umlaut = {mueller};
    for (const auto& c : cases)
        EXPECT_EQ(AutoComplete(c.typed, c.candidates ? *c.candidates : umlaut), c.expected) << c.typed;
}

TEST(Info, ClearInfoResetsAllButTheKindAndTheReadersScratch) {
    Info info;
    info.FileType = ftOoxml;
    info.Title = "t";
    info.Category = "c";
    info.IsPdf = false;
    info.InfoObj = info.RootObj = info.EncryptObj = info.MetadataObj = 5;
    info.StartXRef = 100;
    info.PrevXRef = 9;
    info.Encrypted = true;
    info.XRefEntries.push_back({});
    ClearInfo(info);
    EXPECT_EQ(info.FileType, ftOoxml);
    EXPECT_TRUE(info.Title.empty());
    EXPECT_TRUE(info.Category.empty());
    EXPECT_TRUE(info.IsPdf);
    EXPECT_FALSE(info.Encrypted);
    for (int32_t v : {info.InfoObj, info.RootObj, info.EncryptObj, info.MetadataObj, info.StartXRef, info.PrevXRef})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(info.XRefEntries.size(), 1u);
}

// ---- The one reading of a tag text, and the text that reads back.

TEST(TagsOfText, ReadsADocumentsTextAtTheSeparatorFoundInIt) {
    struct Case {
        std::string text;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"", {}},
        {"  ", {}},
        {"alpha", {"alpha"}},
        // another program's separators
        {"alpha beta", {"alpha", "beta"}},
        {"money,plan", {"money", "plan"}},
        {"money, plan", {"money", "plan"}},
        {"a;b gamma;c", {"a", "b gamma", "c"}},
        {"Smith, John;Doe", {"Doe", "Smith, John"}},
        // a lone tag held whole by the separator after it
        {"In progress;", {"In progress"}},
        {"New York,", {"New York"}},
        {"\"New York\"", {"New York"}},
        // pieces trimmed, empty ones dropped, each tag once
        {"; a ;;b; ", {"a", "b"}},
        {"Art;art", {"Art"}},
        {"\"a;b\";c", {"a;b", "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TagsOfText(c.text).Items(), c.tags) << c.text;
    // In text order, every piece: what a writer of one element per tag keeps.
    EXPECT_EQ(SplitTagText("b; a;;b"), (std::vector<std::string>{"b", "a", "b"}));
}

TEST(TagTextOf, EveryTagSetReadsBackWithEverySeparator) {
    const std::vector<std::vector<std::string>> sets = {
        {"zeta"},
        {"In progress"},
        {"New York"},
        {"money,plan"},
        {"a;b"},
        {"say \"hi\""},
        {"alpha", "beta gamma",
         "Stra\xC3\x9F"
         "e",
         "zeta"},
        {"Smith, John", "Doe"},
        {"a;b", "c d", "e,f"},
        {"x", "\"quoted\""},
    };
    for (const char separator : kTagSeparators)
        for (const auto& tags : sets) {
            const std::string text = TagTextOf(tags, separator);
            EXPECT_EQ(SplitTagText(text), tags) << "'" << separator << "' " << text;
        }
    EXPECT_EQ(TagTextOf({}, ';'), "");
}

TEST(TagTextOf, UsesTheSeparatorInForceWhereItCarriesTheTags) {
    struct Case {
        std::vector<std::string> tags;
        char separator;
        std::string text;
    };
    const Case cases[] = {
        {{"b", "a"}, ';', "b;a"},
        {{"b", "a"}, ',', "b,a"},
        {{"b", "a"}, ' ', "b a"},
        {{"zeta"}, ',', "zeta"},
        {{"In progress"}, ';', "In progress;"},
        {{"In progress"}, ',', "In progress,"},
        {{"New York"}, ' ', "\"New York\""},
        {{"Smith, John", "Doe"}, ';', "Smith, John;Doe"},
        {{"New York", "Paris"}, ',', "New York,Paris"},
        // a comma inside a tag cannot be carried by spaces: ";" carries it
        {{"money,plan", "x"}, ' ', "money,plan;x"},
        {{"a;b", "c"}, ',', "\"a;b\";c"},
    };
    for (const Case& c : cases) EXPECT_EQ(TagTextOf(c.tags, c.separator), c.text) << c.text;
}

TEST(TypedTags, CutsAtTheSeparatorInForceAndEveryStrongerOne) {
    struct Case {
        std::string typed;
        char separator;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"Work;Home", ';', {"Work", "Home"}},
        {"Work;Home", ',', {"Work", "Home"}},
        {"Work;Home", ' ', {"Work", "Home"}},
        {"New York", ';', {"New York"}},
        {"New York", ',', {"New York"}},
        {"New York", ' ', {"New", "York"}},
        {"Smith, John", ';', {"Smith, John"}},
        {"Smith, John", ',', {"Smith", "John"}},
        {" a ;; A ;b", ';', {"a", "b"}},
        {"", ';', {}},
        // A tag in double quotes stays whole, as it does in a stored text.
        {"\"New York\" Work", ' ', {"New York", "Work"}},
        {"Work,\"Smith; John\"", ',', {"Work", "Smith; John"}},
        {"\"say \"\"hi\"\"\";x", ';', {"say \"hi\"", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedTags(c.typed, c.separator), c.tags) << c.typed << " '" << c.separator << "'";
}
