// The Find tab's batched reads against the rules written for one document at
// a time (app/core/find_reference.h), over generated indexes: tags that
// differ only in case, tags in categories and without, documents of every
// type and of none, dates missing and unreadable, documents removed, tags
// withdrawn and documents moved; the reads on one thread and on several,
// across stretches of thousands of documents.

#include "app/core/find_reference.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "app/core/find_search.h"
#include "app/index/batched_reads.h"

using namespace app;
using Paths = std::vector<std::string>;

namespace {

// Tags drawn for the documents: pairs that differ only in case ("Work" and "work", "tax" and
// "Tax") and one holding a space, so the batched and one-by-one reads must agree on both.
const Paths kTags = {"Work", "work", "Home", "Music", "2024", "Travel", "Loose", "tax", "Tax", "red", "blue", "a b"};
// The category of each tag, as SetCategoryOfTag below gives it; a tag missing here, such as "Tax"
// or "Travel", gets an empty category.
const std::map<std::string, std::string> kPool = {
    {"Work", "Office"},        {"work", "Office"}, {"tax", "Office"},  {"Home", "Private Life"},
    {"Music", "Private Life"}, {"red", "Colours"}, {"blue", "Colours"}};
// Extensions in mixed case, none at all, a lone dot and a double extension, so every type and no
// type are met.
const Paths kExtensions = {".pdf", ".PDF", ".docx", ".Mp3", ".jpg", ".odt", ".xlsx", "", ".", ".tar.gz"};
// Dates that are empty, impossible (a 29 February in 2023, a thirteenth month) or not in
// year-month-day form sit beside good ones.
const Paths kDates = {"", "2020-01-05", "2021-06-30", "2022-12-31", "2023-02-29", "2024-13-01", "D:2024", "2019-07-14"};

// One seed always builds the same catalog, so a failing case can be built again from its seed.
struct GeneratedIndex {
    Catalog c;
    Paths paths;  // every path given, also of documents removed since

    GeneratedIndex(unsigned seed, int documents) {
        std::mt19937 random(seed);
        auto pick = [&](const Paths& from) { return from[random() % from.size()]; };
        c.SetCategoryOfTag([](const std::string& tag) {
            const auto it = kPool.find(tag);
            return it == kPool.end() ? std::string() : it->second;
        });
        for (int i = 0; i < documents; ++i) {
            // One of 23 folders, with a one-in-four chance of "/Sub/"; the running index i keeps
            // each path unique.
            const std::string path = "/d/" + std::to_string(random() % 23) + (random() % 4 ? "/" : "/Sub/") + "doc-" +
                                     std::to_string(i) + pick(kExtensions);
            formats::Info info;
            // Zero to three tags, each ended by ';'; the same tag may be drawn twice.
            for (unsigned t = random() % 4; t > 0; --t) info.Keywords += pick(kTags) + ";";
            info.CreationDate = pick(kDates);
            info.ModDate = pick(kDates);
            c.AddFileToCatalog(path, info);
            paths.push_back(path);
        }
        // Steps of 1 to 40; since moves append to paths and size() is read again each pass, moved
        // paths can themselves be removed, stripped or moved again.
        for (size_t i = 0; i < paths.size(); i += 1 + random() % 40) {
            switch (random() % 3) {
                case 0: c.RemoveDocument(paths[i]); break;
                case 1: {
                    formats::TagList drop(';');
                    drop.Add(pick(kTags));
                    c.RemoveTagsFromCatalog(paths[i], drop);
                    break;
                }
                default: {
                    // The old path stays in paths though the catalog no longer knows it, so the
                    // row reads below also meet paths of documents gone.
                    const std::string moved = paths[i] + ".moved.pdf";
                    c.MoveDocument(paths[i], moved);
                    paths.push_back(moved);
                }
            }
        }
    }
};

FilterChoice RandomChoice(std::mt19937& random) {
    auto some = [&](const Paths& from, unsigned most) {
        Paths out;
        // From none up to most entries, repeats allowed.
        for (unsigned n = random() % (most + 1); n > 0; --n) out.push_back(from[random() % from.size()]);
        return out;
    };
    FilterChoice choice;
    choice.LogicAnd = random() % 3 != 0;
    choice.Tags = some(kTags, 2);
    // One choice in five also asks for a tag no document has.
    if (random() % 5 == 0) choice.Tags.push_back("never");
    // "office" differs from the pooled "Office" only in case, and "None" is no category kPool
    // gives.
    choice.Categories = some({"Office", "Private Life", "Colours", "office", "None"}, 2);
    // Two in three choices keep every type; the others keep up to four picks.
    choice.Types = random() % 3 ? FilterDocumentTypes() : some(FilterDocumentTypes(), 4);
    // 0 sits twice in the list, so it is drawn twice as often as each other day.
    const CalendarDay days[] = {0, 0, 20200101, 20210630, 20221231, 20240101};
    auto day = [&] { return days[random() % std::size(days)]; };
    choice.CreatedFrom = day();
    choice.CreatedTo = random() % 2 ? 0 : 20250101;
    choice.ModifiedFrom = day();
    choice.ModifiedTo = random() % 4 ? 0 : 20230101;
    return choice;
}

// Text of the choice for the failure message, so a mismatch says which filter caused it.
std::string Describe(const FilterChoice& c) {
    std::string s = c.LogicAnd ? "AND" : "OR";
    for (const auto& t : c.Tags) s += " tag:" + t;
    for (const auto& g : c.Categories) s += " category:" + g;
    s += " types:" + std::to_string(c.Types.size()) + " days:" + std::to_string(c.CreatedFrom) + "-" +
         std::to_string(c.CreatedTo) + "/" + std::to_string(c.ModifiedFrom) + "-" + std::to_string(c.ModifiedTo);
    return s;
}

}  // namespace

