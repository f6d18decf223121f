// The path lists of the index (GetMatches by tag, FilesOfCategory, the Find
// tab's searches) sorted through the order of the paths kept beside TDoks:
// after every kind of change they must be what sorting the texts gives.

#include "app/index/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "app/core/find_filter.h"
#include "app/core/find_search.h"
#include "app/index/catalog_files.h"
#include "app/tests/catalog_test_access.h"
#include "platform/text_order.h"
#include "testing/temp_dir.h"

using namespace app;
using platform::RowId;

namespace {

// Paths that sort close to one another: case variants, accents in UTF-8,
// Latin-1 bytes that are no UTF-8, a separator inside a path, the empty path.
const std::vector<std::string> kPaths = {
    "/d/a.pdf",      "/d/A.pdf",      "/d/b.pdf",        "/d/B.pdf",     "/d/\xC3\xA4.pdf", "/d/\xC3\x84.pdf",
    "/d/az.pdf",     "/d/e.pdf",      "/d/\xC3\xA9.pdf", "/d/\xE9t.pdf", "/d/\xFF.pdf",     "/d/\xC3\x9F.pdf",
    "/d/ss.pdf",     "/d/sub/x.pdf",  "/D/x.pdf",        "/d/a;b.pdf",   "/d/a b.pdf",      "",
    "/d/z/\x80.pdf", "/d/z/\x81.pdf", "/d/Z/a.pdf"};
const std::vector<std::string> kTags = {"T", "t", "u", "v", "w"};
const std::map<std::string, std::string> kPool = {{"T", "G"}, {"t", "G"}, {"u", "H"}, {"w", "G"}};

formats::Info Tagged(const std::string& keywords) {
    formats::Info info;
    info.Keywords = keywords;
    return info;
}

void UsePool(Catalog& c) {
    c.SetCategoryOfTag([](const std::string& tag) {
        const auto it = kPool.find(tag);
        return it == kPool.end() ? std::string() : it->second;
    });
}

std::string PathOfDocID(const Catalog& c, int32_t id) {
    const auto row = c.Table(CatalogTable::TDoks).Locate(Catalog::dokID, id);
    return row ? c.Table(CatalogTable::TDoks).GetText(*row, Catalog::dokFile) : std::string();
}

std::vector<std::string> SortedUnique(std::vector<std::string> paths) {
    platform::SortTexts(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// What sorting the texts gives: every pair of the tags brings its document's
// path ("" for a document that is gone).
std::string ExpectedOfTags(const Catalog& c, const std::vector<int32_t>& tagIds) {
    std::vector<std::string> paths;
    c.Table(CatalogTable::TMatch).ForEachRow([&](RowId m) {
        if (std::count(tagIds.begin(), tagIds.end(), c.Table(CatalogTable::TMatch).GetInt(m, Catalog::matchTag)))
            paths.push_back(PathOfDocID(c, c.Table(CatalogTable::TMatch).GetInt(m, Catalog::matchFile)));
    });
    return formats::JoinDelimited(SortedUnique(std::move(paths)), c.TagSeparator());
}

std::string ExpectedOfCategory(const Catalog& c, const std::string& group) {
    const int32_t gid = c.GroupIDOfGroup(group);
    if (gid == -1) return {};
    std::vector<int32_t> tagIds;
    c.Table(CatalogTable::TTags).ForEachRow([&](RowId t) {
        if (!c.Table(CatalogTable::TTags).IsNull(t, Catalog::tagGroupID) &&
            c.Table(CatalogTable::TTags).GetInt(t, Catalog::tagGroupID) == gid)
            tagIds.push_back(c.Table(CatalogTable::TTags).GetInt(t, Catalog::tagID));
    });
    return ExpectedOfTags(c, tagIds);
}

std::vector<std::string> ExpectedSearch(const Catalog& c, const std::string& s) {
    std::vector<std::string> paths;
    for (int32_t id : c.DocIDsOfTag(s)) paths.push_back(PathOfDocID(c, id));
    c.Table(CatalogTable::TDoks).ForEachRow([&](RowId r) {
        if (c.Table(CatalogTable::TDoks).GetText(r, Catalog::dokFile).find(s) != std::string::npos)
            paths.push_back(c.Table(CatalogTable::TDoks).GetText(r, Catalog::dokFile));
    });
    return SortedUnique(std::move(paths));
}

// Every path list of the catalog against sorting its texts.
void ExpectListsAsSorted(const Catalog& c, const std::string& when) {
    SCOPED_TRACE(when);
    for (const std::string& tag : kTags) {
        const int32_t id = c.TagIDOfTag(tag);
        EXPECT_EQ(c.JoinedMatches(tag, true), id == -1 ? "" : ExpectedOfTags(c, {id})) << "tag " << tag;
        EXPECT_EQ(SearchTag(c, tag), ExpectedSearch(c, tag)) << "search " << tag;
    }
    for (const std::string group : {"G", "H"}) {
        EXPECT_EQ(c.FilesOfCategory(group), ExpectedOfCategory(c, group)) << "category " << group;
        EXPECT_EQ(CategoryResults(c, group), SortedUnique(PathsOfDocIDs(c, c.DocIDsOfCategory(group))));
    }
    for (const std::string part : {"/d/", "a", "\xC3", "/d/z/"})
        EXPECT_EQ(SearchTag(c, part), ExpectedSearch(c, part)) << "search " << part;
    std::vector<std::string> all;
    c.Table(CatalogTable::TDoks).ForEachRow([&](RowId r) {
        all.push_back(c.Table(CatalogTable::TDoks).GetText(r, Catalog::dokFile));
    });
    EXPECT_EQ(PathsOfDocIDs(c, c.AllDocIDs()), SortedUnique(all));
    FilterChoice any;
    any.LogicAnd = false;
    any.Tags = kTags;
    any.Categories = {"G", "H"};
    std::vector<std::string> tagged;
    for (const std::string& tag : kTags)
        for (int32_t id : c.DocIDsOfTag(tag)) tagged.push_back(PathOfDocID(c, id));
    EXPECT_EQ(FilterResults(c, any).Paths, SortedUnique(tagged));
}

// An empty catalog whose order is kept row by row from the start, as that
// of an empty index loaded from its files.
Catalog WithOrder() {
    Catalog c;
    c.PreparePathOrder();
    EXPECT_TRUE(c.PathOrderFits());
    return c;
}

void SaveAndLoad(Catalog& c) {
    testing_support::TempDir dir;
    SaveCatalog(c, dir.path() + "/");
    const CatalogLoadResult loaded = LoadCatalog(c, dir.path() + "/");
    ASSERT_TRUE(loaded[0] && loaded[1] && loaded[2] && loaded[3]);
}

}  // namespace

// Adds, moves and removals in a random mix, with now and then a save and a
// load or a rebuild: the lists stay those of sorting the texts, through an
// order that stays up to date.
TEST(PathOrder, ListsStayAsSortedThroughAddsMovesRemovalsLoadsAndRebuilds) {
    std::mt19937 rng(7);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    Catalog c = WithOrder();
    UsePool(c);
    for (int step = 0; step < 400; ++step) {
        const unsigned what = rng() % 20;
        std::string did;
        if (what < 9) {
            const std::string path = pick(kPaths), tags = pick(kTags) + ";" + pick(kTags);
            c.AddFileToCatalog(path, Tagged(tags));
            did = "add " + path;
        } else if (what < 13) {
            const std::string a = pick(kPaths), b = pick(kPaths);
            c.MoveDocument(a, b);
            did = "move " + a + " to " + b;
        } else if (what < 16) {
            const std::string path = pick(kPaths);
            c.RemoveDocument(path);
            did = "remove " + path;
        } else if (what < 18) {
            const std::string path = pick(kPaths), tag = pick(kTags);
            formats::TagList tags(';');
            tags.Add(tag);
            c.RemoveTagsFromCatalog(path, tags);
            did = "untag " + path;
        } else if (what == 18) {
            SaveAndLoad(c);
            did = "load";
        } else {
            // A rebuild: a fresh catalog filled without the order, which is built at the end.
            std::vector<std::pair<std::string, std::string>> docs;
            c.Table(CatalogTable::TDoks).ForEachRow([&](RowId r) {
                const std::string path = c.Table(CatalogTable::TDoks).GetText(r, Catalog::dokFile);
                docs.emplace_back(path, c.JoinedMatches(path, false));
            });
            Catalog rebuilt;
            UsePool(rebuilt);
            rebuilt.Clear();
            for (auto it = docs.rbegin(); it != docs.rend(); ++it)
                rebuilt.AddFileToCatalog(it->first, Tagged(it->second));
            EXPECT_FALSE(rebuilt.PathOrderFits());
            ExpectListsAsSorted(rebuilt, "rebuilt, before its order");
            rebuilt.PreparePathOrder();
            c.TakeTables(std::move(rebuilt));
            did = "rebuild";
        }
        ASSERT_TRUE(c.PathOrderFits()) << did;
        ExpectListsAsSorted(c, "step " + std::to_string(step) + ": " + did);
    }
}

TEST(PathOrder, NewPathsSortIntoTheMiddleAndCaseVariantsStayApart) {
    struct Case {
        std::vector<std::string> paths;  // added in this order, each with the tag "t"
        std::string expected;            // JoinedMatches("t", true)
    };
    const Case cases[] = {
        {{"/d/c.pdf", "/d/a.pdf", "/d/b.pdf"}, "/d/a.pdf;/d/b.pdf;/d/c.pdf"},
        {{"/d/b.pdf", "/d/B.pdf", "/d/a.pdf", "/d/A.pdf"}, "/d/A.pdf;/d/a.pdf;/d/B.pdf;/d/b.pdf"},
        // An accent beside its base letter, before the next letter.
        {{"/d/b.pdf", "/d/\xC3\xA4.pdf", "/d/a.pdf", "/d/az.pdf"}, "/d/a.pdf;/d/\xC3\xA4.pdf;/d/az.pdf;/d/b.pdf"},
        // Bytes that are no UTF-8 compare by their bytes where nothing else decides.
        {{"/d/\x81.pdf", "/d/\x80.pdf", "/d/a.pdf"}, "/d/a.pdf;/d/\x80.pdf;/d/\x81.pdf"},
        {{"/d/x.pdf", ""}, ";/d/x.pdf"},
    };
    for (const Case& k : cases) {
        Catalog c = WithOrder();
        for (const auto& p : k.paths) c.AddFileToCatalog(p, Tagged("t"));
        EXPECT_TRUE(c.PathOrderFits());
        EXPECT_EQ(c.JoinedMatches("t", true), k.expected) << k.paths.front();
        EXPECT_EQ(c.JoinedMatches("t", true), ExpectedOfTags(c, {c.TagIDOfTag("t")}));
    }
}

// An index file may hold what the operations never make: pairs whose
// document is gone, and two rows of one path. Loaded, the order serves them
// as sorting the texts does.
TEST(PathOrder, LoadedPairsWithoutDocumentAndPathsHeldTwice) {
    Catalog c;
    UsePool(c);
    for (const auto& p : {"/d/b.pdf", "/d/a.pdf", "/d/c.pdf", "/d/B.pdf"}) c.AddFileToCatalog(p, Tagged("T;t"));
    platform::MemoryTable& doks = CatalogTestAccess::Table(c, CatalogTable::TDoks);
    doks.Delete(*doks.Locate(Catalog::dokFile, "/d/a.pdf"));
    platform::Record twice = doks.NewRecord();
    twice[Catalog::dokFile] = platform::FieldValue::Of(std::string("/d/c.pdf"));
    doks.Append(twice);
    EXPECT_FALSE(c.PathOrderFits());  // changed behind the catalog's back: sorted by the texts
    EXPECT_EQ(c.JoinedMatches("T", true), ";/d/B.pdf;/d/b.pdf;/d/c.pdf");
    SaveAndLoad(c);
    ASSERT_TRUE(c.PathOrderFits());
    EXPECT_EQ(c.JoinedMatches("T", true), ";/d/B.pdf;/d/b.pdf;/d/c.pdf");
    // The two case variants of the category's tags bring the same documents once.
    EXPECT_EQ(c.FilesOfCategory("G"), ";/d/B.pdf;/d/b.pdf;/d/c.pdf");
    EXPECT_EQ(PathsOfDocIDs(c, c.AllDocIDs()), (std::vector<std::string>{"/d/B.pdf", "/d/b.pdf", "/d/c.pdf"}));
    // One of the two rows of /d/c.pdf goes (with its pairs): the other stays listed.
    ASSERT_TRUE(c.RemoveDocument("/d/c.pdf"));
    EXPECT_EQ(PathsOfDocIDs(c, c.AllDocIDs()), (std::vector<std::string>{"/d/B.pdf", "/d/b.pdf", "/d/c.pdf"}));
    EXPECT_EQ(c.JoinedMatches("T", true), ";/d/B.pdf;/d/b.pdf");
    ASSERT_TRUE(c.RemoveDocument("/d/c.pdf"));
    c.AddFileToCatalog("/d/C.pdf", Tagged("T"));
    ASSERT_TRUE(c.PathOrderFits());
    ExpectListsAsSorted(c, "after the removals");
    EXPECT_EQ(c.JoinedMatches("T", true), ";/d/B.pdf;/d/b.pdf;/d/C.pdf");
}

// Many documents, so that the order marks ranks in a bitmap rather than
// sorting them, and the rank shifts of an insert reach far.
TEST(PathOrder, LargeListsThroughTheBitmap) {
    Catalog c = WithOrder();
    UsePool(c);
    std::mt19937 rng(3);
    for (int i = 0; i < 3000; ++i) {
        const std::string path =
            "/d/" + std::string(1, char(rng() % 2 ? 'F' : 'f')) + std::to_string(rng() % 2000) + ".pdf";
        c.AddFileToCatalog(path, Tagged(kTags[size_t(i) % kTags.size()]));
    }
    ASSERT_TRUE(c.PathOrderFits());
    ExpectListsAsSorted(c, "filled");
    for (int i = 0; i < 50; ++i)
        c.MoveDocument("/d/f" + std::to_string(i) + ".pdf", "/d/F" + std::to_string(i) + ".pdf");
    for (int i = 50; i < 100; ++i) c.RemoveDocument("/d/F" + std::to_string(i) + ".pdf");
    ASSERT_TRUE(c.PathOrderFits());
    ExpectListsAsSorted(c, "moved and removed");
}

// The order is by document ID: an index whose IDs lie far above its number of
// documents (most of them removed) is sorted by its texts instead, and says so.
TEST(PathOrder, FarKeysAreSortedByTheTexts) {
    Catalog c;
    c.Clear();
    constexpr int kDocuments = 66000;
    for (int i = 1; i <= kDocuments; ++i)
        c.AddFileToCatalog("/d/" + std::to_string(i) + ".pdf", Tagged(i % 2 ? "t" : "u"));
    c.PreparePathOrder();
    ASSERT_TRUE(c.PathOrderFits());
    for (int i = 11; i <= kDocuments; ++i) c.RemoveDocument("/d/" + std::to_string(i) + ".pdf");
    ASSERT_TRUE(c.PathOrderFits());
    // The next ID is far above ten documents: the order is dropped.
    c.AddFileToCatalog("/d/0.pdf", Tagged("t"));
    EXPECT_FALSE(c.PathOrderFits());
    EXPECT_EQ(c.JoinedMatches("t", true), "/d/0.pdf;/d/1.pdf;/d/3.pdf;/d/5.pdf;/d/7.pdf;/d/9.pdf");
    // Nor is it built for such an index after a load.
    SaveAndLoad(c);
    EXPECT_FALSE(c.PathOrderFits());
    ExpectListsAsSorted(c, "far keys");
    EXPECT_EQ(c.JoinedMatches("u", true), "/d/10.pdf;/d/2.pdf;/d/4.pdf;/d/6.pdf;/d/8.pdf");
}
