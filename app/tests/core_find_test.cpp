#include "app/core/find_filter.h"
#include "app/core/find_search.h"
#include "app/core/result_actions.h"
#include "app/core/result_rows.h"
#include "app/core/status_text.h"
#include "app/index/batched_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "app/tests/fake_prompter.h"
#include "platform/ascii.h"
#include "platform/text_compare.h"
#include "platform/text_order.h"
#include "testing/temp_dir.h"

using namespace app;
using Paths = std::vector<std::string>;

namespace {

struct Doc {
    std::string path, keywords, created, modified;
};

// A small index. The pool puts Work and work into "Office", Home and Music
// into "Private Life" (a name with a space).
struct SmallIndex {
    std::map<std::string, std::string> pool = {
        {"Work", "Office"}, {"work", "Office"}, {"Home", "Private Life"}, {"Music", "Private Life"}};
    Catalog c;
    explicit SmallIndex(char separator = ';') {
        c.SetTagSeparator(separator);
        c.SetCategoryOfTag([this](const std::string& tag) {
            auto it = pool.find(tag);
            return it == pool.end() ? std::string() : it->second;
        });
        const Doc docs[] = {
            {"/d/a.pdf", "Work;2024", "2024-01-15", "2024-02-01"},
            {"/d/x/d/a.pdf", "Home", "2023-05-01", "2023-06-01"},
            {"/d/2024/b.docx", "Work;2024", "", ""},
            {"/d/A.pdf", "work", "2024-03-01", "2024-03-02"},
            {"/d/c.mp3", "Music;Home", "D:2024", "2024-01-01"},  // "2024--" does not read
            {"/d/e.jpg", "Travel", "2024-13-45", "2024-01-01"},  // neither does month 13
            {"/d/music/m.pdf", "Loose", "", ""},
        };
        for (const auto& d : docs) {
            formats::Info info;
            info.Keywords = d.keywords;
            info.CreationDate = d.created;
            info.ModDate = d.modified;
            c.AddFileToCatalog(d.path, info);
        }
    }
};

const std::vector<std::string> kAllTypes = FilterDocumentTypes();

FilterChoice And(Paths tags = {}, Paths categories = {}, Paths types = kAllTypes) {
    FilterChoice f;
    f.Tags = std::move(tags);
    f.Categories = std::move(categories);
    f.Types = std::move(types);
    return f;
}

FilterChoice Or(Paths tags, Paths categories = {}) {
    FilterChoice f = And(std::move(tags), std::move(categories), {});
    f.LogicAnd = false;
    return f;
}

FilterChoice Days(FilterChoice f, CalendarDay cf, CalendarDay ct, CalendarDay mf = 0, CalendarDay mt = 0) {
    f.CreatedFrom = cf;
    f.CreatedTo = ct;
    f.ModifiedFrom = mf;
    f.ModifiedTo = mt;
    return f;
}

// A call with the catalog's reads on one thread, or on several threads
// however small the index; afterwards the catalog reads as by default.
template <class Call>
auto ReadsOnOneThread(Catalog& c, Call call) {
    c.SetReadsOnThreadsFrom(SIZE_MAX);
    auto result = call();
    c.SetReadsOnThreadsFrom(BatchedReads::kRowsForThreads);
    return result;
}
template <class Call>
auto ReadsOnThreads(Catalog& c, Call call) {
    c.SetReadsOnThreadsFrom(1);
    auto result = call();
    c.SetReadsOnThreadsFrom(BatchedReads::kRowsForThreads);
    return result;
}

}  // namespace

// A large index is looked through on several threads: the same documents as
// on one, also with removed rows between the live ones.
TEST(FindSearch, PathsAreLookedThroughOnSeveralThreadsAsOnOne) {
    Catalog c;
    Paths all;
    for (int i = 0; i < 3000; ++i) {
        const std::string path = "/archive/" + std::to_string(i % 37) + "/doc-" + std::to_string(i) + ".pdf";
        formats::Info info;
        info.Keywords = i % 5 == 0 ? "doc-1" : "other";
        c.AddFileToCatalog(path, info);
        all.push_back(path);
    }
    for (int i = 0; i < 3000; i += 7) c.RemoveDocument(all[size_t(i)]);
    for (const std::string part : {"doc-1", "/archive/3/", "doc-2999.pdf", "/archive/", "nowhere"}) {
        Paths expected;
        for (size_t i = 0; i < all.size(); ++i)
            if (i % 7 != 0 && (all[i].find(part) != std::string::npos || (part == "doc-1" && i % 5 == 0)))
                expected.push_back(all[i]);
        std::sort(expected.begin(), expected.end());
        const Paths oneThread = ReadsOnOneThread(c, [&] { return SearchTag(c, part); });
        EXPECT_EQ(oneThread, expected) << part;
        EXPECT_EQ(ReadsOnThreads(c, [&] { return SearchTag(c, part); }), oneThread) << part;
    }
}

