/*
 * Tests an in-memory table: auto-increment keys that are never reused, texts cut to their field
 * size, lookups by one or more fields that stay in step with appends, edits and deletes, a version
 * that tells states and tables apart, bulk reads, and saving to and loading from a byte stream.
 * Sample builds a three-field table and Add appends one row to it. StreamBuilder writes streams
 * byte by byte, so a test can make damaged or unusual streams that the table itself would never
 * write. A reader given StreamExpectations, and TableStreamCheck fed a stream in pieces, must both
 * refuse exactly what they are meant to.
 */
#include "platform/memory_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

using namespace platform;

namespace {

// A table with an auto-increment key, a text of 8 bytes and a nullable integer.
MemoryTable Sample() {
    MemoryTable t;
    // Each descriptor holds a name, a type, a size (used only by texts here) and a flag for
    // whether the field is required; the key is left unset in new records so that Append can fill
    // it.
    t.AddField({"ID", FieldType::AutoInc, 0, true});
    t.AddField({"Name", FieldType::String, 8, true});
    t.AddField({"Ref", FieldType::Integer, 0, false});
    // The last flag marks the index as unique, as the by_name index later in this suite shows by
    // refusing a second equal name.
    t.AddIndex({"index_ID", {"ID"}, true, true});
    t.SetIndexName("index_ID");
    // Called after all fields and indexes are added; it also gives the table a new identity in its
    // version.
    t.CreateTable();
    return t;
}

// Returns the row id that Append gives. The key and, when no ref is passed, Ref stay unset, so Ref
// is stored as null.
RowId Add(MemoryTable& t, const std::string& name, std::optional<int32_t> ref = std::nullopt) {
    Record r = t.NewRecord();
    r[1] = FieldValue::Of(name);
    if (ref) r[2] = FieldValue::Of(*ref);
    return t.Append(std::move(r));
}

// Builds table streams by hand, little-endian.
struct StreamBuilder {
    std::vector<uint8_t> b;
    StreamBuilder& raw(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    StreamBuilder& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Writes the low byte first.
    StreamBuilder& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    StreamBuilder& i32(int32_t v) {
        uint32_t u;
        // Copies the bits into an unsigned value so the shifts below get the two's-complement
        // bytes of negative values too, for example -1 as FF FF FF FF.
        std::memcpy(&u, &v, 4);
        // Writes the lowest byte first.
        for (int i = 0; i < 4; ++i) u8(uint8_t(u >> (8 * i)));
        return *this;
    }
    // A text is its byte count as a 32-bit integer followed by its bytes, with no terminator.
    StreamBuilder& text(std::string_view s) { return i32(int32_t(s.size())).raw(s); }
    StreamBuilder& field(std::string_view name, uint16_t size, uint16_t type) {
        // The name is written twice: the second text is the display name, as the "another display
        // name" case shows by making only that one differ. Then come the size, the type and a zero
        // byte.
        return text(name).text(name).u16(size).u16(type).u8(0);
    }
    // Head and the descriptors of Sample()'s three fields.
    static StreamBuilder Head(int32_t nextKey) {
        StreamBuilder s;
        // The head marker, version byte 20 (the "other version" case uses 21), the field count,
        // the descriptors with the types 14, 1 and 3 of Sample's AutoInc, String and Integer, and
        // the counter for the next key.
        s.raw("BinBufDataSet").u8(20).u16(3).field("ID", 0, 14).field("Name", 8, 1).field("Ref", 0, 3).i32(nextKey);
        return s;
    }
    // One row with Ref null.
    StreamBuilder& row(uint8_t state, int32_t order, int32_t id, std::string_view name) {
        // 0xFE opens a row, then comes its state; unchanged rows (state 0) carry no update order.
        // The tests use state 4 for appended rows, 1 and 8 for the old and the new image of an
        // edited row, and 2 for a deleted one.
        u8(0xFE).u8(state);
        if (state) i32(order);
        // The byte before the values marks null fields, and null fields write no bytes: here 0x04
        // marks only Ref, while the cases of this suite that use 0x05 leave out the key and those
        // that use 0x06 leave out the name.
        return u8(0x04).i32(id).text(name);
    }
};

std::vector<std::string> Names(const MemoryTable& t) {
    std::vector<std::string> out;
    // ForEachRow passes only rows that are still there, in table order, so deleted rows drop out
    // of the result.
    t.ForEachRow([&](RowId r) { out.push_back(t.GetText(r, 1)); });
    return out;
}

}  // namespace

TEST(MemoryTable, AppendGivesKeysThatAreNeverReused) {
    MemoryTable t = Sample();
    const RowId a = Add(t, "a"), b = Add(t, "b");
    Add(t, "c");
    // Deleting a row appended since the last load leaves nothing in the deleted log, as the zero
    // log size below confirms.
    t.Delete(b);
    // The key counter does not step back after b's delete: d gets 4, not 2.
    const RowId d = Add(t, "d");
    EXPECT_EQ(t.GetInt(a, 0), 1);
    EXPECT_EQ(t.GetInt(d, 0), 4);
    EXPECT_EQ(t.NextKeyValue(), 5);
    EXPECT_EQ(t.RecordCount(), 3u);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "c", "d"}));
    // Every appended row stays Inserted, also after an edit; the order counts appends.
    t.SetField(a, 1, FieldValue::Of("A"));
    EXPECT_EQ(t.StateOf(a), RowState::Inserted);
    EXPECT_EQ(t.UpdateOrderOf(a), 0);
    // The order counts appends, deleted ones included: a 0, b 1, c 2, d 3.
    EXPECT_EQ(t.UpdateOrderOf(d), 3);
    EXPECT_EQ(t.DeletedLogSize(), 0u);
}