TEST(FindRules, BatchedReadsOnOneAndSeveralThreadsGiveWhatTheOneRowReferenceGives) {
    for (const auto& [seed, documents] : {std::pair{1u, 300}, std::pair{2u, 900}, std::pair{3u, 9000}}) {
        GeneratedIndex index(seed, documents);
        Catalog& c = index.c;
        // A stream of its own, apart from the one that built the index.
        std::mt19937 random(seed * 7919);
        // The default threshold first, then 1, which puts every batched read on several threads.
        for (const size_t readsOnThreadsFrom : {BatchedReads::kRowsForThreads, size_t(1)}) {
            c.SetReadsOnThreadsFrom(readsOnThreadsFrom);
            const std::string where = "seed " + std::to_string(seed) + (readsOnThreadsFrom == 1 ? ", threads" : "");
            for (int i = 0; i < 40; ++i) {
                const FilterChoice choice = RandomChoice(random);
                const FilterOutcome batched = FilterResults(c, choice), reference = FilterResultsOneByOne(c, choice);
                ASSERT_EQ(batched.Show, reference.Show) << where << ": " << Describe(choice);
                ASSERT_EQ(batched.Paths, reference.Paths) << where << ": " << Describe(choice);
            }
            // Strings that match a tag, part of a folder, an extension in one case, a moved path,
            // nothing at all, and the empty string.
            for (const char* S : {"Work", "tax", "a b", "/Sub/", "doc-1", ".PDF", "moved", "nowhere", ""})
                ASSERT_EQ(SearchTag(c, S), SearchTagOneByOne(c, S)) << where << ": " << S;
            Paths shown = index.paths;
            // A path never indexed must still give a row, the same one ResultRowOf gives it.
            shown.push_back("/never/indexed.pdf");
            const std::vector<ResultRow> rows = ResultRows(c, shown);
            ASSERT_EQ(rows.size(), shown.size());
            for (size_t r = 0; r < shown.size(); ++r) {
                const ResultRow expected = ResultRowOf(c, shown[r]);
                ASSERT_EQ(rows[r].Path, expected.Path) << where;
                ASSERT_EQ(rows[r].Cells, expected.Cells) << where << ": " << shown[r];
            }
        }
    }
}