namespace {

// A document of the large index, as it was made.
struct Made {
    std::string path;
    CalendarDay created;  // 0: none or not readable
    bool removed;
};

// An index of 5000 documents in 37 folders, of eight kinds of name, with
// creation dates missing or unreadable now and then, every seventh removed.
std::vector<Made> FillLargeIndex(Catalog& c) {
    const char* const extensions[] = {".pdf", ".PDF", ".docx", ".Mp3", "", ".", ".tar.gz", ".jpg"};
    std::vector<Made> made;
    for (int i = 0; i < 5000; ++i) {
        const std::string path = "/archive/" + std::to_string(i % 37) + "/doc-" + std::to_string(i) + extensions[i % 8];
        formats::Info info;
        info.Keywords = std::string(i % 5 == 0 ? "doc-1" : "other") + (i % 3 == 0 ? ";third" : "");
        const int day = 1 + i % 28;
        const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
        info.CreationDate = i % 11 == 0 ? "" : i % 13 == 0 ? "2020-01-x" : "2020-01-" + dd;
        info.ModDate = "2021-02-" + dd;
        c.AddFileToCatalog(path, info);
        made.push_back({path, i % 11 == 0 || i % 13 == 0 ? 0 : 20200100 + day, false});
    }
    for (size_t i = 0; i < made.size(); i += 7) {
        c.RemoveDocument(made[i].path);
        made[i].removed = true;
    }
    return made;
}

}  // namespace

// Many documents of a large index are filtered on several threads: the same
// outcome as on one thread, across stretches of thousands of IDs, with
// removed documents.
TEST(FilterResults, ManyDocumentsAreFilteredOnSeveralThreadsAsOnOne) {
    Catalog c;
    const std::vector<Made> made = FillLargeIndex(c);

    // Independently: PDF and MP3 documents created from the 5th to the 20th.
    Paths expected;
    for (const Made& m : made) {
        const std::string upper = platform::UpperAscii(m.path);
        const bool typed = upper.ends_with(".PDF") || upper.ends_with(".MP3");
        if (!m.removed && typed && m.created >= 20200105 && m.created <= 20200120) expected.push_back(m.path);
    }
    platform::SortTexts(expected);
    const FilterChoice typedAndDays = Days(And({}, {}, {"PDF", "MP3"}), 20200105, 20200120);
    EXPECT_EQ(ReadsOnThreads(c, [&] { return FilterResults(c, typedAndDays); }).Paths, expected);

    FilterChoice allButOne = And();
    allButOne.Types.erase(allButOne.Types.begin());
    const FilterChoice choices[] = {typedAndDays,
                                    And(),
                                    allButOne,
                                    Days(And({"other"}, {}, {"PDF", "DOCX", "GZ"}), 0, 20200110),
                                    Days(Or({"doc-1", "third"}), 0, 0, 20210210),
                                    And({"doc-1", "third"}),
                                    Days(And({}, {}, {}), 20200101, 0)};
    for (size_t i = 0; i < std::size(choices); ++i) {
        const FilterOutcome oneThread = ReadsOnOneThread(c, [&] { return FilterResults(c, choices[i]); });
        const FilterOutcome threads = ReadsOnThreads(c, [&] { return FilterResults(c, choices[i]); });
        EXPECT_EQ(threads.Show, oneThread.Show) << "choice " << i;
        EXPECT_EQ(threads.Paths, oneThread.Paths) << "choice " << i;
        EXPECT_EQ(threads.Paths, FilterResults(c, choices[i]).Paths) << "choice " << i;
    }
    EXPECT_FALSE(ReadsOnThreads(c, [&] { return FilterResults(c, And({}, {}, {"PDF"})); }).Paths.empty());
}