TEST(MemoryTable, TextsAreCutToTheirSizeWithoutSplittingACharacter) {
    MemoryTable t = Sample();
    struct Case {
        std::string given, stored;
    } cases[] = {
        {"12345678", "12345678"},
        {"123456789", "12345678"},
        {"1234567\xC3\xA4", "1234567"},  // ä would need bytes 8 and 9
        {"123456\xE2\x82\xAC"
         "x",
         "123456"},  // € would need bytes 7 to 9
        {"", ""},
    };
    for (const auto& c : cases) {
        // Rows pile up across the cases, so "12345678" is stored by both the first and the second
        // case. Locate then returns the first of those rows for either text, and that is why the
        // two lookups agree.
        const RowId r = Add(t, c.given);
        EXPECT_EQ(t.GetText(r, 1), c.stored) << c.given;
        // The stored texts above are measured in bytes, so the cut lands on a character boundary:
        // "1234567" followed by the two bytes of ä is 9 bytes long, and storing only one of those
        // two bytes would split the character.
        EXPECT_FALSE(t.IsNull(r, 1)) << "an empty text is a value, not null";
        // A lookup key is cut the same way, so the long text finds the stored row.
        ASSERT_TRUE(t.Locate(1, c.given)) << c.given;
        EXPECT_EQ(t.Locate(1, c.given), t.Locate(1, c.stored)) << c.given;
    }
}

TEST(MemoryTable, LookupsAreExactAndFollowEveryChange) {
    MemoryTable t = Sample();
    const RowId a = Add(t, "Tag", 7), b = Add(t, "tag", 7), c = Add(t, "x");
    EXPECT_EQ(t.Locate(1, "Tag"), a);
    EXPECT_EQ(t.Locate(1, "tag"), b);
    // Matching is byte for byte: no folding of case and no trimming of spaces.
    EXPECT_FALSE(t.Locate(1, "TAG"));
    EXPECT_FALSE(t.Locate(1, "Tag "));
    // FindAll returns the rows in table order, not in the order of their keys.
    EXPECT_EQ(t.FindAll(2, 7), (std::vector<RowId>{a, b}));
    EXPECT_EQ(t.CountOf(2, 7), 2u);
    // Null matches only null.
    const int ref = 2;
    const FieldValue null;
    // A default FieldValue stands for null, and only c has a null Ref.
    EXPECT_EQ(t.Locate(std::span<const int>(&ref, 1), std::span<const FieldValue>(&null, 1)), c);
    // Zero does not match null: no row holds the value 0.
    EXPECT_FALSE(t.Locate(2, 0));
    // Edits and deletes move rows between keys.
    t.SetField(a, 2, FieldValue::Of(8));
    t.SetField(c, 2, FieldValue::Of(7));
    // a now holds 8 and c holds 7, so key 7 holds b then c in table order.
    EXPECT_EQ(t.FindAll(2, 7), (std::vector<RowId>{b, c}));
    t.Delete(b);
    EXPECT_EQ(t.FindAll(2, 7), (std::vector<RowId>{c}));
    // The delete also takes b out of the lookup on Name.
    EXPECT_FALSE(t.Locate(1, "tag"));
    // A lookup on two fields, built on first use.
    const int both[] = {1, 2};
    const FieldValue key[] = {FieldValue::Of("Tag"), FieldValue::Of(8)};
    EXPECT_EQ(t.Locate(both, key), a);
    t.Delete(a);
    EXPECT_FALSE(t.Locate(both, key));
    // The key field is looked up like any other field.
    EXPECT_EQ(t.Locate(0, t.GetInt(c, 0)), c);
}

