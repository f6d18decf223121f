// IPTC data and its tag classes, and the APP13 reader and writer: datasets,
// resource blocks, sizes, encodings, and datasets written back as they were.

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "imagemeta/container/img_info.h"
#include "imagemeta/iptc/iptc_data.h"
#include "imagemeta/iptc/iptc_rw.h"
#include "imagemeta/utils/errors.h"
#include "platform/clock.h"

using namespace imagemeta;
using namespace imagemeta_test;

namespace {

// Creates a standalone tag from its IPTC definition; the first argument is null. A missing
// definition is reported through EXPECT_NE.
std::unique_ptr<TTag> IptcTag(uint8_t record, uint8_t number) {
    const TTagDef* def = FindIptcTagDef(IptcTagID(record, number));
    EXPECT_NE(def, nullptr);
    return TTag::CreateFromDef(nullptr, *def, true);
}

// Turns the raw bytes into a string so that byte comparisons can be written as text.
std::string Raw(const TTag& t) { return std::string(t.RawData.begin(), t.RawData.end()); }

// Building the table again keeps the same table object, which the unchanged address shows.
TEST(IptcTable, FortyNineRowsBuiltOnce) {
    const TTagDefList* before = &IptcTagDefs();
    BuildIptcTagDefs();
    BuildIptcTagDefs();
    EXPECT_EQ(&IptcTagDefs(), before);
    EXPECT_EQ(IptcTagDefs().Count(), 49);
    EXPECT_EQ(FindIptcTagDef(IptcTagID(2, 0))->TagType, ttShort);
    EXPECT_EQ(FindIptcTagDef(IptcTagID(2, 25))->Name, "KeyWords");
    EXPECT_EQ(FindIptcTagDef(IptcTagID(2, 25))->Count, 64);
    EXPECT_EQ(FindIptcTagDef(IptcTagID(2, 131))->LookupTable, "P:Portrait,L:Landscape,S:Square");
    EXPECT_EQ(FindIptcTagDef(IptcTagID(2, 25))->Group, tgUnknown);
    EXPECT_EQ(FindIptcTagDef(IptcTagID(2, 221)), nullptr);
    // The ID holds the record and the number in its low two bytes, 2 → 0x02 and 25 → 0x19, below
    // the high half 0x83BB.
    EXPECT_EQ(IptcTagID(2, 25), 0x83BB0219u);
}

TEST(IptcTags, MultipleValues) {
    auto tag = IptcTag(2, 25);
    auto* keywords = dynamic_cast<TIptcMultiStringTag*>(tag.get());
    ASSERT_NE(keywords, nullptr);
    EXPECT_EQ(keywords->MaxLength, 64);
    EXPECT_EQ(keywords->Count, 1);
    keywords->AddString("a");
    keywords->AddString("b");
    // Values are stored with 0x01 between them and a zero at the end, so "a" and "b" give 4 bytes.
    // The literal is split because "\x01b" would be read as a single hex escape.
    EXPECT_EQ(Raw(*keywords), std::string("a\x01"
                                          "b\0",
                                          4));
    // The values are read back joined by ", ".
    EXPECT_EQ(keywords->GetAsString(), "a, b");
    keywords->SetAsString("a, b, c");
    EXPECT_EQ(Raw(*keywords), std::string("a\x01"
                                          "b\x01"
                                          "c\0",
                                          6));
    keywords->SetAsString(std::string(70, 'x'));
    // Each value is cut to MaxLength, which is 64.
    EXPECT_EQ(keywords->GetAsString(), std::string(64, 'x'));
    // Cut at a character boundary: 63 letters and a two-byte letter.
    keywords->SetAsString(std::string(63, 'x') + "\xC3\xA4");
    // The 65 bytes exceed 64, so the two-byte character is dropped whole rather than split,
    // leaving 63.
    EXPECT_EQ(keywords->GetAsString(), std::string(63, 'x'));
    keywords->SetAsString("");
    EXPECT_FALSE(keywords->HasData());
    auto caption = IptcTag(2, 120);
    caption->SetAsString(std::string(2100, 'c'));
    // A caption keeps all 2100 bytes, far beyond the keyword limit.
    EXPECT_EQ(caption->GetAsString().size(), 2100u);
}

TEST(IptcTags, CharacterSetUrgencyDatesAndTimes) {
    auto set = IptcTag(1, 90);
    set->SetAsString("utf8");
    // The name "utf8" is stored as the escape sequence ESC % G with a trailing zero, and it reads
    // back as "UTF8".
    EXPECT_EQ(Raw(*set), std::string("\x1B%G\0", 4));
    EXPECT_EQ(set->GetAsString(), "UTF8");
    set->SetAsString(
        "\x1B"
        "AB");
    // An unknown sequence reads back as its parts, separated by spaces.
    EXPECT_EQ(set->GetAsString(), "ESC A B");

    auto urgency = IptcTag(2, 10);
    // Anything but a single digit throws with this text; "-1" fails because it has two characters.
    for (const char* bad : {"10", "x", "-1"})
        EXPECT_EQ(ErrorOf([&] { urgency->SetAsString(bad); }),
                  "Tag \"Urgency\" can only contain one numeric character 0..9");
    urgency->SetAsString("5");
    EXPECT_EQ(urgency->GetAsString(), "5");
    urgency->SetAsString("");
    EXPECT_FALSE(urgency->HasData());

    auto date = IptcTag(2, 55);
    // Dates are stored as eight digits without separators.
    date->SetRawData(ToBytes(std::string("20240229", 8)));
    EXPECT_EQ(date->GetAsString(), "2024-02-29");
    date->SetAsString("2024-03-01");
    EXPECT_EQ(Raw(*date), std::string("20240301\0", 9));
    // A text in any other date format throws a conversion error.
    EXPECT_THROW(date->SetAsString("1.3.2024"), EImgMetaConversion);

    auto time = IptcTag(2, 60);
    time->SetRawData(ToBytes("143000+0100"));
    // The zone suffix is dropped from the text that is read back.
    EXPECT_EQ(time->GetAsString(), "14:30:00");
    // A time set from a text carries the machine's zone.
    time->SetAsString("09:05:00");
    EXPECT_EQ(Raw(*time), "090500" + LocalTimeZoneText(platform::SystemClock()) + std::string(1, '\0'));
}

TEST(IptcData, ReplaceAndBlocks) {
    TIptcData data;
    data.AddOrReplaceTag(IptcTag(2, 5));
    data.AddOrReplaceTag(IptcTag(2, 25));
    auto name = IptcTag(2, 5);
    name->SetAsString("new");
    TTag* raw = name.get();
    // Replacing a tag returns the index of the tag it replaced, and the new tag keeps that slot,
    // so the count stays at 2.
    EXPECT_EQ(data.AddOrReplaceTag(std::move(name)), 0);
    EXPECT_EQ(data.TagCount(), 2);
    EXPECT_EQ(data.TagByIndex(0), raw);
    // A null tag returns -1 and nothing is added.
    EXPECT_EQ(data.AddOrReplaceTag(nullptr), -1);
    // Resource blocks are kept apart from the tags; index 0 reads back the ID, the name and the
    // data.
    data.AddImageResourceBlock(1005, "res", {1, 2, 3});
    uint16_t id = 0;
    std::string n;
    std::vector<uint8_t> bytes;
    data.GetImageResourceBlock(0, id, n, bytes);
    EXPECT_EQ(id, 1005);
    EXPECT_EQ(n, "res");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}

// A container read from an APP13 payload.
std::unique_ptr<TImgInfo> ReadApp13(const Bytes& payload) {
    auto info = std::make_unique<TImgInfo>();
    // The reader fills info->IptcData, so the data must be created before the reader. The stream
    // holds only the payload, without the marker and length.
    info->CreateIptcData();
    TIPTCReader reader(*info, info->IptcData);
    auto stream = TBasicMetadataReader::MakeStream(payload);
    reader.ReadFromStream(stream, ifJpeg);
    return info;
}

// The payload of the APP13 segment written for `info`.
Bytes WriteApp13(TImgInfo& info) {
    TIPTCWriter writer(info, info.IptcData);
    platform::ByteWriter out;
    writer.WriteToStream(out, ifJpeg);
    const Bytes& s = out.data();
    EXPECT_EQ(s[0], 0xFF);
    EXPECT_EQ(s[1], 0xED);
    // The segment length counts its own two bytes but not the marker. Stripping the 4-byte head
    // leaves a payload that can be compared with App13Payload.
    EXPECT_EQ(size_t(s[2] << 8 | s[3]), s.size() - 2);
    return Bytes(s.begin() + 4, s.end());
}

std::string ReadError(const Bytes& payload) {
    try {
        // Only EImgMetaReader is caught, so any other error escapes the test.
        ReadApp13(payload);
    } catch (const EImgMetaReader& e) {
        return e.what();
    }
    return "(no error)";
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

TEST(App13, ReadsDatasetsAndWritesThemAgain) {
    const Bytes iptc = Concat({Dataset(2, 25, "a"), Dataset(2, 25, "b"), Dataset(2, 5, "x")});
    const Bytes payload = App13Payload({ResourceBlock(1028, "", iptc)});
    auto info = ReadApp13(payload);
    const TIptcData& d = *info->IptcData;
    // Both 2:25 datasets merge into one tag, so the three datasets give two tags.
    ASSERT_EQ(d.TagCount(), 2);
    EXPECT_EQ(d.TagByIndex(0)->Name, "KeyWords");
    EXPECT_EQ(d.TagByIndex(0)->GetAsString(), "a, b");
    EXPECT_EQ(d.TagByIndex(1)->GetAsString(), "x");
    EXPECT_EQ(d.ImageResourceBlockCount(), 1);
    // Reading marks nothing as changed, and an unchanged payload writes back byte for byte.
    EXPECT_FALSE(d.Changed());
    EXPECT_EQ(WriteApp13(*info), payload);

    // Written from the tags: no pad byte inside a dataset, the block padded to even.
    info->IptcData->TagByIndex(1)->SetAsString("y");
    const Bytes expected =
        App13Payload({ResourceBlock(1028, "", Concat({Dataset(2, 25, "a"), Dataset(2, 25, "b"), Dataset(2, 5, "y")}))});
    EXPECT_EQ(WriteApp13(*info), expected);
    EXPECT_EQ(ReadApp13(expected)->IptcData->TagByIndex(1)->GetAsString(), "y");
}

TEST(App13, BlocksKeepTheirOrderAndPadding) {
    const Bytes payload = App13Payload({ResourceBlock(1005, "", {0, 0x48, 0, 0, 0, 1, 0, 1, 0, 0x48, 0, 0, 0, 1, 0}),
                                        ResourceBlock(1028, "ab", Dataset(2, 5, "name")),
                                        ResourceBlock(1036, "odd", ToBytes("thumbnail data!"))});
    auto info = ReadApp13(payload);
    const TIptcData& d = *info->IptcData;
    ASSERT_EQ(d.ImageResourceBlockCount(), 3);
    EXPECT_EQ(d.ImageResourceBlocks[0]->ID, 1005);
    // The 15 data bytes are kept without their pad byte.
    EXPECT_EQ(d.ImageResourceBlocks[0]->Data.size(), 15u);
    EXPECT_EQ(d.ImageResourceBlocks[1]->ID, 1028);
    EXPECT_EQ(d.ImageResourceBlocks[1]->Name, "ab");
    // The IPTC block keeps no bytes of its own, because its datasets are held as tags.
    EXPECT_TRUE(d.ImageResourceBlocks[1]->Data.empty());
    EXPECT_EQ(d.ImageResourceBlocks[2]->Name, "odd");
    EXPECT_EQ(d.TagByIndex(0)->GetAsString(), "name");
    info->IptcData->TagByIndex(0)->SetAsString("changed");
    const Bytes written = WriteApp13(*info);
    const Bytes expected = App13Payload({ResourceBlock(1005, "", {0, 0x48, 0, 0, 0, 1, 0, 1, 0, 0x48, 0, 0, 0, 1, 0}),
                                         ResourceBlock(1028, "ab", Dataset(2, 5, "changed")),
                                         ResourceBlock(1036, "odd", ToBytes("thumbnail data!"))});
    // Blocks keep their order, names and padding; only the IPTC block changes.
    EXPECT_EQ(written, expected);
}

TEST(App13, RepeatedDatasetsAndDatasetsWithoutTags) {
    const Bytes iptc = Concat({Dataset(1, 0, std::string("\0\4", 2)), Dataset(2, 5, "first"), Dataset(2, 25, "k1"),
                               Dataset(2, 221, "unknown"), Dataset(2, 5, "second"), Dataset(2, 25, "k2"),
                               Dataset(3, 10, "record 3"), Dataset(2, 0, std::string("\0\4", 2))});
    auto info = ReadApp13(App13Payload({ResourceBlock(1028, "", iptc)}));
    TIptcData& d = *info->IptcData;
    ASSERT_EQ(d.TagCount(), 3);
    // Repeated 2:5 datasets leave the last value in the slot of the first. The 1:0, 2:221 and
    // record 3 datasets get no tag.
    EXPECT_EQ(d.TagByIndex(0)->GetAsString(), "second");  // the last wins, at the first's place
    EXPECT_EQ(d.TagByIndex(1)->GetAsString(), "k1, k2");
    // The bytes 00 04 read as the number 4.
    EXPECT_EQ(d.TagByIndex(2)->GetAsInteger(), 4);
    // A change of one tag keeps every other dataset as it was, also those no tag holds.
    d.TagByIndex(1)->SetAsString("k1, k2, k3");
    const Bytes expected =
        Concat({Dataset(1, 0, std::string("\0\4", 2)), Dataset(2, 5, "first"), Dataset(2, 25, "k1"),
                Dataset(2, 25, "k2"), Dataset(2, 25, "k3"), Dataset(2, 221, "unknown"), Dataset(2, 5, "second"),
                Dataset(3, 10, "record 3"), Dataset(2, 0, std::string("\0\4", 2))});
    // Only the changed tag's datasets are gathered, at the place of its first one: k2 moves up
    // from after "second", and k3 follows it. The "first" dataset, the unknown dataset and the
    // other records stay where they were.
    EXPECT_EQ(WriteApp13(*info), App13Payload({ResourceBlock(1028, "", expected)}));
}

TEST(App13, UnchangedValuesGoBackByteForByte) {
    // A single-byte code page, a time with its own zone, a date IIM allows
    // but the date type cannot hold, a keyword longer than its maximum.
    const Bytes iptc = Concat({Dataset(2, 25,
                                       "Stra\xDF"
                                       "e"),
                               Dataset(2, 60, "030405+0930"), Dataset(2, 55, "20230000"),
                               Dataset(2, 25, std::string(80, 'k')), Dataset(2, 5, "caf\xE9")});
    auto info = ReadApp13(App13Payload({ResourceBlock(1028, "", iptc)}));
    TIptcData& d = *info->IptcData;
    // Bytes that are not UTF-8 are read as a single-byte code page, so 0xDF shows as C3 9F. The
    // 80-byte keyword shows cut to 64.
    EXPECT_EQ(d.TagByIndex(0)->GetAsString(),
              "Stra\xC3\x9F"
              "e, " +
                  std::string(64, 'k'));
    EXPECT_EQ(d.TagByIndex(1)->GetAsString(), "03:04:05");
    TTag* name = d.TagByID(IptcTagID(2, 5));
    EXPECT_EQ(name->GetAsString(), "caf\xC3\xA9");
    // Every other dataset keeps its original bytes, including the date 20230000 and the 80-byte
    // keyword.
    name->SetAsString("Caf\xC3\xA9");  // only this tag changes: written in UTF-8
    const Bytes expected = Concat({Dataset(2, 25,
                                           "Stra\xDF"
                                           "e"),
                                   Dataset(2, 60, "030405+0930"), Dataset(2, 55, "20230000"),
                                   Dataset(2, 25, std::string(80, 'k')), Dataset(2, 5, "Caf\xC3\xA9")});
    const Bytes written = WriteApp13(*info);
    EXPECT_EQ(written, App13Payload({ResourceBlock(1028, "", expected)}));
    // Saving again and again changes nothing more.
    auto again = ReadApp13(written);
    // Reading the written payload and writing it again gives the same bytes.
    EXPECT_EQ(WriteApp13(*again), written);
}

TEST(App13, ExtendedSizes) {
    const std::string v40k(40000, 'a'), v70k(70000, 'b');
    for (const std::string* v : {&v40k, &v70k}) {
        platform::ByteWriter out(platform::Endian::Big);
        const uint8_t header[3] = {0x1C, 2, 120};
        // Values over the short size limit use the extended form: 0x80 with the number of size
        // bytes, then the size in big-endian order. 40000 = 0x9C40 gives 80 02 9C 40, and 70000 =
        // 0x011170 is written in four bytes as 80 04 00 01 11 70.
        TIPTCWriter::WriteDataset(out, header, platform::AsBytes(*v));
        const Bytes& b = out.data();
        if (v == &v40k) {
            EXPECT_EQ(Bytes(b.begin() + 3, b.begin() + 7), (Bytes{0x80, 0x02, 0x9C, 0x40}));
        } else {
            EXPECT_EQ(Bytes(b.begin() + 3, b.begin() + 9), (Bytes{0x80, 0x04, 0x00, 0x01, 0x11, 0x70}));
        }
        TImgInfo info;
        info.CreateIptcData();
        // ReadIptcData reads the datasets directly, without a resource block around them.
        TIPTCReader(info, info.IptcData).ReadIptcData(b);
        EXPECT_EQ(info.IptcData->TagByIndex(0)->GetAsString(), *v);
    }
    // A size field of 3 bytes is refused with the message below.
    Bytes bad = {0x1C, 2, 120, 0x80, 0x03, 0, 0, 1, 'x'};
    TImgInfo info;
    info.CreateIptcData();
    EXPECT_EQ(ErrorOf([&] { TIPTCReader(info, info.IptcData).ReadIptcData(bad); }),
              "Data size 3 not supported for an IPTC extended dataset.");
}

TEST(App13, LargeSegmentsAreRefused) {
    TImgInfo info;
    TIptcData* d = info.CreateIptcData();
    auto caption = IptcTag(2, 120);
    // A 65500-byte caption plus its headers does not fit a 16-bit segment length, so writing
    // throws.
    caption->SetAsString(std::string(65500, 'c'));
    d->AddOrReplaceTag(std::move(caption));
    TIPTCWriter writer(info, info.IptcData);
    platform::ByteWriter out;
    EXPECT_THROW(writer.WriteToStream(out, ifJpeg), EImgMetaWriter);
    // Only the JPEG target is supported, so a TIFF target throws.
    EXPECT_EQ(ErrorOf([&] { TIPTCWriter(info, info.IptcData).WriteToStream(out, ifTiff); }),
              "Image format not supported.");
}

TEST(App13, DamagedSegments) {
    const struct {
        Bytes payload;
        const char* error;
    } cases[] = {
        {ToBytes("Photoshop"), "Incorrect file structure"},
        {ToBytes(std::string("Adobe_CM\0\0\0\0\0\0", 14)), "No valid IPTC signature"},
        {App13Payload({ToBytes("8BIM")}), "Incorrect file structure"},
        {App13Payload({Bytes{'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0xFF, 0xFF}}), "Incorrect file structure"},
        {App13Payload({Bytes{'8', 'B', 'I', 'M', 4, 4, 200, 'a'}}), "Incorrect file structure"},
        {App13Payload({ResourceBlock(1028, "", ToBytes("\x1D\x02\x05"))}), "No valid IPTC file"},
        {App13Payload({ResourceBlock(1028, "", Bytes{0x1C, 2, 5, 0, 50, 'x'})}), "No valid IPTC file"},
        {App13Payload({ResourceBlock(1028, "", Bytes{0x1C, 2, 5, 0x80, 4, 0, 0})}), "No valid IPTC file"},
        {App13Payload({ResourceBlock(1028, "", Bytes{0x1C, 2, 5})}), "No valid IPTC file"},
    };
    // The cases cover a cut signature, a different APP13 signature, a block header cut after its
    // signature, a block size or name length past the end, a dataset not starting with 0x1C, a
    // dataset size past the end, cut extended size bytes, and a header with no size.
    for (const auto& c : cases) EXPECT_EQ(ReadError(c.payload), c.error);
    // Padding after the last block ends the list.
    auto padded = ReadApp13(Concat({App13Payload({ResourceBlock(1028, "", Dataset(2, 5, "x"))}), Bytes{0, 0, 0}}));
    EXPECT_EQ(padded->IptcData->TagCount(), 1);
    auto zero = ReadApp13(App13Payload({ResourceBlock(1028, "", Concat({Dataset(2, 5, "x"), Bytes{0, 0, 0}}))}));
    EXPECT_EQ(zero->IptcData->TagCount(), 1);
}

TEST(App13, AValueItsClassRefusesIsKeptWithAWarning) {
    // Urgency refuses "x" when set from text, but the value read from the file is kept, one
    // warning is recorded and the dataset is written back unchanged.
    auto info = ReadApp13(App13Payload({ResourceBlock(1028, "", Dataset(2, 10, "x"))}));
    EXPECT_EQ(info->IptcData->TagByIndex(0)->GetAsString(), "x");
    ASSERT_EQ(info->Warnings.size(), 1u);
    EXPECT_EQ(WriteApp13(*info), App13Payload({ResourceBlock(1028, "", Dataset(2, 10, "x"))}));
}

TEST(App13, NewTagsWithoutBlocks) {
    TImgInfo info;
    TIptcData* d = info.CreateIptcData();
    auto keywords = IptcTag(2, 25);
    keywords->SetAsString("one, two");
    d->AddOrReplaceTag(std::move(keywords));
    EXPECT_TRUE(d->Changed());
    // With no blocks read, writing creates IPTC block 1028 with an empty name and one dataset per
    // keyword, and that block stays in the data afterwards.
    EXPECT_EQ(WriteApp13(info),
              App13Payload({ResourceBlock(1028, "", Concat({Dataset(2, 25, "one"), Dataset(2, 25, "two")}))}));
    EXPECT_EQ(d->ImageResourceBlockCount(), 1);
}

}  // namespace