// The paths of many documents are copied on several threads as on one: IDs
// out of order, twice, gone and never given give each path once, sorted.
TEST(PathsOfDocIDs, ManyIDsGiveEachPathOnceSortedOnSeveralThreadsAsOnOne) {
    Catalog c;
    FillLargeIndex(c);
    std::vector<int32_t> ids = c.AllDocIDs();
    std::reverse(ids.begin(), ids.end());
    ids.insert(ids.end(), {1, 8, 1'000'000, -3, 2});
    const Paths all = ReadsOnOneThread(c, [&] { return PathsOfDocIDs(c, ids); });
    EXPECT_EQ(ReadsOnThreads(c, [&] { return PathsOfDocIDs(c, ids); }), all);
    ASSERT_EQ(all.size(), c.DocumentCount());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return platform::TextSortsBefore(a, b);
    }));
}

// The grid's rows of many documents of a large index are made on several
// threads: the same rows as on one, across blocks of thousands of paths,
// with removed documents, paths never indexed and tags in categories.
TEST(ResultRows, ManyRowsAreMadeOnSeveralThreadsAsOnOne) {
    Catalog c;
    c.SetCategoryOfTag(
        [](const std::string& tag) { return tag.size() % 3 == 0 ? std::string() : "Group " + tag.substr(0, 2); });
    std::vector<std::string> paths;
    for (int i = 0; i < 9000; ++i) {
        const std::string path = "/archive/" + std::to_string(i % 41) + "/doc-" + std::to_string(i) + ".pdf";
        formats::Info info;
        info.Keywords = "t" + std::to_string(i % 17) + ";Q" + std::to_string(i % 5) + ";zz" + std::to_string(i % 3) +
                        (i % 4 == 0 ? ";t" + std::to_string(i % 17) : "");
        if (i % 6) info.CreationDate = "2020-01-0" + std::to_string(1 + i % 9);
        info.ModDate = "2021-02-03";
        c.AddFileToCatalog(path, info);
        paths.push_back(path);
    }
    for (size_t i = 0; i < paths.size(); i += 9) c.RemoveDocument(paths[i]);
    paths.insert(paths.begin() + 4500, "/never/indexed.pdf");
    std::reverse(paths.begin(), paths.end());

    const auto one = ReadsOnOneThread(c, [&] { return ResultRows(c, paths); });
    const auto several = ReadsOnThreads(c, [&] { return ResultRows(c, paths); });
    ASSERT_EQ(one.size(), paths.size());
    ASSERT_EQ(several.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        ASSERT_EQ(several[i].Path, paths[i]) << i;
        ASSERT_EQ(several[i].Cells, one[i].Cells) << paths[i];
    }
    // One of them in full: tags sorted without regard to case, categories of
    // the tags that have one.
    const auto at = std::find(paths.begin(), paths.end(), "/archive/1/doc-1.pdf") - paths.begin();
    EXPECT_EQ(several[size_t(at)].Cells,
              (std::array<std::string, kResultColumns>{"doc-1.pdf", "/archive/1/", "Group Q1;Group t1", "Q1;t1;zz1",
                                                       "2020-01-02", "2021-02-03"}));
}