TEST(MemoryTable, LookupsAgreeWithAScanThroughManyChanges) {
    // Appends, edits and deletes at random; every lookup must give what a scan
    // of the rows gives, in table order.
    MemoryTable t = Sample();
    // Few and many rows per key: a handful of names, and enough others that
    // the lookups grow and reuse the places of keys that went.
    std::vector<std::string> names = {"a", "b", "B", "longer-than-8", "longer-than-9", ""};
    // With 306 names the lookups on Name keep gaining keys and losing them again as rows are
    // edited and deleted.
    for (int i = 0; i < 300; ++i) names.push_back("n" + std::to_string(i));
    std::mt19937 rng(7);
    // About a quarter of the refs are null; the rest are 0 to 4.
    auto randomRef = [&]() -> FieldValue { return rng() % 4 == 0 ? FieldValue{} : FieldValue::Of(int32_t(rng() % 5)); };
    auto check = [&](int step) {
        for (const auto& n : names) {
            // The value -1 stands for a null ref.
            for (int r = -1; r < 5; ++r) {
                const FieldValue ref = r < 0 ? FieldValue{} : FieldValue::Of(r);
                const FieldValue name = FieldValue::Of(n);
                std::vector<RowId> byName, byRef, byBoth;
                t.ForEachRow([&](RowId row) {
                    // Names are cut to the field's 8 bytes, so "longer-than-8" and "longer-than-9"
                    // both become "longer-t" and share one key.
                    const bool nameMatch = t.GetText(row, 1) == n.substr(0, 8);
                    const bool refMatch = t.Get(row, 2) == ref;
                    if (nameMatch) byName.push_back(row);
                    if (refMatch) byRef.push_back(row);
                    if (nameMatch && refMatch) byBoth.push_back(row);
                });
                const int one[] = {1}, two[] = {2}, both[] = {1, 2};
                const FieldValue nameKey[] = {name}, refKey[] = {ref}, bothKey[] = {name, ref};
                ASSERT_EQ(t.FindAll(one, nameKey), byName) << "step " << step;
                ASSERT_EQ(t.FindAll(two, refKey), byRef) << "step " << step;
                ASSERT_EQ(t.FindAll(both, bothKey), byBoth) << "step " << step;
                ASSERT_EQ(t.CountOf(both, bothKey), byBoth.size()) << "step " << step;
                // Locate must give the first row that FindAll gives, or nothing.
                ASSERT_EQ(t.Locate(both, bothKey), byBoth.empty() ? std::nullopt : std::optional(byBoth[0]));
            }
        }
    };
    // Lookups built before the rows (kept up to date) and one built midway.
    const int one[] = {1}, two[] = {2};
    t.EnsureLookup(one);
    t.EnsureLookup(two);
    for (int step = 0; step < 3000; ++step) {
        const auto rows = t.Rows();
        const unsigned op = rng() % 10;
        // Half the steps append and three in ten edit; the rest delete. An empty table always
        // appends.
        if (rows.empty() || op < 5) {
            Record r = t.NewRecord();
            // About two thirds of the appends take one of the first six names, so those keys
            // gather many rows each.
            r[1] = FieldValue::Of(names[rng() % 3 ? rng() % 6 : rng() % names.size()]);
            r[2] = randomRef();
            t.Append(std::move(r));
        } else if (op < 8) {
            const RowId row = rows[rng() % rows.size()];
            if (rng() % 2)
                t.SetField(row, 1, FieldValue::Of(names[rng() % names.size()]));
            else
                t.SetField(row, 2, randomRef());
        } else {
            t.Delete(rows[rng() % rows.size()]);
        }
        // Checks after step 0, every 250 steps and once more at the end.
        if (step % 250 == 0) check(step);
    }
    check(3000);
}

TEST(MemoryTable, LookupOfFewKeysBuiltOverManyRowsFollowsLaterChanges) {
    // A lookup built in one pass over a filled table, with few keys for its
    // rows (so that it keeps each key's rows side by side), then rows of new
    // keys (its slots grow), of old keys, edits and deletes.
    MemoryTable t = Sample();
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) Add(t, "x", int32_t(rng() % 5));
    // Deletes rows 0, 3, 6 and so on up to 99, 34 rows in all, before the lookup is built.
    for (int i = 0; i < 100; i += 3) t.Delete(RowId(i));
    t.PackLookupsFrom(1000);
    const int two[] = {2};
    t.EnsureLookup(two);
    auto check = [&](const std::string& when) {
        // At build time only 0 to 4 and null have rows; -1 again stands for null.
        for (int32_t ref = -1; ref < 200; ++ref) {
            const FieldValue key[] = {ref < 0 ? FieldValue{} : FieldValue::Of(ref)};
            std::vector<RowId> scan;
            t.ForEachRow([&](RowId row) {
                if (t.Get(row, 2) == key[0]) scan.push_back(row);
            });
            ASSERT_EQ(t.FindAll(two, key), scan) << when << ", key " << ref;
            ASSERT_EQ(t.CountOf(two, key), scan.size()) << when << ", key " << ref;
        }
        // All keys at once, in an order of their own, as one search each.
        std::vector<int32_t> keys;
        // 37 and 200 have no common divisor, so this visits every key from 0 to 199 once, in a
        // mixed order: 0, 37, 74, 111 and so on.
        for (int32_t ref = 0; ref < 200; ++ref) keys.push_back((ref * 37) % 200);
        std::vector<RowId> rows;
        std::vector<size_t> ends;
        // FindAllEach puts the rows of all keys into one vector, one key after another, and
        // ends[i] is where key i's rows end, so key i's rows lie between ends[i-1] (0 for the
        // first key) and ends[i].
        t.FindAllEach(2, keys, rows, ends);
        ASSERT_EQ(ends.size(), keys.size()) << when;
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(std::vector<RowId>(rows.begin() + long(i ? ends[i - 1] : 0), rows.begin() + long(ends[i])),
                      t.FindAll(2, keys[i]))
                << when << ", key " << keys[i];
    };
    check("built");
    // 195 keys that the lookup did not have when it was built.
    for (int32_t ref = 5; ref < 200; ++ref) Add(t, "y", ref);
    check("new keys");
    Add(t, "z", 1);
    t.SetField(RowId(500), 2, FieldValue::Of(int32_t(3)));
    t.SetField(RowId(501), 2, FieldValue{});
    t.Delete(RowId(700));
    check("changed");
    t.LoadFromStream(t.SaveToStream());
    t.EnsureLookup(two);
    check("loaded");
}

