/*
 * Tests of the catalog's four in-memory tables (documents, tags, categories and the pairs that
 * link documents to tags) and of the operations that fill and query them. Fixture gives a catalog
 * whose tag-to-category callback reads a map the test may change between calls, so each indexing
 * sees the categories in force at that moment. The tests check table definitions and their stream
 * bytes, how keyword text is split into tags, how rows are added, kept and removed, how lookups
 * behave on missing values, and how document dates are turned into ISO text.
 */
#include "app/index/catalog.h"

#include <gtest/gtest.h>

#include <map>

#include "app/index/index_compression.h"
#include "app/tests/catalog_test_access.h"

using namespace app;
using platform::FieldType;
using platform::MemoryTable;
using platform::RowId;

namespace {

// Dates left empty are what the tests use for a document that holds no date; the other Info fields
// keep their defaults.
formats::Info Doc(const std::string& keywords, const std::string& created = "", const std::string& modified = "") {
    formats::Info info;
    info.Keywords = keywords;
    info.CreationDate = created;
    info.ModDate = modified;
    return info;
}

// A catalog whose tag pool puts the given tags into categories.
struct Fixture {
    // Tag to category; a test may change it between calls to Add, and only the indexing done
    // afterwards sees the change.
    std::map<std::string, std::string> pool;
    Catalog c;
    Fixture() {
        // The callback captures this, so it reads the pool of this Fixture; a tag that is not in
        // the pool gives an empty category.
        c.SetCategoryOfTag([this](const std::string& tag) {
            auto it = pool.find(tag);
            return it == pool.end() ? std::string() : it->second;
        });
    }
    void Add(const std::string& file, const std::string& keywords) { c.AddFileToCatalog(file, Doc(keywords)); }
    // The text is split with ';' as the separator, so one call can remove several tags, and
    // entries are trimmed as in the tag list.
    void Remove(const std::string& file, const std::string& tags) {
        formats::TagList list(';');
        list.AddDelimitedText(tags);
        c.RemoveTagsFromCatalog(file, list);
    }
    // Tags come back in the order ForEachRow visits the TTags rows, which the cases below take to
    // be the order of appending.
    std::vector<std::string> Tags() const {
        std::vector<std::string> out;
        c.Table(CatalogTable::TTags).ForEachRow([&](RowId r) {
            out.push_back(c.Table(CatalogTable::TTags).GetText(r, Catalog::tagTag));
        });
        return out;
    }
};

// Parts given as string_view with an explicit length keep embedded zero bytes, which a plain
// string literal would end at.
std::vector<uint8_t> Bytes(std::initializer_list<std::string_view> parts) {
    std::vector<uint8_t> out;
    for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// For each table the test checks every field's name, type, size and required flag in order, then
// the indexes.
TEST(CatalogTables, EachTableIsDefinedWithItsFieldsAndIndexes) {
    struct Field {
        std::string name;
        FieldType type;
        uint16_t size;
        bool required;
    };
    const struct {
        CatalogTable table;
        std::vector<Field> fields;
        std::string second;  // field of Index2, "" for none
    } cases[] = {
        {CatalogTable::TDoks,
         {{"ID", FieldType::AutoInc, 0, true},
          {"File", FieldType::String, 1000, true},
          {"Erstelldatum", FieldType::String, 20, false},
          {"Moddatum", FieldType::String, 20, false}},
         "File"},
        {CatalogTable::TTags,
         {{"ID", FieldType::AutoInc, 0, true},
          {"Tag", FieldType::String, 500, true},
          {"GroupID", FieldType::Integer, 0, false}},
         "Tag"},
        {CatalogTable::TGroups,
         {{"ID", FieldType::AutoInc, 0, true}, {"Group", FieldType::String, 500, true}},
         "Group"},
        {CatalogTable::TMatch,
         {{"ID", FieldType::AutoInc, 0, true},
          {"File", FieldType::Integer, 0, true},
          {"Tag", FieldType::Integer, 0, true}},
         ""},
    };
    for (const auto& c : cases) {
        Catalog cat;
        cat.DefineCatalogTable(c.table);
        const MemoryTable& t = cat.Table(c.table);
        ASSERT_EQ(t.Fields().size(), c.fields.size()) << CatalogTableName(c.table);
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(t.Fields()[i].Name, c.fields[i].name) << CatalogTableName(c.table);
            EXPECT_EQ(t.Fields()[i].Type, c.fields[i].type) << CatalogTableName(c.table);
            EXPECT_EQ(t.Fields()[i].Size, c.fields[i].size) << CatalogTableName(c.table);
            EXPECT_EQ(t.Fields()[i].Required, c.fields[i].required) << CatalogTableName(c.table);
        }
        // Every table has the primary, unique index_ID on ID; only tables with a second field
        // named in the case also get the non-unique Index2, so TMatch has one index.
        ASSERT_EQ(t.Indexes().size(), c.second.empty() ? 1u : 2u) << CatalogTableName(c.table);
        EXPECT_EQ(t.Indexes()[0].Name, "index_ID");
        EXPECT_EQ(t.Indexes()[0].Fields, std::vector<std::string>{"ID"});
        EXPECT_TRUE(t.Indexes()[0].Primary && t.Indexes()[0].Unique);
        if (!c.second.empty()) {
            EXPECT_EQ(t.Indexes()[1].Name, "Index2");
            EXPECT_EQ(t.Indexes()[1].Fields, std::vector<std::string>{c.second});
            EXPECT_FALSE(t.Indexes()[1].Primary || t.Indexes()[1].Unique);
        }
        EXPECT_EQ(t.IndexName(), "index_ID");
    }
}

TEST(CatalogTables, GroupsStreamOfOneCategoryAndOfAnEmptyTableByteForByte) {
    // The head is the stream before any row: 13 bytes of name, then parts of 3, 17 and 23 bytes,
    // 56 in all.
    const auto head = Bytes({"BinBufDataSet", std::string_view("\x14\x02\x00", 3),
                             std::string_view("\x02\x00\x00\x00"
                                              "ID"
                                              "\x02\x00\x00\x00"
                                              "ID"
                                              "\x00\x00\x0E\x00\x00",
                                              17),
                             std::string_view("\x05\x00\x00\x00"
                                              "Group"
                                              "\x05\x00\x00\x00"
                                              "Group"
                                              "\xF4\x01\x01\x00\x00",
                                              23)});
    ASSERT_EQ(head.size(), 56u);

    Fixture f;
    auto empty = head;
    // Four more bytes after the head make the stream of a table with no rows: 56 + 4 = 60.
    for (int b : {1, 0, 0, 0}) empty.push_back(uint8_t(b));
    EXPECT_EQ(f.c.Table(CatalogTable::TGroups).SaveToStream(), empty);
    EXPECT_EQ(empty.size(), 60u);

    // A rebuild that appends one category named Work.
    f.pool["report"] = "Work";
    // Clear empties the tables, so adding the one document rebuilds TGroups from nothing and its
    // only row is the category of report.
    f.c.Clear();
    f.Add("/docs/a.pdf", "report");
    auto one = head;
    for (int b : {2, 0, 0, 0}) one.push_back(uint8_t(b));
    // One row is 19 bytes, so the whole stream is 56 + 4 + 19 = 79.
    for (int b : {0xFE, 0x04, 0, 0, 0, 0, 0x00, 1, 0, 0, 0, 4, 0, 0, 0, 0x57, 0x6F, 0x72, 0x6B})
        one.push_back(uint8_t(b));
    ASSERT_EQ(one.size(), 79u);
    EXPECT_EQ(f.c.Table(CatalogTable::TGroups).SaveToStream(), one);

    // Deflated and inflated again, the stream is the same.
    MemoryStream src{one, 0}, packed, back;
    // A round trip through deflate and inflate; the test asks only that the bytes come back
    // unchanged.
    CompressStream(src, packed, true);
    DecompressStream(packed, 0, back, true);
    EXPECT_EQ(back.Data, one);
}

// A new catalog and a cleared one are the same empty catalog: filled with
// the same documents (paths out of order, so that keeping the order of the
// paths row by row would shift it each time), neither keeps that order
// until it is prepared, and both give the same tables and lists.
TEST(CatalogTables, ANewCatalogIsAClearedOne) {
    // The cleared catalog first gets a row and a prepared path order, so Clear must drop both for
    // it to equal a new catalog.
    Catalog fresh, cleared;
    cleared.AddFileToCatalog("/old/x.pdf", Doc("stale"));
    cleared.PreparePathOrder();
    cleared.Clear();
    const char* const paths[] = {"/d/m.pdf", "/d/b.pdf", "/d/Z.pdf", "/d/a.pdf", "/d/k.pdf"};
    // Round 0 compares the two empty catalogs and then fills them; round 1 compares them filled
    // with the same five paths.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "empty" : "filled");
        for (const Catalog* c : {&fresh, &cleared}) {
            // Adding documents leaves the path order unprepared; only PrepareAfterFill makes it
            // fit.
            EXPECT_FALSE(c->PathOrderFits());
            EXPECT_EQ(c->DocumentCount(), round == 0 ? 0u : std::size(paths));
        }
        for (CatalogTable table : kCatalogTables)
            EXPECT_EQ(fresh.Table(table).SaveToStream(), cleared.Table(table).SaveToStream())
                << CatalogTableName(table);
        EXPECT_EQ(fresh.JoinedMatches("t", true), cleared.JoinedMatches("t", true));
        for (const char* p : paths)
            for (Catalog* c : {&fresh, &cleared}) c->AddFileToCatalog(p, Doc("t;u"));
    }
    // Lists come sorted without regard to case even before preparation: Z sorts after m, as z
    // would.
    EXPECT_EQ(fresh.JoinedMatches("t", true), "/d/a.pdf;/d/b.pdf;/d/k.pdf;/d/m.pdf;/d/Z.pdf");
    for (Catalog* c : {&fresh, &cleared}) {
        // After preparation the path order fits, and a list by another tag keeps the same order.
        c->PrepareAfterFill();
        EXPECT_TRUE(c->PathOrderFits());
        EXPECT_EQ(c->JoinedMatches("u", true), "/d/a.pdf;/d/b.pdf;/d/k.pdf;/d/m.pdf;/d/Z.pdf");
    }
}