TEST(FindSearch, FindsByExactTagAndByPathPart) {
    SmallIndex index;
    const struct {
        std::string text;
        Paths expected;
    } cases[] = {
        // the tag 2024 and the path part 2024; b.docx has both and is listed once
        {"2024", {"/d/2024/b.docx", "/d/a.pdf"}},
        // the tag Music in another case: only the path that holds "music"
        {"music", {"/d/music/m.pdf"}},
        // A.pdf and a.pdf both, ties broken by bytes
        {".pdf", {"/d/A.pdf", "/d/a.pdf", "/d/music/m.pdf", "/d/x/d/a.pdf"}},
        {"work", {"/d/A.pdf"}},
        {"nothing", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SearchTag(index.c, c.text), c.expected) << c.text;

    EXPECT_EQ(CategoryResults(index.c, "Office"), (Paths{"/d/2024/b.docx", "/d/A.pdf", "/d/a.pdf"}));
    EXPECT_EQ(CategoryResults(index.c, "office"), Paths{});
    EXPECT_EQ(CategoryResults(index.c, "Unknown"), Paths{});
}

TEST(FindSearch, KeyListsKeepTagsThatDifferOnlyInCase) {
    SmallIndex index;
    EXPECT_EQ(TagsInIdOrder(index.c), (Paths{"2024", "Work", "Home", "work", "Music", "Travel", "Loose"}));
    EXPECT_EQ(IndexedTags(index.c), (Paths{"2024", "Home", "Loose", "Music", "Travel", "Work", "work"}));
    EXPECT_EQ(IndexedCategories(index.c), (Paths{"Office", "Private Life"}));
}

TEST(ResultRows, FillsTheCellsAndKeepsTheFullPath) {
    SmallIndex index;
    const auto rows = ResultRows(index.c, {"/d/a.pdf", "/d/music/m.pdf", "/d/c.mp3", "/not/indexed.pdf"});
    ASSERT_EQ(rows.size(), 4u);
    using Cells = std::array<std::string, kResultColumns>;
    EXPECT_EQ(rows[0].Path, "/d/a.pdf");
    EXPECT_EQ(rows[0].Cells, (Cells{"a.pdf", "/d/", "Office", "2024;Work", "2024-01-15", "2024-02-01"}));
    // no category, no dates: empty cells
    EXPECT_EQ(rows[1].Cells, (Cells{"m.pdf", "/d/music/", "", "Loose", "", ""}));
    EXPECT_EQ(rows[2].Cells, (Cells{"c.mp3", "/d/", "Private Life", "Home;Music", "2024--", "2024-01-01"}));
    EXPECT_EQ(rows[3].Cells, (Cells{"indexed.pdf", "/not/", "", "", "", ""}));
}

TEST(ResultRows, TrimsTheCellsButOpensTheExactPath) {
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/ x.pdf ";
    testing_support::WriteText(path, "%PDF-1.4\n");
    Catalog c;
    c.AddFileToCatalog(path, {});
    const auto rows = ResultRows(c, SearchTag(c, "x.pdf"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Cells[colFilename], "x.pdf");
    EXPECT_EQ(rows[0].Cells[colLocation], dir.path() + "/");
    FakeOpener opener;
    EXPECT_EQ(OpenResultDocument(rows[0].Path, opener), ResultActionFailure::None);
    EXPECT_EQ(OpenResultFolder(rows[0].Path, opener), ResultActionFailure::None);
    EXPECT_EQ(opener.opened, (Paths{path, dir.path() + "/"}));
}

TEST(ResultRows, SeparatorsQuoteCategoriesHoldingThem) {
    for (char sep : {',', ' ', ';'}) {
        SmallIndex index(sep);
        EXPECT_EQ(IndexedCategories(index.c), (Paths{"Office", "Private Life"})) << sep;
        const auto rows = ResultRows(index.c, {"/d/c.mp3"});
        EXPECT_EQ(rows[0].Cells[colCategories], sep == ' ' ? "\"Private Life\"" : "Private Life") << sep;
        EXPECT_EQ(rows[0].Cells[colTags], std::string("Home") + sep + "Music") << sep;
        EXPECT_EQ(FilterResults(index.c, And({}, {"Private Life"})).Paths, (Paths{"/d/c.mp3", "/d/x/d/a.pdf"})) << sep;
    }
}

TEST(ResultOrder, SortsByAColumnWithoutCaseAndKeepsTies) {
    std::vector<ResultRow> rows(5);
    const char* names[] = {"b.pdf", "A.pdf", "a.pdf", "\xC3\xA4.pdf", "B.pdf"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Cells[colFilename] = names[i];
        rows[i].Cells[colTags] = i % 2 ? "x" : "y";
    }
    ResultOrder order;
    std::vector<size_t> o = {0, 1, 2, 3, 4};
    order.Sort(rows, o, colFilename, false);
    EXPECT_EQ(o, (std::vector<size_t>{1, 2, 3, 4, 0}));  // A a ä B b
    order.Sort(rows, o, colFilename, true);
    EXPECT_EQ(o, (std::vector<size_t>{0, 4, 3, 2, 1}));
    order.Sort(rows, o, colTags, false);  // ties keep the order they had
    EXPECT_EQ(o, (std::vector<size_t>{3, 1, 0, 4, 2}));
}

TEST(ResultOrder, ManyRowsSortAsComparingTheirWholeKeysSorts) {
    // Texts that share long beginnings, end within and beyond the first 16
    // bytes, differ in case only, and repeat (ties keep their order).
    std::vector<ResultRow> rows;
    const char* stems[] = {"",
                           "a",
                           "A",
                           "tag-0001",
                           "TAG-0001",
                           "tag-0001;tag-0002",
                           "tag-0001;tag-0002;tag-0003",
                           "tag-0001;tag-0002;tag-0003;",
                           "tag-0001;Tag-0002;tag-0003",
                           "\xC3\xA4x",
                           "\xC3\x84x",
                           "abcdefghijklmnop",
                           "abcdefghijklmnopq",
                           "abcdefghijklmno"};
    // In one column the texts repeat much, in the other nearly all differ:
    // the two are ordered in different ways.
    for (int i = 0; i < 600; ++i) {
        ResultRow r;
        r.Cells[colTags] = std::string(stems[size_t(i * 7) % std::size(stems)]) + (i % 3 ? "" : std::to_string(i % 11));
        r.Cells[colFilename] =
            std::string(stems[size_t(i) % std::size(stems)]) + (i % 50 ? std::to_string(i * 13) : "");
        rows.push_back(std::move(r));
    }
    // Once as they are, once with zero bytes inside some of the texts.
    for (const bool zeroBytes : {false, true})
        for (const int column : {int(colTags), int(colFilename)})
            for (const bool descending : {false, true}) {
                if (zeroBytes && column == int(colTags) && !descending)
                    for (size_t i = 0; i < rows.size(); i += 7)
                        for (const int c : {int(colTags), int(colFilename)})
                            rows[i].Cells[size_t(c)].insert(rows[i].Cells[size_t(c)].size() / 2,
                                                            std::string("\0\xC3\xA4", 3));
                std::vector<size_t> expected(rows.size());
                for (size_t i = 0; i < expected.size(); ++i) expected[i] = (i * 37) % rows.size();
                std::vector<size_t> o = expected;
                auto less = [&](size_t a, size_t b) {
                    const std::string& x = rows[a].Cells[size_t(column)];
                    const std::string& y = rows[b].Cells[size_t(column)];
                    const int c = platform::CompareKey(x).compare(platform::CompareKey(y));
                    return c != 0 ? c < 0 : x < y;
                };
                if (descending)
                    std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return less(b, a); });
                else
                    std::stable_sort(expected.begin(), expected.end(), less);
                ResultOrder order;
                order.Sort(rows, o, column, descending);
                EXPECT_EQ(o, expected) << column << (descending ? " descending" : " ascending")
                                       << (zeroBytes ? " zero bytes" : "");
            }
}