TEST(MemoryTable, ManySearchesAtOnceFindWhatOneAtATimeFinds) {
    // Names of eight bytes at most (longer ones are cut), repeated, null,
    // deleted and never stored; the key's lookup is dense, the names' hashed.
    MemoryTable t;
    t.AddField({"ID", FieldType::AutoInc, 0, true});
    t.AddField({"Name", FieldType::String, 8, false});
    t.CreateTable();
    std::mt19937 rng(5);
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        // Every seventh name is made longer than 8 bytes and is stored cut: "n123-long-tail" is
        // stored as "n123-lon".
        const std::string name = "n" + std::to_string(rng() % 2500) + (i % 7 == 0 ? "-long-tail" : "");
        Record r = t.NewRecord();
        // Every eleventh row keeps a null name, which no search for a text may find.
        if (i % 11 != 0) r[1] = FieldValue::Of(name);
        t.Append(std::move(r));
        names.push_back(name);
    }
    // Row r holds key r+1, so this removes keys 1, 14, 27 and so on.
    for (RowId r = 0; r < 3000; r += 13) t.Delete(r);
    names.push_back("");
    names.push_back("never");
    // A four-byte text with a zero byte inside; it must not be taken as just "n1".
    names.push_back(std::string("n1\0x", 4));
    std::shuffle(names.begin(), names.end(), rng);
    std::vector<RowId> found;
    t.LocateEach(1, names, found);
    ASSERT_EQ(found.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(found[i], t.Locate(1, names[i]).value_or(MemoryTable::kNoRow)) << "name " << names[i];

    // Includes keys that no row ever held (-1, 0, 3001, 100000), keys of deleted rows (1 and 14)
    // and keys still present (2, 13, 2999 and 3000).
    std::vector<int32_t> ids = {-1, 0, 1, 2, 13, 14, 2999, 3000, 3001, 100000};
    for (int i = 0; i < 500; ++i) ids.push_back(int32_t(rng() % 3100));
    std::vector<RowId> rows;
    std::vector<size_t> ends;
    t.FindAllEach(0, ids, rows, ends);
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(std::vector<RowId>(rows.begin() + long(i ? ends[i - 1] : 0), rows.begin() + long(ends[i])),
                  t.FindAll(0, ids[i]))
            << "ID " << ids[i];
    std::vector<RowId> none;
    // An empty input gives an empty output.
    t.LocateEach(1, std::vector<std::string>{}, none);
    EXPECT_TRUE(none.empty());
}

TEST(MemoryTable, VersionCountsEveryChangeAndTellsTablesApart) {
    MemoryTable t = Sample();
    std::vector<TableVersion> seen = {t.Version()};
    auto changed = [&](const char* what) {
        const TableVersion now = t.Version();
        // Each change must give a version never seen before, also when the same row is edited
        // twice.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0) << what;
        seen.push_back(now);
    };
    const RowId a = Add(t, "a", 1);
    changed("append");
    t.SetField(a, 1, FieldValue::Of(std::string("b")));
    changed("first edit");
    t.SetField(a, 2, FieldValue::Of(int32_t(2)));
    changed("second edit of the row");
    t.Delete(a);
    changed("delete");
    Add(t, "c");
    const TableVersion before = t.Version();
    EXPECT_EQ(t.Version(), before) << "reading changes nothing";
    MemoryTable moved = std::move(t);
    EXPECT_EQ(moved.Version(), before);
    // After the move the source is a table of its own, with a new identity.
    EXPECT_NE(t.Version().Identity, before.Identity) << "the moved-from table is another table";
    moved.LoadFromStream(moved.SaveToStream());
    // Loading gives a new identity even though the rows are the same.
    EXPECT_NE(moved.Version().Identity, before.Identity);
    const TableVersion loaded = moved.Version();
    moved.CreateTable();
    EXPECT_NE(moved.Version().Identity, loaded.Identity);
}

TEST(MemoryTable, BulkReadsOfOneFieldGiveNullAndGoneRowsAsEmpty) {
    MemoryTable t = Sample();
    const RowId a = Add(t, "alpha", 7), b = Add(t, "beta"), c = Add(t, "gamma", 9);
    t.Delete(c);
    const std::vector<RowId> rows = {c, a, b, a};
    std::vector<int32_t> ints;
    t.IntsOf(rows, 2, ints);
    // A null field and a deleted row both read as 0.
    EXPECT_EQ(ints, (std::vector<int32_t>{0, 7, 0, 7}));
    t.IntsOf(rows, 0, ints);
    // Keys 1 and 2, and 0 for the deleted c.
    EXPECT_EQ(ints, (std::vector<int32_t>{0, 1, 2, 1}));
    std::vector<std::string_view> texts;
    t.TextsOf(rows, 1, texts);
    EXPECT_EQ(texts, (std::vector<std::string_view>{"", "alpha", "beta", "alpha"}));
    // No row found reads as empty too.
    const std::vector<RowId> notFound = {MemoryTable::kNoRow, b};
    t.IntsOf(notFound, 2, ints);
    EXPECT_EQ(ints, (std::vector<int32_t>{0, 0}));
    t.TextsOf(notFound, 1, texts);
    EXPECT_EQ(texts, (std::vector<std::string_view>{"", "beta"}));
    const std::vector<RowId> beyond = {a, 3};
    // Row 3 was never appended, which is not the same as a deleted row, so it throws.
    EXPECT_THROW(t.IntsOf(beyond, 2, ints), TableError);
    // The row list is valid here; the throw comes from reading texts out of the integer field Ref.
    EXPECT_THROW(t.TextsOf(rows, 2, texts), TableError);
    EXPECT_THROW(t.IntsOf(rows, 1, ints), TableError);
    // Field 5 does not exist.
    EXPECT_THROW(t.IntsOf(rows, 5, ints), TableError);
}