// Tag a has no category in the pool and b has G, so the two rows differ only in whether GroupID is
// null.
TEST(CatalogTables, TagWithoutCategoryIsStoredWithTheNullBitOfGroupID) {
    Fixture f;
    f.pool["b"] = "G";
    f.Add("/d/x.pdf", "a;b");
    const auto stream = f.c.Table(CatalogTable::TTags).SaveToStream();
    // Rows after the head: tag a (GroupID null: bitmap 04, no value), tag b (bitmap 00, GroupID 1).
    const std::vector<uint8_t> rows = {0xFE, 4, 0, 0, 0,    0, 0x04, 1, 0, 0, 0, 1, 0, 0,   0, 'a', 0xFE, 4,
                                       1,    0, 0, 0, 0x00, 2, 0,    0, 0, 1, 0, 0, 0, 'b', 1, 0,   0,    0};
    // Only the bytes at the end of the stream are compared, because the head comes before the
    // rows.
    ASSERT_GE(stream.size(), rows.size());
    EXPECT_EQ(std::vector<uint8_t>(stream.end() - long(rows.size()), stream.end()), rows);
}

TEST(CatalogTables, TextsAreCutAtTheirSizesAndFoundAgainByTheCutKey) {
    // The path is 1 + 998 = 999 ASCII bytes, then ä as two bytes; a cut at 1000 bytes would keep
    // half of ä, so the stored path stops at 999 bytes.
    const std::string longPath = "/" + std::string(998, 'p') +
                                 "\xC3\xA4"
                                 "-and-more.pdf";  // ä straddles byte 1000
    // 499 bytes of t, then the three bytes of €: the 500-byte field keeps the 499 t, not part of
    // the character.
    const std::string longTag = std::string(499, 't') +
                                "\xE2\x82\xAC"
                                "tail";  // € straddles byte 500
    // A category of 600 bytes, plain ASCII, is cut to exactly 500.
    const std::string longCat = std::string(600, 'c');
    Fixture f;
    f.pool[longTag] = longCat;
    // The document is indexed twice, so the second round must find the existing rows by their cut
    // texts rather than add new ones.
    for (int round = 0; round < 2; ++round) f.Add(longPath, longTag + ";short");

    ASSERT_EQ(f.c.DocumentCount(), 1u) << "indexing twice gives no second row";
    EXPECT_EQ(f.c.Table(CatalogTable::TTags).RecordCount(), 2u);
    EXPECT_EQ(f.c.Table(CatalogTable::TGroups).RecordCount(), 1u);
    EXPECT_EQ(f.c.Table(CatalogTable::TMatch).RecordCount(), 2u);
    // The stored path is the 999-byte cut, not the text passed in.
    EXPECT_EQ(f.c.FileOfDocID(1), longPath.substr(0, 999));
    EXPECT_EQ(f.c.TagOfTagID(f.c.TagIDOfTag(longTag)), std::string(499, 't'));
    EXPECT_EQ(f.c.GroupOfGroupID(1), std::string(500, 'c'));
    // A lookup by the full path finds the row, so the key is cut the same way before the search.
    EXPECT_EQ(f.c.DocIDOfFile(longPath), 1);
    EXPECT_NE(f.c.JoinedMatches(longPath, false).find("short"), std::string::npos);

    // Removing the long tag finds it by the same cut.
    f.Remove(longPath, longTag);
    EXPECT_EQ(f.Tags(), std::vector<std::string>{"short"});
    EXPECT_EQ(f.c.Table(CatalogTable::TGroups).RecordCount(), 0u);
}