TEST(FoundStatus, CountAndSecondsWithTheLocalesPoint) {
    const std::string text = "%s document(s) found in %s seconds.";
    EXPECT_EQ(FoundStatusText(text, 0, 0.0, '.'), "0 document(s) found in 0.000 seconds.");
    EXPECT_EQ(FoundStatusText(text, 0, 0.0, ','), "0 document(s) found in 0,000 seconds.");
    EXPECT_EQ(FoundStatusText(text, 12, 0.0123456, '.'), "12 document(s) found in 0.012 seconds.");
    EXPECT_EQ(FoundStatusText("%s Dokument(e) in %s Sekunden", 3, 1.0006, ','), "3 Dokument(e) in 1,001 Sekunden");
    // precision 7: the eighth significant digit is rounded away before the decimals
    EXPECT_EQ(FormatFixed(12345.67849, 3, 7, '.'), "12345.680");
    EXPECT_EQ(FormatFixed(2.5, 3, 7, '.'), "2.500");
}

TEST(FilterResults, CasesOfTheDialog) {
    SmallIndex index;
    const struct {
        const char* name;
        FilterChoice choice;
        bool show;
        Paths expected;
    } cases[] = {
        // AND without tags that removes nothing keeps the grid
        {"and-everything", And(), false, {}},
        {"and-one-type-off",
         And({}, {}, {"PDF", "DOCX", "JPG"}),
         true,
         {"/d/2024/b.docx", "/d/A.pdf", "/d/a.pdf", "/d/e.jpg", "/d/music/m.pdf", "/d/x/d/a.pdf"}},
        {"and-no-type", And({}, {}, {}), true, {}},
        {"and-two-tags", And({"Work", "2024"}), true, {"/d/2024/b.docx", "/d/a.pdf"}},
        {"and-two-tags-pdf", And({"Work", "2024"}, {}, {"PDF"}), true, {"/d/a.pdf"}},
        // a tag no document carries leaves none, wherever it sorts
        {"and-unknown-after", And({"Work", "zzz"}), true, {}},
        {"and-unknown-before", And({"aaa", "Work"}), true, {}},
        // tags that differ only in case are different keys
        {"and-lower-work", And({"work"}), true, {"/d/A.pdf"}},
        {"or-both-cases", Or({"Work", "work"}), true, {"/d/2024/b.docx", "/d/A.pdf", "/d/a.pdf"}},
        // membership is exact: /d/a.pdf is not a member because /d/x/d/a.pdf is
        {"and-tag-and-category", And({"Work"}, {"Private Life"}), true, {}},
        {"and-home-and-category", And({"Home"}, {"Private Life"}), true, {"/d/c.mp3", "/d/x/d/a.pdf"}},
        // categories in AND form a union
        {"and-two-categories",
         And({}, {"Office", "Private Life"}),
         true,
         {"/d/2024/b.docx", "/d/A.pdf", "/d/a.pdf", "/d/c.mp3", "/d/x/d/a.pdf"}},
        // OR: either a tag or a category, of every type (no type is checked here)
        {"or-tag-category", Or({"Travel"}, {"Private Life"}), true, {"/d/c.mp3", "/d/e.jpg", "/d/x/d/a.pdf"}},
        {"or-unknown", Or({"zzz"}, {"Nothing"}), true, {}},
        // a result that holds every document is shown in OR mode and in AND mode with tags
        {"or-everything",
         Or({"Work", "work", "Home", "Travel", "Loose"}),
         true,
         {"/d/2024/b.docx", "/d/A.pdf", "/d/a.pdf", "/d/c.mp3", "/d/e.jpg", "/d/music/m.pdf", "/d/x/d/a.pdf"}},
        // a creation range drops the documents without a creation date, and those whose dates do not read
        {"created-range", Days(And(), 20240101, 20241231), true, {"/d/A.pdf", "/d/a.pdf"}},
        // an upper bound only keeps them
        {"created-upper-only",
         Days(And(), 0, 20231231),
         true,
         {"/d/2024/b.docx", "/d/c.mp3", "/d/e.jpg", "/d/music/m.pdf", "/d/x/d/a.pdf"}},
        // the unreadable creation date of c.mp3 voids its good modification date
        {"modified-from", Days(And(), 0, 0, 20231231), true, {"/d/A.pdf", "/d/a.pdf"}},
        {"modified-day-inclusive", Days(And(), 0, 0, 20240201, 20240201), true, {"/d/a.pdf"}},
        {"or-with-dates", Days(Or({"Home", "Work"}), 20230101, 0), true, {"/d/a.pdf", "/d/x/d/a.pdf"}},
    };
    for (const auto& c : cases) {
        const FilterOutcome out = FilterResults(index.c, c.choice);
        EXPECT_EQ(out.Show, c.show) << c.name;
        EXPECT_EQ(out.Paths, c.expected) << c.name;
    }
}