// LocateEach by a field that is not the key: the first row in table order
// of each value, also after that row went and for a value no row holds.
TEST(MemoryTable, LocateEachFindsTheFirstRowOfEachValue) {
    MemoryTable t = Sample();
    const RowId a = Add(t, "a", 5), b = Add(t, "b", 6), c = Add(t, "c", 5);
    Add(t, "d");
    std::vector<RowId> rows;
    const std::vector<int32_t> values = {5, 6, 7, 5, 0};
    t.LocateEach(2, values, rows);
    // The last 0 finds nothing because d's Ref is null.
    EXPECT_EQ(rows, (std::vector<RowId>{a, b, MemoryTable::kNoRow, a, MemoryTable::kNoRow}));
    t.Delete(a);
    t.LocateEach(2, values, rows);
    // With a gone, c becomes the first row holding 5.
    EXPECT_EQ(rows, (std::vector<RowId>{c, b, MemoryTable::kNoRow, c, MemoryTable::kNoRow}));
    // Field 1 holds texts, not integers, and field 7 does not exist.
    EXPECT_THROW(t.LocateEach(1, values, rows), TableError);
    EXPECT_THROW(t.LocateEach(7, values, rows), TableError);
}

TEST(MemoryTable, LookupsBuiltAnewAfterAFillAnswerAsBeforeAndKeepUniqueness) {
    MemoryTable t = Sample();
    t.AddIndex({"by_ref", {"Ref"}, false, false});
    t.AddIndex({"by_name", {"Name"}, false, true});
    // Rows n0 to n499 with Ref 0, 1 or 2 in turn; row i is named "ni".
    for (int i = 0; i < 500; ++i) Add(t, "n" + std::to_string(i), i % 3);
    t.Delete(RowId(10));
    std::vector<std::vector<RowId>> before;
    const int ref[] = {2};
    for (int32_t r = 0; r < 3; ++r) {
        const FieldValue key[] = {FieldValue::Of(r)};
        before.push_back(t.FindAll(ref, key));
    }
    t.RebuildLookups();
    for (int32_t r = 0; r < 3; ++r) {
        const FieldValue key[] = {FieldValue::Of(r)};
        EXPECT_EQ(t.FindAll(ref, key), before[size_t(r)]);
    }
    EXPECT_EQ(t.Locate(1, "n42"), RowId(42));
    EXPECT_FALSE(t.Locate(1, "n10"));
    // by_name is unique and "n7" is still stored, so this append is refused.
    EXPECT_THROW(Add(t, "n7"), TableError);
    // "n10" is free again because row 10 was deleted; the new row gets id 500, since row ids are
    // not reused, and it comes last among Ref 1.
    Add(t, "n10", 1);
    const FieldValue one[] = {FieldValue::Of(int32_t(1))};
    EXPECT_EQ(t.FindAll(ref, one).back(), RowId(500));
}

TEST(MemoryTable, RefusesRequiredNullsAndDuplicateUniqueKeys) {
    MemoryTable t = Sample();
    // The empty record leaves the required Name null.
    EXPECT_THROW(t.Append(t.NewRecord()), TableError);  // Name is required
    t.AddIndex({"byName", {"Name"}, false, true});
    Add(t, "a");
    EXPECT_THROW(Add(t, "a"), TableError);
    EXPECT_EQ(t.RecordCount(), 1u);
    // A second field named Name is refused.
    EXPECT_THROW(t.AddField({"Name", FieldType::String, 5}), TableError);
    // Type code 2 is refused here just as it is in a stream's descriptors.
    EXPECT_THROW(t.AddField({"Blob", FieldType(2), 5}), TableError);
    // A second AutoInc field is refused.
    EXPECT_THROW(t.AddField({"Key2", FieldType::AutoInc}), TableError);
    EXPECT_THROW(t.SetIndexName("nope"), TableError);
}

TEST(MemoryTable, SaveAndLoadKeepRowsKeysCountersAndNulls) {
    MemoryTable t = Sample();
    for (const char* n : {"a", "b", "c", "d", "e"})
        Add(t, n, n[0] == 'c' ? std::nullopt : std::optional(int32_t(n[0])));
    t.Delete(*t.Locate(1, "b"));
    t.Delete(*t.Locate(1, "e"));
    const auto bytes = t.SaveToStream();

    MemoryTable u;
    u.LoadFromStream(bytes);
    // Saving what was loaded gives the very same bytes.
    EXPECT_EQ(u.SaveToStream(), bytes);
    ASSERT_EQ(u.Fields().size(), 3u);
    EXPECT_EQ(u.Fields()[1].Size, 8);
    EXPECT_FALSE(u.Fields()[1].Required) << "the stream carries no required flags";
    // Indexes are not part of the stream.
    EXPECT_TRUE(u.Indexes().empty());
    EXPECT_EQ(Names(u), (std::vector<std::string>{"a", "c", "d"}));
    const RowId c = *u.Locate(1, "c");
    EXPECT_EQ(u.GetInt(c, 0), 3);
    EXPECT_TRUE(u.IsNull(c, 2));
    // Five appends used keys 1 to 5, and the counter keeps going past the deleted e's key.
    EXPECT_EQ(u.NextKeyValue(), 6);
    EXPECT_EQ(u.NextUpdateOrder(), 4) << "one more than the highest order read (d's 3)";
    const RowId f = Add(u, "f");
    EXPECT_EQ(u.GetInt(f, 0), 6);
    EXPECT_EQ(u.UpdateOrderOf(f), 4);
}