TEST(CatalogTables, DatesOfANewRowComeFromTheRecordAndStay) {
    Catalog c;
    c.AddFileToCatalog("/a.pdf", Doc("", "D:20240115093000+01'00'", "2024-02-01T10:00:00Z"));
    c.AddFileToCatalog("/b.pdf", Doc("", "", "15.01.2024"));
    // AddFileToCatalog on a path already in TDoks leaves its dates as they are; ReindexDocument
    // below does replace them.
    c.AddFileToCatalog("/a.pdf", Doc("", "D:20990101", "D:20990101"));  // an existing row keeps its dates
    const auto a = *c.Table(CatalogTable::TDoks).Locate(Catalog::dokFile, "/a.pdf"),
               b = *c.Table(CatalogTable::TDoks).Locate(Catalog::dokFile, "/b.pdf");
    EXPECT_EQ(c.Table(CatalogTable::TDoks).GetText(a, Catalog::dokErstelldatum), "2024-01-15");
    EXPECT_EQ(c.Table(CatalogTable::TDoks).GetText(a, Catalog::dokModdatum), "2024-02-01");
    // An empty date in the record gives null; a date that fails to convert, as 15.01.2024, gives
    // empty text, which is not null.
    EXPECT_TRUE(c.Table(CatalogTable::TDoks).IsNull(b, Catalog::dokErstelldatum)) << "no date in the document: null";
    EXPECT_FALSE(c.Table(CatalogTable::TDoks).IsNull(b, Catalog::dokModdatum))
        << "a date that does not convert: empty text";
    EXPECT_EQ(c.Table(CatalogTable::TDoks).GetText(b, Catalog::dokModdatum), "");
}