TEST(FilterResults, DaysOfTheIndexAndTheTypes) {
    const struct {
        std::string text;
        std::optional<CalendarDay> day;
    } days[] = {{"2024-01-15", 20240115},     {"", 0},
                {"2024--", std::nullopt},     {"2024-13-45", std::nullopt},
                {"2023-02-29", std::nullopt}, {"2024-02-29", 20240229},
                {"0000-01-01", std::nullopt}};
    for (const auto& d : days) EXPECT_EQ(ReadIndexDay(d.text), d.day) << d.text;
    EXPECT_EQ(FilterDocumentTypes(), (Paths{"PDF", "DOCX", "XLSX", "PPTX", "ODT", "ODS", "ODP", "ODG", "JPG", "MP3"}));
}

// The filter's tag input is read as typed tags (formats::TypedTags) with the
// separator in force; on a fixed index every separator finds with AND and
// with OR what the tags typed ask for.
TEST(FilterResults, TypedTagsWithEachSeparator) {
    Catalog c;
    for (const auto& [path, keywords] :
         std::initializer_list<std::pair<const char*, const char*>>{{"/t/both.pdf", "Work;Home"},
                                                                    {"/t/work.pdf", "Work"},
                                                                    {"/t/home.pdf", "Home"},
                                                                    {"/t/ny.pdf", "New York;Work"},
                                                                    {"/t/travel.pdf", "Home,Travel"}}) {
        formats::Info info;
        info.Keywords = keywords;
        c.AddFileToCatalog(path, info);
    }
    const Paths kWorkAndHome = {"/t/both.pdf"};
    const Paths kWorkOrHome = {"/t/both.pdf", "/t/home.pdf", "/t/ny.pdf", "/t/travel.pdf", "/t/work.pdf"};
    const struct {
        char separator;
        std::string typed;
        Paths all, any;  // AND, OR
    } cases[] = {
        {';', "Work;Home", kWorkAndHome, kWorkOrHome},
        {',', "Work;Home", kWorkAndHome, kWorkOrHome},
        {' ', "Work;Home", kWorkAndHome, kWorkOrHome},
        {',', " Work , Home ,", kWorkAndHome, kWorkOrHome},
        {' ', "Work  Home", kWorkAndHome, kWorkOrHome},
        {' ', "Home,Work", kWorkAndHome, kWorkOrHome},
        // a tag that holds a space, with a separator that lets it stand
        {';', "New York;Work", {"/t/ny.pdf"}, {"/t/both.pdf", "/t/ny.pdf", "/t/work.pdf"}},
        {',', "New York,Work", {"/t/ny.pdf"}, {"/t/both.pdf", "/t/ny.pdf", "/t/work.pdf"}},
        {' ', "\"New York\" Work", {"/t/ny.pdf"}, {"/t/both.pdf", "/t/ny.pdf", "/t/work.pdf"}},
        // with the space in force, an unquoted "New York" is two tags no document carries
        {' ', "New York", {}, {}},
        {';', "Travel;Home", {"/t/travel.pdf"}, {"/t/both.pdf", "/t/home.pdf", "/t/travel.pdf"}},
        {',', "Travel", {"/t/travel.pdf"}, {"/t/travel.pdf"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string("separator '") + k.separator + "', typed " + k.typed);
        const Paths tags = formats::TypedTags(k.typed, k.separator);
        EXPECT_EQ(FilterResults(c, And(tags)).Paths, k.all);
        EXPECT_EQ(FilterResults(c, Or(tags)).Paths, k.any);
    }
}

TEST(ResultActions, VanishedFilesAndFoldersOutsideTheRoot) {
    testing_support::TempDir dir;
    const std::string root = dir.path() + "/root";
    platform::ForceDirectories(root + "/sub");
    testing_support::WriteText(root + "/sub/doc.pdf", "x");
    FakeOpener opener;
    EXPECT_EQ(OpenResultDocument(root + "/sub/gone.pdf", opener), ResultActionFailure::FileGone);
    EXPECT_EQ(OpenResultFolder(root + "/gone/doc.pdf", opener), ResultActionFailure::FolderGone);
    EXPECT_TRUE(opener.opened.empty());
    opener.result = false;
    EXPECT_EQ(OpenResultDocument(root + "/sub/doc.pdf", opener), ResultActionFailure::OpenFailed);

    EXPECT_EQ(CheckNavigate(root + "/sub/doc.pdf", root), ResultActionFailure::None);
    EXPECT_EQ(CheckNavigate(root + "/sub/doc.pdf", root + "/"), ResultActionFailure::None);
    EXPECT_EQ(CheckNavigate(root + "/doc.pdf", root), ResultActionFailure::None);
    EXPECT_EQ(CheckNavigate(root + "/gone/doc.pdf", root), ResultActionFailure::FolderGone);
    EXPECT_EQ(CheckNavigate(dir.path() + "/doc.pdf", root), ResultActionFailure::OutsideRoot);
    EXPECT_EQ(CheckNavigate(root + "/sub/../../doc.pdf", root), ResultActionFailure::OutsideRoot);
    platform::ForceDirectories(root + "x");
    EXPECT_EQ(CheckNavigate(root + "x/doc.pdf", root), ResultActionFailure::OutsideRoot);
    EXPECT_EQ(CheckNavigate(root + "/sub/doc.pdf", ""), ResultActionFailure::OutsideRoot);
}