TEST(MemoryTable, ChangeLogOfUnchangedRowsSurvivesARoundTrip) {
    // Rows loaded as unchanged, then one edited and one deleted.
    const auto stream = StreamBuilder::Head(3).row(0, 0, 1, "one").row(0, 0, 2, "two").b;
    MemoryTable t;
    t.LoadFromStream(stream);
    // Unchanged rows carry no update order, so the counter starts at 0.
    EXPECT_EQ(t.NextUpdateOrder(), 0);
    const RowId one = *t.Locate(1, "one");
    t.SetField(one, 1, FieldValue::Of("uno"));
    // Editing a row that came in unchanged makes it Modified, unlike an appended row, which stays
    // Inserted.
    EXPECT_EQ(t.StateOf(one), RowState::Modified);
    EXPECT_EQ(t.UpdateOrderOf(one), 0);
    // Deleting an unchanged row is logged, so the save can still write it.
    t.Delete(*t.Locate(1, "two"));
    EXPECT_EQ(t.DeletedLogSize(), 1u);

    // The edited row is saved as a pair, its old image (state 1) and then its new one (state 8),
    // both with order 0; the deleted "two" follows with state 2 and order 1.
    const auto expected = StreamBuilder::Head(3).row(1, 0, 1, "one").row(8, 0, 1, "uno").row(2, 1, 2, "two").b;
    EXPECT_EQ(t.SaveToStream(), expected);
    MemoryTable u;
    u.LoadFromStream(expected);
    EXPECT_EQ(Names(u), (std::vector<std::string>{"uno"}));
    EXPECT_EQ(u.DeletedLogSize(), 1u);
    // One more than the highest order read, which is the delete's 1.
    EXPECT_EQ(u.NextUpdateOrder(), 2);
    EXPECT_EQ(u.SaveToStream(), expected);
}

TEST(MemoryTable, DamagedStreamsAreRefusedAndLeaveTheTableAsItWas) {
    using B = StreamBuilder;
    // A stream with one appended row, which loads; the cases below break it or a stream like it in
    // one way each.
    auto good = [] { return B::Head(3).row(4, 0, 1, "one"); };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"wrong head", B().raw("BinBufDataSeX").u8(20).u16(0).b},
        {"other version", B().raw("BinBufDataSet").u8(21).u16(1).field("ID", 0, 14).i32(1).b},
        {"no fields", B().raw("BinBufDataSet").u8(20).u16(0).i32(1).b},
        {"unknown type", B().raw("BinBufDataSet").u8(20).u16(1).field("X", 0, 2).i32(1).b},
        {"duplicate field name", B().raw("BinBufDataSet").u8(20).u16(2).field("X", 0, 3).field("X", 0, 3).i32(1).b},
        {"text of size 0", B().raw("BinBufDataSet").u8(20).u16(1).field("X", 0, 1).i32(1).b},
        {"field name runs past the end", B().raw("BinBufDataSet").u8(20).u16(1).i32(1000).raw("ID").b},
        {"negative name length", B().raw("BinBufDataSet").u8(20).u16(1).i32(-2).b},
        {"cut in the descriptors", B().raw("BinBufDataSet").u8(20).u16(3).field("ID", 0, 14).b},
        {"cut in a row",
         [&] {
             // Cuts the last two bytes, which lie inside "one": the text's length says 3 but only
             // "o" is left.
             auto b = good().b;
             b.resize(b.size() - 2);
             return b;
         }()},
        {"negative text length", B::Head(3).u8(0xFE).u8(4).i32(0).u8(4).i32(1).i32(-1).b},
        {"text longer than its field", B::Head(3).row(4, 0, 1, "123456789").b},
        {"state 1 without 8", B::Head(3).row(1, 0, 1, "one").b},
        {"state 1 then 4", B::Head(3).row(1, 0, 1, "one").row(4, 0, 1, "uno").b},
        {"unknown state", B::Head(3).row(3, 0, 1, "one").b},
        {"byte after the rows", good().u8(0).b},
        {"negative update order", B::Head(3).row(4, -1, 1, "one").b},
        {"key counter 0", B::Head(0).b},
        {"null key", B::Head(3).u8(0xFE).u8(4).i32(0).u8(0x05).text("one").b},
        {"key 0", B::Head(3).row(4, 0, 0, "one").b},
        {"two rows with one key", good().row(4, 1, 1, "two").b},
    };
    // Each case starts from a filled table, so a refused load can be seen to keep the old rows and
    // counters.
    for (const auto& c : cases) {
        MemoryTable t = Sample();
        Add(t, "kept");
        const auto before = t.SaveToStream();
        EXPECT_THROW(t.LoadFromStream(c.bytes), TableError) << c.name;
        EXPECT_EQ(t.SaveToStream(), before) << c.name;
        EXPECT_EQ(Names(t), std::vector<std::string>{"kept"}) << c.name;
    }
    // The good stream itself loads.
    MemoryTable t;
    EXPECT_NO_THROW(t.LoadFromStream(good().b));
}

TEST(MemoryTable, KeyCounterGoesOnAboveTheHighestKeyRead) {
    // A counter that lags behind the rows' keys would hand out a key twice.
    MemoryTable t;
    // The counter says 2 while a row already holds key 5.
    t.LoadFromStream(StreamBuilder::Head(2).row(4, 0, 5, "five").b);
    EXPECT_EQ(t.NextKeyValue(), 6);
    EXPECT_EQ(t.GetInt(Add(t, "six"), 0), 6);
}