// Unlike a second AddFileToCatalog, a reindex takes the dates the document holds now and replaces
// its tags.
TEST(CatalogMaintenance, ADocumentReindexedAfterAWriteTakesTheDatesItHoldsNow) {
    Catalog c;
    c.AddFileToCatalog("/a.pdf", Doc("x", "D:20240115093000+01'00'", "D:20240201"));
    c.AddFileToCatalog("/b.pdf", Doc("y", "D:20230101", "D:20230202"));
    c.ReindexDocument("/a.pdf", Doc("x;z", "D:20240115093000+01'00'", "D:20261213164008-00'00'"));
    EXPECT_EQ(c.DatesOfDocument("/a.pdf").Created, "2024-01-15");
    EXPECT_EQ(c.DatesOfDocument("/a.pdf").Modified, "2026-12-13") << "the index kept the date of the first indexing";
    EXPECT_EQ(c.JoinedMatches("/a.pdf", false), "x;z");
    // A reindex with no creation date sets the field back to null rather than keeping the old
    // date.
    c.ReindexDocument("/b.pdf", Doc("y", "", "D:20230202"));  // the document no longer holds a creation date
    const auto b = *c.Table(CatalogTable::TDoks).Locate(Catalog::dokFile, "/b.pdf");
    EXPECT_TRUE(c.Table(CatalogTable::TDoks).IsNull(b, Catalog::dokErstelldatum));
    EXPECT_EQ(c.DatesOfDocument("/b.pdf").Modified, "2023-02-02");
}

