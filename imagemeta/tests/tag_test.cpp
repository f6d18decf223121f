// The tag model: identifiers and groups, definition lists and their lookups,
// and the value conversions of the general tag classes.

#include <gtest/gtest.h>

#include <cmath>

#include "image_test_support.h"
#include "imagemeta/tags/tag.h"
#include "imagemeta/tags/tag_def_list.h"
#include "imagemeta/tags/tag_list.h"
#include "imagemeta/utils/errors.h"

using namespace imagemeta;
using imagemeta_test::ErrorOf;

namespace {

// Tag IDs carry a parent number in the upper 16 bits and a tag number in the lower 16. Fixed upper
// halves map straight to a group, as the first eight cases show. For 0x00010132, upper half 1
// gives tgExifPrimary. An upper half that is neither fixed nor matched by a row's lower half gives
// tgUnknown.
TEST(TagDefs, GroupsFromIdentifiers) {
    TTagDefList list;
    const struct {
        TagId id;
        TTagGroup group;
    } cases[] = {{0x00000132, tgUnknown},       {0x00010132, tgExifPrimary}, {0x00020132, tgExifThumbnail},
                 {0x87699286, tgExifSub},       {0x88250001, tgExifGps},     {0xA0050001, tgExifInterop},
                 {0x927C0001, tgExifMakerNote}, {0x10000001, tgUnknown},     {0x83BB0219, tgUnknown}};
    for (const auto& c : cases) EXPECT_EQ(list.GetGroupOfTagID(c.id), c.group) << std::hex << c.id;
    // After this row, 0x10000001 resolves through it. The row's lower half 0x1000 matches the
    // query's upper half, and the row's own upper half 0x927C is a fixed maker-note group.
    list.AddBinaryTag(0x927C1000, "Sub", 1, "", "", "", nullptr, false);
    EXPECT_EQ(list.GetGroupOfTagID(0x10000001), tgExifMakerNote);
    // Pointer rows that lead back to each other end the walk.
    TTagDefList cycle;
    // Trace of the cycle: 0x30000001 leads to row B (lower half 0x3000). B's upper half 0x4000
    // leads to row A, and A's upper half 0x3000 leads back to B. The walk stops and reports
    // tgUnknown.
    cycle.AddULongTag(0x30004000, "A", 1, "", "", "", nullptr, false);
    cycle.AddULongTag(0x40003000, "B", 1, "", "", "", nullptr, false);
    EXPECT_EQ(cycle.GetGroupOfTagID(0x30000001), tgUnknown);
    EXPECT_STREQ(GroupShortName(tgExifInterop), "INTEROP");
    EXPECT_STREQ(GroupLongName(tgExifMakerNoteSub), "Maker Notes Subdir");
}

TEST(TagDefs, AddAndFind) {
    TTagDefList list;
    list.AddStringTag(0x88250002, "GPSLatitude", 3, "", "", nullptr, false);
    list.AddBinaryTag(0x87699286, "UserComment", 1, "", "", "", nullptr, false);
    list.AddUShortTag(0x00010112, "Orientation", 1, "", "", "", nullptr, false);
    list.AddUShortTag(0x00020112, "Orientation", 1, "", "", "", nullptr, false);
    // Name lookup ignores case in both the group prefix and the tag name.
    EXPECT_EQ(list.FindByName("GPS.GPSLatitude"), list.FindByName("gps.gpslatitude"));
    EXPECT_NE(list.FindByName("GPS.GPSLatitude"), nullptr);
    // An unknown group prefix matches nothing, even though a row named UserComment exists.
    EXPECT_EQ(list.FindByName("Nowhere.UserComment"), nullptr);
    // An empty prefix before the dot matches by name alone.
    EXPECT_EQ(list.FindByName(".UserComment"), list.Items(1));
    // The "Exif" prefix matches the row whose group is tgExifSub.
    EXPECT_EQ(list.FindByName("Exif.UserComment"), list.Items(1));
    // With no prefix and two rows of the same name, the first row added wins (the primary one,
    // item 2).
    EXPECT_EQ(list.FindByName("Orientation"), list.Items(2));
    EXPECT_EQ(list.FindByName("Thumbnail.Orientation"), list.Items(3));
    // Matches only the lower 16 bits, and returns the first of the two Orientation rows.
    EXPECT_EQ(list.FindByTagNumber(0x0112), list.Items(2));
    EXPECT_EQ(list.FindByID(0x00020112), list.Items(3));
    EXPECT_EQ(list.FindByID(0x00030112), nullptr);
    // Returns the index of the row whose lower half equals the query's upper half (0x9286 matches
    // item 1), or -1 when no row does.
    EXPECT_EQ(list.IndexOfParent(0x92860001), 1);
    EXPECT_EQ(list.IndexOfParent(0x12340001), -1);

    // With no class given, AddTag picks the class from the type: signed byte gives TIntegerTag,
    // signed rational gives TFloatTag, IFD gives TSubIFDTag.
    EXPECT_EQ(list.AddTag(1, "s", ttSByte, 1, "", "", "", nullptr, false)->TagClass, &NewTagOf<TIntegerTag>);
    EXPECT_EQ(list.AddTag(2, "r", ttSRational, 1, "", "", "", nullptr, false)->TagClass, &NewTagOf<TFloatTag>);
    EXPECT_EQ(list.AddTag(3, "i", ttIFD, 1, "", "", "", nullptr, false)->TagClass, &NewTagOf<TSubIFDTag>);
    const int before = list.Count();
    // ttDouble has no default class, so AddTag raises this message; type 0 raises EImgMeta.
    // Neither failed call adds a row.
    EXPECT_EQ(ErrorOf([&] { list.AddTag(4, "d", ttDouble, 1, "", "", "", nullptr, false); }),
              "[TTagDefList.AddTag] TagType not supported.");
    EXPECT_THROW(list.AddTag(5, "z", 0, 1, "", "", "", nullptr, false), EImgMeta);
    EXPECT_EQ(list.Count(), before);
    // Passing a class explicitly lets the same unsupported type through.
    EXPECT_NE(list.AddTag(6, "d", ttDouble, 1, "", "", "", &NewTagOf<TBinaryTag>, false), nullptr);
}

TEST(TagList, OwnsAndFinds) {
    TTagList list;
    TTagDef def;
    def.TagID = 0x87699286;
    def.TagType = ttUndefined;
    def.TagClass = &NewTagOf<TBinaryTag>;
    // The first tag is created with no class argument; the second passes TSubIFDTag explicitly.
    list.Add(TTag::CreateFromDef(nullptr, def, false));
    def.TagID = 0x00018769;
    def.TagType = ttLong;
    list.Add(TTag::CreateFromDef(&NewTagOf<TSubIFDTag>, def, false));
    EXPECT_EQ(list.IndexOfTagID(0x00018769), 1);
    // The upper half 0x8769 of the query equals the lower half of the second tag, 0x00018769, so
    // index 1 comes back.
    EXPECT_EQ(list.IndexOfParent(0x87690001), 1);
    // The group of a child ID is resolved through that pointer tag in the tag list, as in the
    // definition list.
    EXPECT_EQ(list.GetGroupOfTagID(0x87690001), tgExifSub);
    // After removing the first tag, one tag is left.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
}

// A tag of class T and type `type`, with `raw` bytes, named "T".
template <class T = TIntegerTag>
std::unique_ptr<T> MakeTag(TTagType type, std::vector<uint8_t> raw = {}, bool big = false, TTagOptions extra = 0) {
    TTagDef def;
    // Group 1, tag number 1; name "T" appears in every error message checked below.
    def.TagID = 0x00010001;
    def.Name = "T";
    def.TagType = type;
    def.TagClass = &NewTagOf<T>;
    auto tag = std::make_unique<T>();
    // The byte order flag is ORed with any extra options, such as toTruncateLists.
    tag->Create(def, TTagOptions((big ? toBigEndian : 0) | extra));
    // With no bytes given, the tag stays without data; the empty-tag checks rely on this.
    if (!raw.empty()) tag->SetRawData(raw);
    return tag;
}

TEST(IntegerTag, ItemsInBothByteOrders) {
    // Little endian {1,2} reads as 0x0201 = 513; big endian reads as 0x0102 = 258.
    EXPECT_EQ(MakeTag(ttShort, {1, 2})->GetAsInteger(), 513);
    EXPECT_EQ(MakeTag(ttShort, {1, 2}, true)->GetAsInteger(), 258);
    // An unsigned long of 0xFFFFFFFF comes back as -1, because GetAsInteger returns int32.
    EXPECT_EQ(MakeTag(ttLong, {0xFF, 0xFF, 0xFF, 0xFF})->GetAsInteger(), -1);
    EXPECT_EQ(MakeTag(ttSLong, {0xFE, 0xFF, 0xFF, 0xFF})->GetAsInteger(), -2);
    EXPECT_EQ(MakeTag(ttSByte, {0x80})->GetAsInteger(), -128);
    // Big endian bytes FF FE give 0xFFFE, which as a signed short is -2.
    EXPECT_EQ(MakeTag(ttSShort, {0xFF, 0xFE}, true)->GetAsInteger(), -2);
    EXPECT_EQ(MakeTag(ttShort, {1, 0, 2, 0, 3, 0})->GetAsIntegerArray(), (std::vector<int32_t>{1, 2, 3}));
    // Integers above 2^24 go through single precision as floats.
    EXPECT_EQ(MakeTag(ttLong, {0x01, 0x00, 0x00, 0x01})->GetAsFloat(), 16777216.0);
    auto empty = MakeTag(ttShort);
    // A tag without data reads as -1, NaN, 1/0 and the empty string.
    EXPECT_EQ(empty->GetAsInteger(), -1);
    EXPECT_TRUE(std::isnan(empty->GetAsFloat()));
    EXPECT_EQ(empty->GetAsRational(), (TRationalValue{1, 0}));
    EXPECT_EQ(empty->GetAsString(), "");
    // An integer read as a rational gets denominator 1.
    EXPECT_EQ(MakeTag(ttShort, {5, 0})->GetAsRational(), (TRationalValue{5, 1}));
}

TEST(IntegerTag, RangesOnStore) {
    auto byteTag = MakeTag(ttByte);
    // Storing checks the value against the tag type's range and names the tag in the message.
    EXPECT_EQ(ErrorOf([&] { byteTag->SetAsInteger(256); }), "Value 256 out of range for tag \"T\"");
    const struct {
        TTagType type;
        int32_t ok, bad;
    } cases[] = {
        {ttByte, 255, -1}, {ttSByte, -128, 128}, {ttShort, 65535, 65536}, {ttSShort, -32768, 32768}, {ttLong, 0, -1}};
    for (const auto& c : cases) {
        auto t = MakeTag(c.type);
        EXPECT_NO_THROW(t->SetAsInteger(c.ok)) << int(c.type);
        EXPECT_EQ(t->GetAsInteger(), c.ok);
        EXPECT_THROW(t->SetAsInteger(c.bad), EImgMeta) << int(c.type);
    }
    auto slong = MakeTag(ttSLong);
    // INT32_MIN fits a signed long and round-trips.
    slong->SetAsInteger(INT32_MIN);
    EXPECT_EQ(slong->GetAsInteger(), INT32_MIN);
    // An ASCII-typed TIntegerTag refuses integer stores.
    EXPECT_EQ(ErrorOf([&] { MakeTag(ttAscii)->SetAsInteger(1); }), "TagType not allowed for TIntegerTag");
}

TEST(IntegerTag, TextForms) {
    // Twelve items with toTruncateLists print the first ten followed by " [...]"; exactly ten
    // items print in full.
    auto twelve = MakeTag(ttByte, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false, toTruncateLists);
    EXPECT_EQ(twelve->GetAsString(), "1,2,3,4,5,6,7,8,9,10 [...]");
    auto ten = MakeTag(ttByte, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, toTruncateLists);
    EXPECT_EQ(ten->GetAsString(), "1,2,3,4,5,6,7,8,9,10");
    auto lookup = MakeTag(ttShort, {1, 0});
    // The lookup maps item value 1 to "Manual". A value missing from the table, such as 7, prints
    // as its number.
    lookup->LookupTable = "0:Auto,1:Manual";
    EXPECT_EQ(lookup->GetAsString(), "Manual");
    lookup->SetAsInteger(7);
    EXPECT_EQ(lookup->GetAsString(), "7");
    auto formatted = MakeTag(ttShort, {35, 0, 50, 0});
    // The output shows "%d mm" wrapping only the first item. The "|35:x" lookup does not turn 35
    // into "x".
    formatted->FormatString = "%d mm";
    formatted->LookupTable = "|35:x";
    EXPECT_EQ(formatted->GetAsString(), "35 mm,50");
    // With a leading "|", the format's suffix follows the whole joined list instead of the first
    // item.
    formatted->FormatString = "|%d mm";
    EXPECT_EQ(formatted->GetAsString(), "35,50 mm");
    auto cut = MakeTag(ttShort, {1, 0, 2});  // the second item is cut off
    // Count 2 needs four bytes but only three exist, so the text is empty rather than a partial
    // list.
    cut->Count = 2;
    EXPECT_EQ(cut->GetAsString(), "");
}

TEST(IntegerTag, TextParse) {
    auto tag = MakeTag(ttShort);
    tag->LookupTable = "0:Auto,1:Manual";
    const struct {
        const char* text;
        std::vector<int32_t> values;
    } cases[] = {{"Manual", {1}}, {"manual", {1}}, {"7", {7}}, {"1,2,", {1, 2, 0}}, {"3,Auto", {3, 0}}};
    for (const auto& c : cases) {
        tag->SetAsString(c.text);
        EXPECT_EQ(tag->GetAsIntegerArray(), c.values) << c.text;
        EXPECT_EQ(tag->Count, int32_t(c.values.size()));
    }
    tag->SetAsString("5");
    // An empty item in the middle is an error, unlike a trailing one; unknown words fail the same
    // way.
    EXPECT_EQ(ErrorOf([&] { tag->SetAsString("1,,2"); }), "Unknown value in tag \"T\"");
    EXPECT_EQ(ErrorOf([&] { tag->SetAsString("Bogus"); }), "Unknown value in tag \"T\"");
    EXPECT_EQ(tag->GetAsInteger(), 5);  // a failed parse leaves the tag as it was
    // 70000 is out of the short range, so parsing goes through the same range check as
    // SetAsInteger.
    EXPECT_THROW(tag->SetAsString("70000"), EImgMeta);
    // Empty text removes the data but leaves Count at 1.
    tag->SetAsString("");
    EXPECT_FALSE(tag->HasData());
    EXPECT_EQ(tag->Count, 1);
}

TEST(FloatTag, RationalsAndFloats) {
    // Numerator 1 and denominator 3, each a little endian 32-bit value; the text shows 15
    // significant digits.
    auto third = MakeTag<TFloatTag>(ttRational, {1, 0, 0, 0, 3, 0, 0, 0});
    EXPECT_NEAR(third->GetAsFloat(), 1.0 / 3, 1e-15);
    EXPECT_EQ(third->GetAsString(), "0.333333333333333");
    auto near = MakeTag<TFloatTag>(ttRational);
    near->SetAsRational({2000001, 1000000});  // 1e-6 away: kept
    EXPECT_DOUBLE_EQ(near->GetAsFloat(), 2.000001);
    near->SetAsRational({20000001, 10000000});  // less than 1e-6 away: the whole number
    EXPECT_EQ(near->GetAsFloat(), 2.0);
    // A zero denominator reads as NaN and prints "undef", yet the rational 5/0 is kept as stored.
    auto undef = MakeTag<TFloatTag>(ttRational, {5, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(std::isnan(undef->GetAsFloat()));
    EXPECT_EQ(undef->GetAsString(), "undef");
    EXPECT_EQ(undef->GetAsRational(), (TRationalValue{5, 0}));

    const struct {
        TRationalValue r;
        const char* text;
    } texts[] = {{{72, 1}, "72"}, {{0, 5}, "0"}, {{10, -1}, "-10"}, {{1, 3}, "0.333333333333333"}, {{7, 2}, "3.5"}};
    for (const auto& t : texts) {
        auto tag = MakeTag<TFloatTag>(ttSRational);
        tag->SetAsRational(t.r);
        EXPECT_EQ(tag->GetAsString(), t.text);
    }
    auto focal = MakeTag<TFloatTag>(ttRational);
    // With this format string and 50/1, the output is "50.0 mm".
    focal->FormatString = "%2:.1f mm";
    focal->SetAsRational({50, 1});
    EXPECT_EQ(focal->GetAsString(), "50.0 mm");
    auto two = MakeTag<TFloatTag>(ttRational);
    // Floats are stored as rationals: 0.5 becomes 1/2 and 2 becomes 2/1.
    two->SetAsFloatArray({0.5, 2});
    EXPECT_EQ(two->GetAsString(), "0.5,2");
    EXPECT_EQ(two->GetAsRationalArray(), (std::vector<TRationalValue>{{1, 2}, {2, 1}}));
    // A TFloatTag on ttLong reads its integer as a float but refuses float stores. A ttShort
    // TFloatTag refuses even reads, with a message that has no tag name.
    auto longTag = MakeTag<TFloatTag>(ttLong, {9, 0, 0, 0});
    EXPECT_EQ(longTag->GetAsFloat(), 9.0);
    EXPECT_EQ(ErrorOf([&] { longTag->SetAsFloat(1); }), "TagType not allowed for TFloatTag \"T\"");
    EXPECT_EQ(ErrorOf([&] { MakeTag<TFloatTag>(ttShort, {1, 0})->GetAsFloat(); }), "TagType not allowed for TFloatTag");
}

TEST(FloatTag, SignsAndIntegers) {
    auto unsignedTag = MakeTag<TFloatTag>(ttRational);
    // Unsigned rationals reject negative floats; the signed tag stores -1 as -1/1.
    EXPECT_EQ(ErrorOf([&] { unsignedTag->SetAsFloat(-1); }), "No negative values for unsigned-rational tags.");
    auto signedTag = MakeTag<TFloatTag>(ttSRational);
    signedTag->SetAsFloat(-1);
    EXPECT_EQ(signedTag->GetAsRational(), (TRationalValue{-1, 1}));
    signedTag->SetAsRational({5, 2});
    // 5/2 is not whole, so integer reads fail. In the array, 4/2 is whole but 5/2 is not, so the
    // whole array read fails.
    EXPECT_EQ(ErrorOf([&] { signedTag->GetAsInteger(); }), "Tag \"T\" has a non-integer value.");
    signedTag->SetAsRationalArray({{4, 2}, {5, 2}});
    EXPECT_EQ(ErrorOf([&] { signedTag->GetAsIntegerArray(); }), "Tag \"T\" contains non-integer values.");
    // Integers are stored as n/1 and read back, signs included.
    signedTag->SetAsIntegerArray({3, -4});
    EXPECT_EQ(signedTag->GetAsIntegerArray(), (std::vector<int32_t>{3, -4}));
    signedTag->SetAsInteger(6);
    EXPECT_EQ(signedTag->GetAsInteger(), 6);
}

TEST(FloatTag, TextParse) {
    auto tag = MakeTag<TFloatTag>(ttRational);
    const struct {
        const char* text;
        std::vector<TRationalValue> values;
    } cases[] = {{"72 dpi", {{72, 1}}},           {"1/3", {{1, 3}}},   {"2.8", {{14, 5}}},
                 {"1/2, 0.25", {{1, 2}, {1, 4}}}, {"1e2", {{100, 1}}}, {"2,", {{2, 1}, {0, 1}}}};
    for (const auto& c : cases) {
        tag->SetAsString(c.text);
        EXPECT_EQ(tag->GetAsRationalArray(), c.values) << c.text;
    }
    // A malformed fraction throws EImgMetaConversion.
    EXPECT_THROW(tag->SetAsString("1/x2/"), EImgMetaConversion);
    tag->SetAsRational({1, 1});
    // Empty text leaves Count at 1 and the value prints "undef", as a zero denominator does.
    tag->SetAsString("");
    EXPECT_EQ(tag->Count, 1);
    EXPECT_EQ(tag->GetAsString(), "undef");
}

TEST(StringTag, TextAndLookup) {
    auto tag = MakeTag<TStringTag>(ttAscii);
    // The stored bytes get a terminating zero, and Count includes it, giving 4 for "abc".
    tag->SetAsString("abc");
    EXPECT_EQ(tag->RawData, (std::vector<uint8_t>{'a', 'b', 'c', 0}));
    EXPECT_EQ(tag->Count, 4);
    EXPECT_EQ(tag->GetAsString(), "abc");
    // Zeros inside the text are kept; only trailing zeros are dropped.
    tag->SetRawData(std::vector<uint8_t>{'a', 0, 'b', 0, 0});
    EXPECT_EQ(tag->GetAsString(), std::string("a\0b", 3));
    tag->SetAsString("N");
    tag->LookupTable = "N:North,S:South";
    // The lookup is applied only once toDecodeValue is set.
    EXPECT_EQ(tag->GetAsString(), "N");
    tag->Options |= toDecodeValue;
    EXPECT_EQ(tag->GetAsString(), "North");
    // Unlike the integer and float tags, empty text leaves Count at 0.
    tag->SetAsString("");
    EXPECT_EQ(tag->Count, 0);
    EXPECT_EQ(tag->GetAsString(), "");
}

TEST(BinaryTag, TextForms) {
    auto tag = MakeTag<TBinaryTag>(ttUndefined);
    // 300 does not fit a byte, so the whole text is dropped without an exception, leaving no data
    // and Count 0.
    tag->SetAsString("1,2,300");
    EXPECT_FALSE(tag->HasData());
    EXPECT_EQ(tag->Count, 0);
    // Spaces around items are trimmed.
    tag->SetAsString(" 1, 2 ,3");
    EXPECT_EQ(tag->RawData, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(tag->GetAsString(), "1,2,3");
    tag->SetRawData(std::vector<uint8_t>{0x41, 0x00, 0x42});
    // toBinaryAsChars prints bytes as characters, with the zero byte shown as ".".
    tag->Options |= toBinaryAsChars;
    EXPECT_EQ(tag->GetAsString(), "A.B");
    // Plain assignment replaces the earlier flags, so toBinaryAsChars no longer applies.
    tag->Options = toTruncateLists;
    tag->SetRawData(std::vector<uint8_t>(11, 7));
    // Eleven bytes cut to ten, with a comma kept before " [...]", unlike the integer tag's output.
    EXPECT_EQ(tag->GetAsString(), "7,7,7,7,7,7,7,7,7,7, [...]");
    tag->Options = toDecodeValue;
    tag->LookupTable = "7:seven";
    tag->SetRawData(std::vector<uint8_t>{7, 8});
    // With toDecodeValue, each byte is looked up on its own, and a missing key prints as a number.
    EXPECT_EQ(tag->GetAsString(), "seven,8");
}

TEST(SubIFDTag, StartsAsZeroPointer) {
    // A sub-IFD tag built from a definition starts with one item of value 0 and toDefFlag set.
    auto tag = MakeTag<TSubIFDTag>(ttLong);
    EXPECT_EQ(tag->Count, 1);
    EXPECT_EQ(tag->GetAsInteger(), 0);
    EXPECT_TRUE(tag->Options & toDefFlag);
}

TEST(BaseTag, RaisesForEveryNumberAccess) {
    // TStringTag does not override the numeric accessors, so each one raises the base class
    // message.
    auto tag = MakeTag<TStringTag>(ttAscii);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Tag \"T\" does not return an integer", [&] { tag->GetAsInteger(); }},
        {"Tag \"T\" does not return an integer array.", [&] { tag->GetAsIntegerArray(); }},
        {"Tag \"T\" does not return a float value", [&] { tag->GetAsFloat(); }},
        {"Tag \"T\" does not return a float array.", [&] { tag->GetAsFloatArray(); }},
        {"Tag \"T\" does not return a rational value", [&] { tag->GetAsRational(); }},
        {"Tag \"T\" does not return a rational array.", [&] { tag->GetAsRationalArray(); }},
        {"Cannot assign a float value to tag \"T\".", [&] { tag->SetAsFloat(1); }},
        {"Cannot assign a float array to tag \"T\".", [&] { tag->SetAsFloatArray({}); }},
        {"Cannot assign an integer value to tag \"T\".", [&] { tag->SetAsInteger(1); }},
        {"Cannot assign an integer array to tag \"T\".", [&] { tag->SetAsIntegerArray({}); }},
        {"Cannot assign an rational value to tag \"T\".", [&] { tag->SetAsRational({}); }},
        {"Cannot assign a rational array to tag \"T\".", [&] { tag->SetAsRationalArray({}); }},
    };
    for (const auto& [text, f] : cases) EXPECT_EQ(ErrorOf(f), text);
    auto integer = MakeTag(ttShort);
    // An integer tag also raises the base message on a float store.
    EXPECT_EQ(ErrorOf([&] { integer->SetAsFloat(1); }), "Cannot assign a float value to tag \"T\".");
}

}  // namespace