TEST(MemoryTable, KeyLookupFollowsKeysOutOfOrderFarAndGone) {
    // Every key finds its row and no other, whatever the keys look like:
    // loaded out of order, a counter far above the rows, most rows deleted.
    // LocateEach finds what Locate finds, key by key.
    auto expectKeys = [](const MemoryTable& t, const std::string& when) {
        // Probes that may or may not belong to a row; each key of a row is added to the list by
        // the scan below.
        std::vector<int32_t> keys = {0, -1, 2, 4, 1000, 2'000'000'000};
        t.ForEachRow([&](RowId r) {
            EXPECT_EQ(t.Locate(0, t.GetInt(r, 0)), std::optional(r)) << when;
            keys.push_back(t.GetInt(r, 0));
        });
        for (int32_t k : {0, -1, 2, 4, 1000, 2'000'000'000}) {
            // Any key that is found must belong to the row returned.
            if (const auto row = t.Locate(0, k)) {
                EXPECT_EQ(t.GetInt(*row, 0), k) << when;
            }
        }
        std::vector<RowId> rows;
        t.LocateEach(0, keys, rows);
        ASSERT_EQ(rows.size(), keys.size()) << when;
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(rows[i], t.Locate(0, keys[i]).value_or(MemoryTable::kNoRow)) << when << " key " << keys[i];
    };
    MemoryTable t;
    // Keys 9, 3 and 7 arrive out of order, with a counter of 1, below all of them.
    t.LoadFromStream(StreamBuilder::Head(1).row(0, 0, 9, "nine").row(0, 0, 3, "three").row(0, 0, 7, "seven").b);
    expectKeys(t, "out of order");
    EXPECT_EQ(t.GetText(*t.Locate(0, 3), 1), "three");
    EXPECT_FALSE(t.Locate(0, 4));

    // A stream whose counter stands far above its rows: the next key is far too.
    MemoryTable far;
    far.LoadFromStream(StreamBuilder::Head(2'000'000'000).row(0, 0, 1, "one").b);
    const RowId added = Add(far, "far");
    // The next key is the stream's counter itself, far above the highest key read.
    EXPECT_EQ(far.GetInt(added, 0), 2'000'000'000);
    EXPECT_EQ(far.Locate(0, 2'000'000'000), std::optional(added));
    EXPECT_EQ(far.GetText(*far.Locate(0, 1), 1), "one");
    expectKeys(far, "far counter");

    // Thousands of rows appended and most deleted, then more appended.
    MemoryTable gone = Sample();
    for (int i = 0; i < 20000; ++i) Add(gone, "r");
    for (RowId r : gone.Rows())
        if (r % 100 != 0) gone.Delete(r);
    for (int i = 0; i < 50; ++i) Add(gone, "s");
    expectKeys(gone, "after deletes");
    // The 20000 first keys were 1 to 20000, so the 50 new rows hold 20001 to 20050.
    EXPECT_EQ(gone.CountOf(0, 20050), 1u);
    EXPECT_EQ(gone.CountOf(0, 20051), 0u);
    // Key 2 was row 1's, which is gone.
    EXPECT_FALSE(gone.Locate(0, 2));

    // Saved and loaded: the same answers.
    MemoryTable loaded;
    loaded.LoadFromStream(gone.SaveToStream());
    expectKeys(loaded, "loaded");
    EXPECT_EQ(loaded.GetText(*loaded.Locate(0, 20050), 1), "s");
    // 200 rows kept plus 50 appended.
    EXPECT_EQ(loaded.RecordCount(), 250u);
}

namespace {

// What a reader of Sample()'s table asks: its fields ("Name" required), only appended rows.
StreamExpectations SampleExpectations() { return {Sample().Fields(), true}; }

// Streams that the generic reader accepts and a reader with expectations refuses.
struct ExpectationCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool anyReaderTakesIt = false;  // a stream of another table is refused by the catalog's reader only
};

std::vector<ExpectationCase> StreamsAgainstExpectations() {
    using B = StreamBuilder;
    // Writes a head whose descriptors use each name as the display name too, with a key counter of
    // 3.
    auto head = [](std::initializer_list<std::tuple<const char*, uint16_t, uint16_t>> fields) {
        B b;
        b.raw("BinBufDataSet").u8(20).u16(uint16_t(fields.size()));
        for (const auto& [name, size, type] : fields) b.field(name, size, type);
        return b.i32(3);
    };
    // The first six cases change the descriptors. The others can be read by the generic reader but
    // not with expectations, which also ask that the display names match, that required texts are
    // set, that every row is appended (state 4) and that keys and update orders rise from row to
    // row.
    return {
        {"another field's name", head({{"ID", 0, 14}, {"Nome", 8, 1}, {"Ref", 0, 3}}).b},
        {"another display name",
         B().raw("BinBufDataSet")
             .u8(20)
             .u16(3)
             .field("ID", 0, 14)
             .text("Name")
             .text("Nome")
             .u16(8)
             .u16(1)
             .u8(0)
             .field("Ref", 0, 3)
             .i32(3)
             .b,
         true},
        {"another size", head({{"ID", 0, 14}, {"Name", 9, 1}, {"Ref", 0, 3}}).b},
        {"another type", head({{"ID", 0, 14}, {"Name", 8, 1}, {"Ref", 0, 14}}).b},
        {"a field more", head({{"ID", 0, 14}, {"Name", 8, 1}, {"Ref", 0, 3}, {"X", 0, 3}}).b},
        {"a field less", head({{"ID", 0, 14}, {"Name", 8, 1}}).b},
        {"a required text null", B::Head(3).u8(0xFE).u8(4).i32(0).u8(0x06).i32(1).b, true},
        {"an unchanged row", B::Head(3).row(0, 0, 1, "one").b, true},
        {"a deleted row", B::Head(3).row(4, 0, 1, "one").row(2, 1, 2, "two").b, true},
        {"a changed row", B::Head(3).row(1, 0, 1, "one").row(8, 0, 1, "uno").b, true},
        {"keys descending", B::Head(3).row(4, 0, 2, "two").row(4, 1, 1, "one").b, true},
        {"update orders descending", B::Head(3).row(4, 1, 1, "one").row(4, 0, 2, "two").b, true},
    };
}

}  // namespace

TEST(MemoryTable, AReaderThatKnowsItsTableRefusesWhatItsWriterCannotMake) {
    for (const ExpectationCase& c : StreamsAgainstExpectations()) {
        SCOPED_TRACE(c.name);
        MemoryTable t;
        // Each case is refused once the reader knows what it expects.
        EXPECT_THROW(t.LoadFromStream(c.bytes, SampleExpectations()), TableError);
        if (c.anyReaderTakesIt) {
            EXPECT_NO_THROW(t.LoadFromStream(c.bytes));
        }
    }
    // What the table itself writes is taken.
    MemoryTable t = Sample();
    Add(t, "one");
    Add(t, "two", 7);
    t.Delete(*t.Locate(1, "one"));
    Add(t, "three");
    MemoryTable back;
    // The delete of an appended row leaves no log, so the stream holds only appended rows with
    // rising keys, and the reader that knows its table takes it.
    back.LoadFromStream(t.SaveToStream(), SampleExpectations());
    EXPECT_EQ(back.SaveToStream(), t.SaveToStream());
}

// A stream checked a piece at a time, of any size, is refused exactly when
// the reader refuses it whole.
TEST(MemoryTable, APieceAtATimeCheckAgreesWithTheReader) {
    using B = StreamBuilder;
    std::vector<ExpectationCase> cases = StreamsAgainstExpectations();
    // Keys and orders may have gaps as long as they rise: keys 1 and 5, orders 0 and 3.
    cases.push_back({"good", B::Head(3).row(4, 0, 1, "one").row(4, 3, 5, "five").b});
    cases.push_back({"no rows", B::Head(1).b});
    cases.push_back({"cut in the head", [] {
                         auto b = B::Head(3).b;
                         b.resize(b.size() - 3);
                         return b;
                     }()});
    cases.push_back({"cut in a row", [] {
                         auto b = B::Head(3).row(4, 0, 1, "one").b;
                         b.pop_back();
                         return b;
                     }()});
    cases.push_back({"byte after the rows", B::Head(3).row(4, 0, 1, "one").u8(0).b});
    cases.push_back({"null key", B::Head(3).u8(0xFE).u8(4).i32(0).u8(0x05).text("one").b});
    cases.push_back({"text longer than its field", B::Head(3).row(4, 0, 1, "123456789").b});
    // The length, 1 << 30, runs far past the end of the stream and must be refused, not followed.
    cases.push_back({"a text's length past the end", B::Head(3).u8(0xFE).u8(4).i32(0).u8(4).i32(1).i32(1 << 30).b});
    cases.push_back({"unknown state", B::Head(3).row(3, 0, 1, "one").b});
    cases.push_back({"empty", {}});
    // The whole-stream reader first decides whether each case loads, and the check must then agree
    // with it for every size of piece.
    for (const ExpectationCase& c : cases) {
        bool loads = true;
        try {
            MemoryTable t;
            t.LoadFromStream(c.bytes, SampleExpectations());
        } catch (const TableError&) {
            loads = false;
        }
        // Pieces of 1, 3 and 64 bytes, and one larger than the stream, which is then fed in a
        // single piece; an empty stream is never fed and only finished.
        for (size_t piece : {size_t(1), size_t(3), size_t(64), c.bytes.size() + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            TableStreamCheck check(SampleExpectations());
            bool passes = true;
            try {
                for (size_t at = 0; at < c.bytes.size(); at += piece)
                    check.Feed(std::span(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at)));
                check.Finish();
            } catch (const TableError&) {
                passes = false;
            }
            EXPECT_EQ(passes, loads);
            // On success Size counts every byte fed; on a refusal its value is not tested.
            EXPECT_EQ(check.Size(), passes ? c.bytes.size() : check.Size());
            // A stream the check walked loads as the reader loads it, without a walk of its own;
            // a check that did not walk it whole is refused.
            MemoryTable checked;
            if (passes) {
                // Loading with a check that passed must give what the plain reader gives.
                checked.LoadFromStream(c.bytes, check);
                MemoryTable whole;
                whole.LoadFromStream(c.bytes, SampleExpectations());
                EXPECT_EQ(checked.SaveToStream(), whole.SaveToStream());
                EXPECT_EQ(checked.NextKeyValue(), whole.NextKeyValue());
                EXPECT_EQ(checked.RecordCount(), whole.RecordCount());
                if (!c.bytes.empty()) {
                    // A stream one byte shorter than the checked one is a misuse of the check, so
                    // it throws logic_error, not TableError.
                    EXPECT_THROW(checked.LoadFromStream(std::span(c.bytes).first(c.bytes.size() - 1), check),
                                 std::logic_error);
                }
            } else {
                // A check that refused its stream cannot be used to load, even that same stream.
                EXPECT_THROW(checked.LoadFromStream(c.bytes, check), std::logic_error);
            }
        }
    }
}