// A second indexing with the same tags adds no document, tag or pair rows.
TEST(CatalogMaintenance, IndexingTwiceKeepsOneRowOfEach) {
    Fixture f;
    f.Add("/d/a.pdf", "x;y");
    f.Add("/d/a.pdf", "x;y");
    EXPECT_EQ(f.c.DocumentCount(), 1u);
    EXPECT_EQ(f.c.Table(CatalogTable::TTags).RecordCount(), 2u);
    EXPECT_EQ(f.c.Table(CatalogTable::TMatch).RecordCount(), 2u);
}

// The index reads a document's tag text as the tag list, Find and the tag
// pipeline read it, so a tag found in the index is a tag the document holds.
TEST(CatalogMaintenance, TagTextsAreReadAsEveryTagTextIsRead) {
    const struct {
        std::string keywords;
        std::vector<std::string> tags;  // TTags rows in order of appending
    } cases[] = {
        {"a;;b", {"a", "b"}},     // two separators in a row: no empty tag
        {"Tag;tag", {"Tag"}},     // case duplicates in one document arrive as one
        {"  b, a ", {"a", "b"}},  // the separator found in the text, pieces trimmed
        {"one two", {"one", "two"}},
        {"In progress;", {"In progress"}},  // a lone tag holding a space, as Morvel writes it
        {"\"a;b\";c", {"a;b", "c"}},        // a quoted piece keeps its ";"
        {"x,y;z", {"x,y", "z"}},            // ";" wins; the "," inside stays
        {"", {}},
    };
    // Each case gets a new Fixture, so TTags holds only the tags of that one keyword text.
    for (const auto& c : cases) {
        Fixture f;
        f.Add("/d/a.pdf", c.keywords);
        EXPECT_EQ(f.Tags(), c.tags) << c.keywords;
        EXPECT_EQ(f.c.Table(CatalogTable::TMatch).RecordCount(), c.tags.size()) << c.keywords;
        // Even empty keywords give a TDoks row, with no pairs.
        EXPECT_EQ(f.c.DocumentCount(), 1u) << "a document without tags is indexed too";
    }
}

// Tags differ by case across documents, and lookups by tag are exact, so URLAUB matches neither.
TEST(CatalogMaintenance, CaseVariantsInTwoDocumentsAreTwoTags) {
    Fixture f;
    f.Add("/d/a.pdf", "Urlaub");
    f.Add("/d/b.pdf", "urlaub");
    EXPECT_EQ(f.Tags(), (std::vector<std::string>{"Urlaub", "urlaub"}));
    EXPECT_EQ(f.c.JoinedMatches("Urlaub", true), "/d/a.pdf");
    EXPECT_EQ(f.c.JoinedMatches("urlaub", true), "/d/b.pdf");
    EXPECT_EQ(f.c.JoinedMatches("URLAUB", true), "");
}

// A tag indexed with no category in the pool has none; indexing it again once the pool names one
// records it.
TEST(CatalogMaintenance, PoolCategoriesAreRecordedForNewAndExistingTags) {
    Fixture f;
    f.Add("/d/a.pdf", "x;y");
    EXPECT_EQ(f.c.CategoryOfIndexedTag("x"), "");
    f.pool["x"] = "Work";
    f.pool["z"] = "Work";
    // x already has a row and z is new; both get Work, and the category row is shared, so TGroups
    // has one row.
    f.Add("/d/b.pdf", "x;z");  // x exists, z is new
    EXPECT_EQ(f.c.CategoryOfIndexedTag("x"), "Work");
    EXPECT_EQ(f.c.CategoryOfIndexedTag("z"), "Work");
    EXPECT_EQ(f.c.Table(CatalogTable::TGroups).RecordCount(), 1u);
    // The pool moves x to another category, then drops it: the index keeps the last one it saw.
    f.pool["x"] = "Home";
    f.Add("/d/c.pdf", "x");
    EXPECT_EQ(f.c.CategoryOfIndexedTag("x"), "Home");
    // With x gone from the pool, the empty category does not clear the one already recorded.
    f.pool.erase("x");
    f.Add("/d/d.pdf", "x");
    EXPECT_EQ(f.c.CategoryOfIndexedTag("x"), "Home");
}

// Tags and categories are kept while any pair or tag still refers to them and deleted with their
// last one.
TEST(CatalogMaintenance, RemovingTheLastLinksDeletesTagAndCategory) {
    Fixture f;
    f.pool = {{"x", "Work"}, {"y", "Work"}};
    f.Add("/d/a.pdf", "x;y;k");
    f.Add("/d/b.pdf", "x");
    f.Remove("/d/a.pdf", "x");
    EXPECT_EQ(f.c.JoinedMatches("x", true), "/d/b.pdf") << "b still carries x";
    // The spaces around x are trimmed, so this removes b's pair and with it the tag x.
    f.Remove("/d/b.pdf", " x ");  // entries are trimmed
    EXPECT_EQ(f.c.TagIDOfTag("x"), -1);
    // The category row stays because tag y still names it.
    EXPECT_EQ(f.c.GroupIDOfGroup("Work"), 1) << "y still names the category";
    f.Remove("/d/a.pdf", "y");
    EXPECT_EQ(f.c.GroupIDOfGroup("Work"), -1) << "the last tag of the category took it along";
    EXPECT_EQ(f.Tags(), std::vector<std::string>{"k"});
    // Unknown tags and documents are passed over.
    f.Remove("/d/a.pdf", "nope");
    f.Remove("/d/none.pdf", "k");
    EXPECT_EQ(f.c.JoinedMatches("k", true), "/d/a.pdf");
    EXPECT_EQ(f.c.Table(CatalogTable::TMatch).RecordCount(), 1u);
}

// Lookups compare exact values, with no trimming or case folding; a miss gives -1 for an ID and
// empty text for a name or list.
TEST(CatalogLookups, EachLookupFindsByExactValueOrGivesItsFailureValue) {
    Fixture f;
    f.pool["t"] = "G";
    f.Add("/d/A.pdf", "t");
    EXPECT_EQ(f.c.FileOfDocID(1), "/d/A.pdf");
    EXPECT_EQ(f.c.FileOfDocID(2), "");
    EXPECT_EQ(f.c.DocIDOfFile("/d/A.pdf"), 1);
    // Case and a trailing space both make a path a different key.
    EXPECT_EQ(f.c.DocIDOfFile("/d/a.pdf"), -1);
    EXPECT_EQ(f.c.DocIDOfFile("/d/A.pdf "), -1);
    EXPECT_EQ(f.c.TagIDOfTag("t"), 1);
    EXPECT_EQ(f.c.TagIDOfTag("T"), -1);
    EXPECT_EQ(f.c.TagOfTagID(1), "t");
    EXPECT_EQ(f.c.TagOfTagID(-1), "");
    EXPECT_EQ(f.c.GroupIDOfGroup("G"), 1);
    EXPECT_EQ(f.c.GroupIDOfGroup("g"), -1);
    EXPECT_EQ(f.c.GroupOfGroupID(1), "G");
    EXPECT_EQ(f.c.GroupOfGroupID(7), "");
    EXPECT_EQ(f.c.JoinedMatches("/d/none.pdf", false), "");
    EXPECT_EQ(f.c.JoinedMatches("none", true), "");
    EXPECT_EQ(f.c.CategoryOfIndexedTag("none"), "");
    EXPECT_EQ(f.c.FilesOfCategory("none"), "");
}

TEST(CatalogLookups, DocumentListsKeepPathsThatDifferOnlyInCase) {
    Fixture f;
    f.pool = {{"Foto", "Bilder"}, {"foto", "Bilder"}, {"bild", "Bilder"}};
    f.Add("/d/b.jpg", "Foto;bild");
    f.Add("/d/A.jpg", "Foto");
    f.Add("/d/a.jpg", "Foto");
    // Three paths differ only in case; the document lists below must keep A.jpg and a.jpg apart.
    f.Add("/d/c.jpg", "foto");
    // Sorted without regard to case; only exact duplicates dropped.
    EXPECT_EQ(f.c.JoinedMatches("Foto", true), "/d/A.jpg;/d/a.jpg;/d/b.jpg");
    // Both case variants of the category's tags bring their documents; b is listed once.
    EXPECT_EQ(f.c.FilesOfCategory("Bilder"), "/d/A.jpg;/d/a.jpg;/d/b.jpg;/d/c.jpg");
}

// TMatch ends with four pairs: x–Tag, y–tag, x–tag and x–zz; the tag list of x keeps Tag, the
// first of the case variants, and drops tag.
TEST(CatalogLookups, TagsOfADocumentCollapseCaseVariantsKeepingTheFirstPair) {
    Catalog c;
    c.AddFileToCatalog("/d/x.pdf", Doc("Tag"));
    c.AddFileToCatalog("/d/y.pdf", Doc("tag"));
    // x gets the second variant too: a later pair in TMatch.
    c.AddFileToCatalog("/d/x.pdf", Doc("tag;zz"));
    EXPECT_EQ(c.JoinedMatches("/d/x.pdf", false), "Tag;zz");
    EXPECT_EQ(c.Table(CatalogTable::TMatch).RecordCount(), 4u);
}

// With ',' or ' ' as separator the path contains it and is quoted; with ';' it does not and stays
// bare.
TEST(CatalogLookups, ListsAreJoinedWithTheSeparatorInForce) {
    for (char sep : {',', ';', ' '}) {
        Fixture f;
        f.c.SetTagSeparator(sep);
        f.pool["t"] = "G";
        f.Add("/d/A Files, 2024/a.pdf", "t");
        f.Add("/d/b.pdf", "t");
        const std::string quoted = sep == ';' ? "/d/A Files, 2024/a.pdf" : "\"/d/A Files, 2024/a.pdf\"";
        EXPECT_EQ(f.c.FilesOfCategory("G"), quoted + sep + "/d/b.pdf") << "separator '" << sep << "'";
        formats::TagList back(sep);
        // Reading the joined list back with the same separator gives the two paths, the quoted one
        // without its quotes.
        back.AddDelimitedText(f.c.JoinedMatches("t", true));
        EXPECT_EQ(back.Count(), 2u);
        EXPECT_EQ(back[0], "/d/A Files, 2024/a.pdf");
    }
}

// Pairs whose document row is gone each give an empty path; the duplicates collapse into one empty
// entry, which sorts first.
TEST(CatalogLookups, PairsWhoseOtherSideIsGoneGiveOneEmptyEntry) {
    Catalog c;
    c.AddFileToCatalog("/d/a.pdf", Doc("t"));
    c.AddFileToCatalog("/d/b.pdf", Doc("t"));
    c.AddFileToCatalog("/d/c.pdf", Doc("t"));
    // The test access reaches the table itself, so the rows are deleted without the catalog's
    // maintenance removing their pairs.
    platform::MemoryTable& doks = CatalogTestAccess::Table(c, CatalogTable::TDoks);
    doks.Delete(*doks.Locate(Catalog::dokFile, "/d/a.pdf"));
    doks.Delete(*doks.Locate(Catalog::dokFile, "/d/b.pdf"));
    EXPECT_EQ(c.JoinedMatches("t", true), ";/d/c.pdf");
}

TEST(CatalogDates, PdfDateToIso) {
    // Only the start of the text is read: a D: prefix is skipped, digits are checked but not the
    // calendar, and text in another form gives empty.
    const struct {
        std::string in, out;
    } cases[] = {
        {"D:20240115093000+01'00'", "2024-01-15"},
        {"2024-01-15T09:30:00Z", "2024-01-15"},
        {"D:2024", "2024--"},
        {"15.01.2024", ""},
        {"", ""},
        {"2024-13-45", "2024-13-45"},  // no calendar check
        {"D:2024AB15", ""},
        {"2024", "2024"},
        {"xD:20240115", ""},  // positions count from the start of the text: ":202"
    };
    // Each input is checked on its own, and a failure message names the input.
    for (const auto& c : cases) EXPECT_EQ(PdfDateToIso(c.in), c.out) << c.in;
}
