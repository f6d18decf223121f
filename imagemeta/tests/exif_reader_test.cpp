// The EXIF reader: round trips with the writer in both byte orders, writes
// that change only what they must, and damaged or unusual blocks.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <tuple>

#include "image_test_support.h"
#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_reader.h"
#include "imagemeta/exif/exif_tags.h"
#include "imagemeta/exif/exif_writer.h"
#include "imagemeta/utils/errors.h"

using namespace imagemeta;
using imagemeta_test::TiffBuilder;

namespace {

// Parses bytes that begin at the TIFF header, with no Exif signature, into a fresh TImgInfo. The
// format decides, among other things, whether the block is kept as Source (see the TIFF test at
// the end).
std::unique_ptr<TImgInfo> ReadBlock(const std::vector<uint8_t>& block, TImgFormat format = ifJpeg) {
    auto info = std::make_unique<TImgInfo>();
    info->ReadExifBlock(block, format);
    return info;
}

// The TIFF structure of the segment the writer makes for `info`.
std::vector<uint8_t> WriteBlock(TImgInfo& info) {
    TExifWriter writer(info, info.ExifData);
    // Copies the container's byte order into the writer, so the block comes out in the order that
    // RoundTrip checks at block[0].
    writer.BigEndian = info.ExifData->BigEndian;
    platform::ByteWriter out;
    writer.WriteToStream(out, ifJpeg);
    // The first 10 bytes the writer emits come before the TIFF header. Dropping them makes offsets
    // count from byte 0, as ReadBlock expects, and block[0] is then the byte-order letter.
    return {out.data().begin() + 10, out.data().end()};
}

// A substring match, so a test may check a warning by any part of its text.
bool HasWarning(const TImgInfo& info, const std::string& part) {
    for (const auto& w : info.Warnings)
        if (w.find(part) != std::string::npos) return true;
    return false;
}

// Fills IFD0, the Exif, GPS and Interop directories, a maker note and a 333-byte thumbnail, so a
// single write needs every pointer tag and IFD1.
void FillSample(TExifData& exif) {
    exif.AddTagByName("Make")->SetAsString("Morvel Cam");
    exif.AddTagByName("Model")->SetAsString("M1");
    exif.AddTagByName("Orientation")->SetAsInteger(6);
    exif.AddTagByName("XResolution")->SetAsRational({300, 1});
    exif.AddTagByName("DateTime")->SetAsString("2023-07-14 09:05:00");
    exif.AddTagByName("ExifVersion")->SetAsString("0230");
    exif.AddTagByName("ExposureTime")->SetAsRational({1, 250});
    exif.AddTagByName("FNumber")->SetAsRational({28, 10});
    exif.AddTagByName("ISO")->SetAsInteger(400);
    exif.AddTagByName("ExposureBiasValue")->SetAsRational({-2, 3});
    exif.AddTagByName("UserComment")->SetAsString("  alpha;beta");
    exif.AddTagByName("MakerNote")->SetRawData(std::vector<uint8_t>{'M', 'K', 0, 1, 2, 3, 4, 5, 6, 7, 8});
    exif.AddTagByName("GPSVersionID")->SetRawData(std::vector<uint8_t>{2, 3, 0, 0});
    exif.AddTagByName("GPSLatitudeRef")->SetAsString("N");
    exif.AddTagByName("GPSLatitude")->SetAsFloat(48.1368);
    exif.AddTagByName("GPSAltitude")->SetAsRational({5193, 10});
    exif.AddTagByName("InterOpIndex")->SetAsString("R98");
    exif.AddTagByName("InterOpVersion")->SetAsString("0100");
    const auto thumb = imagemeta_test::TinyJpeg(333);
    platform::ByteReader stream(thumb);
    exif.LoadThumbnailFromStream(stream, -1, true);
}

// Every tag of `a` has a twin in `b` with the same identifier, type, count and bytes.
void ExpectSameTags(const TExifData& a, const TExifData& b, const std::set<TagId>& except = {}) {
    // Sub-directory pointers are skipped because their values are offsets that depend on where the
    // writer places each directory. Callers run the check both ways to compare whole lists.
    for (int i = 0; i < a.TagCount(); ++i) {
        const TTag* t = a.Tags(i);
        if (except.count(t->TagID) || dynamic_cast<const TSubIFDTag*>(t)) continue;
        if (t->TagID == 0x00020201) continue;  // the thumbnail's place is the writer's choice
        const TTag* u = b.FindTagByID(t->TagID);
        ASSERT_NE(u, nullptr) << t->Name;
        EXPECT_EQ(u->TagType, t->TagType) << t->Name;
        EXPECT_EQ(u->Count, t->Count) << t->Name;
        EXPECT_EQ(u->RawData, t->RawData) << t->Name;
        EXPECT_EQ(u->Name, t->Name);
    }
}

// The parameter is the byte order: true writes big-endian (MM), false little-endian (II).
class RoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(RoundTrip, WriterThenReaderKeepsEveryTag) {
    const bool big = GetParam();
    TImgInfo info;
    FillSample(*info.CreateExifData(big));
    const auto block = WriteBlock(info);
    EXPECT_EQ(block[0], big ? 'M' : 'I');
    auto back = ReadBlock(block);
    ASSERT_TRUE(back->HasExif());
    // gtest streams the message only on failure, so Warnings[0] is read only when the list is not
    // empty.
    EXPECT_TRUE(back->Warnings.empty()) << back->Warnings[0];
    EXPECT_EQ(back->ExifData->BigEndian, big);
    for (int i = 0; i < back->ExifData->TagCount(); ++i) EXPECT_EQ(back->ExifData->Tags(i)->BigEndian(), big);
    ExpectSameTags(*info.ExifData, *back->ExifData);
    ExpectSameTags(*back->ExifData, *info.ExifData);
    EXPECT_EQ(back->ExifData->Thumbnail, info.ExifData->Thumbnail);
    const TExifData& e = *back->ExifData;
    EXPECT_EQ(e.TagByName("UserComment")->GetAsString(), "  alpha;beta");
    EXPECT_EQ(e.TagByName("DateTime")->GetAsString(), "2023-07-14 09:05:00");
    // Values read back are shown through their rows: 1/250 with the row's format, -2/3 to 15
    // significant digits, N through the lookup table, the four version bytes as digits, and
    // orientation 6 as a rotation.
    EXPECT_EQ(e.TagByName("ExposureTime")->GetAsString(), "1/250s");
    EXPECT_EQ(e.TagByName("ExposureBiasValue")->GetAsString(), "-0.666666666666667");
    EXPECT_EQ(e.TagByName("GPSLatitudeRef")->GetAsString(), "North");
    EXPECT_NEAR(e.TagByName("GPSLatitude")->GetAsFloat(), 48.1368, 1e-9);
    EXPECT_EQ(e.TagByName("GPSVersionID")->GetAsString(), "2300");
    EXPECT_EQ(e.TagByName("InterOpIndex")->GetAsString(), "R98");
    EXPECT_EQ(e.TagByName("Orientation")->GetAsString(), "Rotate 90 CW");
    EXPECT_EQ(e.TagByName("ThumbnailSize")->GetAsInteger(), 333);
}

// A container read from a block and left unchanged must write back the very same bytes.
TEST_P(RoundTrip, AnUnchangedContainerIsWrittenAsItWasRead) {
    TImgInfo info;
    FillSample(*info.CreateExifData(GetParam()));
    const auto block = WriteBlock(info);
    auto back = ReadBlock(block);
    EXPECT_EQ(WriteBlock(*back), block);
}

TEST_P(RoundTrip, AChangedCommentLeavesEveryOtherByteInItsPlace) {
    TImgInfo info;
    FillSample(*info.CreateExifData(GetParam()));
    const auto block = WriteBlock(info);
    auto back = ReadBlock(block);
    back->ExifData->TagByName("UserComment")->SetAsString("  a much longer list;of;tags;than before");
    const auto changed = WriteBlock(*back);
    ASSERT_GT(changed.size(), block.size());
    // Everything but the comment's entry stays where it was: maker notes
    // that count from the TIFF header keep working.
    const int64_t entry = back->ExifData->TagByName("UserComment")->EntryOffset;
    // A directory entry is 12 bytes: tag 2, type 2, count 4, and value or offset 4. Only bytes
    // entry+4 to entry+11, the count and the new offset, may change; the longer text goes past the
    // old end.
    for (size_t i = 0; i < block.size(); ++i)
        if (int64_t(i) < entry + 4 || int64_t(i) >= entry + 12) {
            ASSERT_EQ(changed[i], block[i]) << "byte " << i;
        }
    auto again = ReadBlock(changed);
    EXPECT_TRUE(again->Warnings.empty());
    EXPECT_EQ(again->ExifData->TagByName("UserComment")->GetAsString(), "  a much longer list;of;tags;than before");
    ExpectSameTags(*back->ExifData, *again->ExifData);
    EXPECT_EQ(again->ExifData->Thumbnail, info.ExifData->Thumbnail);
    // Writing the same again changes nothing; a shorter text reuses the place.
    EXPECT_EQ(WriteBlock(*again), changed);
    again->ExifData->TagByName("UserComment")->SetAsString("  short");
    // "  short" fits where the longer text stood, so no bytes are added.
    EXPECT_EQ(WriteBlock(*again).size(), changed.size());
}

TEST_P(RoundTrip, AddedTagsGoIntoRewrittenDirectories) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(GetParam());
    exif->AddTagByName("Make")->SetAsString("Cam");
    exif->AddTagByName("MakerNote")->SetRawData(std::vector<uint8_t>(40, 7));
    const auto block = WriteBlock(info);
    auto back = ReadBlock(block);
    back->ExifData->AddTagByName("Artist")->SetAsString("Someone");                             // into IFD0
    back->ExifData->AddTagByName("UserComment")->SetAsString("  new");                          // into Exif
    back->ExifData->AddTagByName("GPSLatitude")->SetAsRationalArray({{1, 1}, {2, 1}, {3, 1}});  // new GPS
    // Deleting Make removes an IFD0 entry, so IFD0 is written anew, like the directories that gain
    // tags.
    back->ExifData->TagList.Delete(back->ExifData->IndexOfTagName("Make"));
    const auto changed = WriteBlock(*back);
    // The original bytes stay: the maker note's data keeps its offset.
    EXPECT_TRUE(std::equal(block.begin() + 8, block.end(), changed.begin() + 8));
    auto again = ReadBlock(changed);
    EXPECT_TRUE(again->Warnings.empty());
    EXPECT_EQ(again->ExifData->TagByName("Make"), nullptr);
    EXPECT_EQ(again->ExifData->TagByName("Artist")->GetAsString(), "Someone");
    EXPECT_EQ(again->ExifData->TagByName("UserComment")->GetAsString(), "  new");
    EXPECT_EQ(again->ExifData->TagByName("GPSLatitude")->GetAsString(), "1\xC2\xB0 2' 3.000\"");
    const TTag* note = again->ExifData->TagByName("MakerNote");
    EXPECT_EQ(note->RawData, std::vector<uint8_t>(40, 7));
    const TTag* oldNote = back->ExifData->TagByName("MakerNote");
    // Byte 8 of an entry holds the value's offset, so the maker note's data offset must read the
    // same in the new entry as in the old one.
    EXPECT_EQ(platform::LoadU32(&changed[size_t(note->EntryOffset) + 8],
                                GetParam() ? platform::Endian::Big : platform::Endian::Little),
              platform::LoadU32(&block[size_t(oldNote->EntryOffset) + 8],
                                GetParam() ? platform::Endian::Big : platform::Endian::Little));
}

// Names each instance by byte order instead of by the parameter's index.
INSTANTIATE_TEST_SUITE_P(ByteOrders, RoundTrip, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "BigEndian" : "LittleEndian"; });

TEST(ExifReader, SignatureAndHeader) {
    // "Exif" with two zero bytes, then a big-endian TIFF header whose IFD0 offset is 8.
    const std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    auto s = TBasicMetadataReader::MakeStream(payload);
    // A match consumes the 6 signature bytes; a mismatch leaves the stream where it was, as the
    // second payload shows.
    EXPECT_TRUE(TExifReader::IsExifSignature(s));
    EXPECT_EQ(s.pos(), 6u);
    TImgInfo info;
    TExifReader reader(info, info.ExifData);
    bool big = false;
    EXPECT_TRUE(reader.ReadTiffHeader(s, big));
    EXPECT_TRUE(big);
    // TiffStart is the stream position of the header (6), from which offsets count; reading the
    // 8-byte header leaves the stream at 14.
    EXPECT_EQ(reader.TiffStart, 6);
    EXPECT_EQ(s.pos(), 14u);
    const std::vector<uint8_t> other = {'E', 'x', 'i', 'f', 0, 1};
    auto o = TBasicMetadataReader::MakeStream(other);
    EXPECT_FALSE(TExifReader::IsExifSignature(o));
    EXPECT_EQ(o.pos(), 0u);
    // Refused headers: mixed order letters, magic 43 instead of 42, an IFD0 offset of 99 past the
    // 8-byte block, and a header cut after 3 bytes. Each one leaves ExifData null.
    for (const std::vector<uint8_t>& bad : std::vector<std::vector<uint8_t>>{{'I', 'M', 42, 0, 8, 0, 0, 0},
                                                                             {'I', 'I', 43, 0, 8, 0, 0, 0},
                                                                             {'I', 'I', 42, 0, 99, 0, 0, 0},
                                                                             {'I', 'I', 42}}) {
        auto r = ReadBlock(bad);
        EXPECT_EQ(r->ExifData, nullptr);
    }
}

TEST(ExifReader, BigEndianTagsCarryTheirOrder) {
    TiffBuilder b(true);
    // In big-endian order a SHORT sits in the first two bytes of the value field, so the 32-bit
    // value 0x00060000 holds 6.
    b.header().u16(1).entry(0x0112, ttShort, 1, 0x00060000).u32(0);
    auto info = ReadBlock(b.bytes);
    const TTag* t = info->ExifData->TagByName("Orientation");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->BigEndian());
    EXPECT_EQ(t->GetAsInteger(), 6);
}

// IFD0 with one Make entry linking to an IFD1 of `n` entries.
std::vector<uint8_t> WithThumbnailDirectory(int n) {
    // Header 8, plus count 2, one entry 12 and next link 4, puts IFD1 at 26.
    TiffBuilder b(false);
    b.header().u16(1).inlineEntry(0x010F, ttAscii, 2, {'X', 0}).u32(26);
    const auto jpeg = imagemeta_test::TinyJpeg();
    b.u16(uint16_t(n));
    // IFD1's own count, its n entries and its link end here, so the JPEG starts right after them;
    // n = 10 gives 26 + 2 + 120 + 4 = 152.
    const uint32_t thumbAt = 26 + 2 + 12 * uint32_t(n) + 4;
    b.entry(0x0201, ttLong, 1, thumbAt).entry(0x0202, ttLong, 1, uint32_t(jpeg.size()));
    // Filler SHORT entries bring the directory up to n; the first two entries are the thumbnail's
    // offset and length.
    for (int i = 2; i < n; ++i) b.entry(uint16_t(0x0300 + i), ttShort, 1, 1);
    b.u32(0);
    b.bytes.insert(b.bytes.end(), jpeg.begin(), jpeg.end());
    return b.bytes;
}

TEST(ExifReader, ThumbnailDirectoryOfAtMostTenEntries) {
    // Ten entries is the most a thumbnail directory may have. At eleven the thumbnail is dropped
    // with a warning, while IFD0 is still read.
    auto ten = ReadBlock(WithThumbnailDirectory(10));
    EXPECT_TRUE(ten->ExifData->HasThumbnail());
    EXPECT_TRUE(ten->Warnings.empty());
    auto eleven = ReadBlock(WithThumbnailDirectory(11));
    EXPECT_FALSE(eleven->ExifData->HasThumbnail());
    EXPECT_TRUE(HasWarning(*eleven, "More thumbnail tags than expected."));
    EXPECT_EQ(eleven->ExifData->TagByName("Make")->GetAsString(), "X");
}

// IFD0 with a Make entry, linking to an IFD1 at 26 whose entries are made by
// `entries` given the offset of the thumbnail data; the data follow IFD1.
struct ThumbnailBlock {
    std::vector<uint8_t> bytes;
    uint32_t dataAt = 0;
};

ThumbnailBlock WithThumbnail(int entryCount, const std::function<void(TiffBuilder&, uint32_t)>& entries,
                             const std::vector<uint8_t>& data) {
    TiffBuilder b(false);
    b.header().u16(1).inlineEntry(0x010F, ttAscii, 2, {'X', 0}).u32(26);
    // The same layout as WithThumbnailDirectory: the data start right after IFD1.
    const uint32_t dataAt = 26 + 2 + 12 * uint32_t(entryCount) + 4;
    b.u16(uint16_t(entryCount));
    entries(b, dataAt);
    b.u32(0);
    b.bytes.insert(b.bytes.end(), data.begin(), data.end());
    return {b.bytes, dataAt};
}

TEST(ExifReader, ThumbnailsTheContainerCannotHoldStayByteForByte) {
    const std::vector<uint8_t> pixels = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
    // An uncompressed 2x2 RGB thumbnail in one strip, its IFD1 with `extra` more entries.
    const auto strips = [&](int extra) {
        // 7 entries plus `extra`, so strips(4) makes 11, one more than the ten allowed.
        return WithThumbnail(
            7 + extra,
            [extra](TiffBuilder& b, uint32_t dataAt) {
                // Standard TIFF tags: width and height 2, compression 1 (none), photometric 2
                // (RGB), one strip at dataAt, 3 samples per pixel, and 12 strip bytes, which is 2
                // x 2 pixels x 3 samples.
                b.entry(0x0100, ttLong, 1, 2).entry(0x0101, ttLong, 1, 2).entry(0x0103, ttShort, 1, 1);
                b.entry(0x0106, ttShort, 1, 2).entry(0x0111, ttLong, 1, dataAt).entry(0x0115, ttShort, 1, 3);
                b.entry(0x0117, ttLong, 1, 12);
                for (int i = 0; i < extra; ++i) b.entry(uint16_t(0x0300 + i), ttShort, 1, 1);
            },
            pixels);
    };
    const struct {
        const char* what;
        ThumbnailBlock block;
    } cases[] = {
        {"bytes that are no JPEG", WithThumbnail(
                                       3,
                                       [](TiffBuilder& b, uint32_t dataAt) {
                                           // Compression 6 with a JPEG offset and length, but the
                                           // 28 data bytes are all 0x11 and so are no JPEG.
                                           b.entry(0x0103, ttShort, 1, 6);
                                           b.entry(0x0201, ttLong, 1, dataAt).entry(0x0202, ttLong, 1, 28);
                                       },
                                       std::vector<uint8_t>(28, 0x11))},
        {"an uncompressed strip", strips(0)},
        {"a strip named by more than ten entries", strips(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t>& block = c.block.bytes;
        auto info = ReadBlock(block);
        ASSERT_NE(info->ExifData, nullptr);
        EXPECT_EQ(info->ExifData->TagByName("Make")->GetAsString(), "X");
        EXPECT_FALSE(info->ExifData->HasThumbnail());
        EXPECT_TRUE(info->ExifData->ThumbnailOnlyInBlock);
        info->ExifData->AddTagByName("UserComment")->SetAsString("  kw");
        const auto written = WriteBlock(*info);
        // IFD1 and the thumbnail stay where they were, and the new IFD0 links there.
        ASSERT_GE(written.size(), block.size());
        EXPECT_TRUE(std::equal(block.begin() + 26, block.end(), written.begin() + 26));
        // Header bytes 4 to 7 give the new IFD0's offset; its link to the next directory follows
        // its n 12-byte entries.
        const uint32_t ifd0 = platform::LoadU32(&written[4], platform::Endian::Little);
        const uint16_t n = platform::LoadU16(&written[ifd0], platform::Endian::Little);
        EXPECT_EQ(platform::LoadU32(&written[ifd0 + 2 + 12 * n], platform::Endian::Little), 26u);
        auto again = ReadBlock(written);
        EXPECT_EQ(again->ExifData->TagByName("UserComment")->GetAsString(), "  kw");
        // Laid out anew, the block would lose the thumbnail: that write is refused.
        info->ExifData->Source.reset();
        EXPECT_THROW(WriteBlock(*info), EImgMetaWriter);
    }
}

TEST(ExifReader, UnusualEntries) {
    TiffBuilder b(false);
    // Nine entries, of which four become tags: Orientation, the unknown SHORT, the raw DOUBLE and
    // 0x920A.
    b.header().u16(9);
    b.entry(0x0112, ttShort, 1, 3);    // Orientation
    b.entry(0, 0, 0, 0);               // all zero: skipped
    b.entry(0x0131, 14, 1, 0);         // type 14: warning
    b.entry(0x1234, ttShort, 1, 7);    // unknown SHORT
    b.entry(0x1235, ttDouble, 1, 0);   // unknown DOUBLE, value at 0: kept raw
    b.entry(0x920A, ttShort, 1, 50);   // a row of another directory: unknown here
    b.entry(0x013B, ttAscii, 0, 0);    // count 0: no tag
    b.entry(0, 0, 1, 0);               // tag 0, type 0, count 1: the end
    b.entry(0x0110, ttAscii, 2, 'Y');  // never read
    b.u32(0);
    auto info = ReadBlock(b.bytes);
    const TExifData& e = *info->ExifData;
    EXPECT_EQ(e.TagByName("Orientation")->GetAsInteger(), 3);
    EXPECT_TRUE(HasWarning(*info, "Incorrect tag type 14: Index=3, TagID=$0131, File:\"\""));
    const TTag* unknown = e.FindTagByID(0x00011234);
    ASSERT_NE(unknown, nullptr);
    // A tag that is not in the table has no name, but an integer type still gets an integer tag
    // class.
    EXPECT_TRUE(unknown->Name.empty());
    EXPECT_NE(dynamic_cast<const TIntegerTag*>(unknown), nullptr);
    EXPECT_EQ(unknown->GetAsInteger(), 7);
    const TTag* dbl = e.FindTagByID(0x00011235);
    ASSERT_NE(dbl, nullptr);
    EXPECT_EQ(dbl->TagType, ttDouble);
    // 8 bytes: the element size of DOUBLE times count 1.
    EXPECT_EQ(dbl->RawData.size(), 8u);
    EXPECT_EQ(e.FindTagByID(0x0001013B), nullptr);
    EXPECT_EQ(e.FindTagByID(0x00010110), nullptr);
    // 0x920A is a row of the Exif directory; in IFD0 it is still read, as an unknown SHORT with
    // its value.
    EXPECT_EQ(e.FindTagByID(0x0001920A)->GetAsInteger(), 50);
    EXPECT_EQ(e.TagCount(), 4);
}

// Under Exif, FocalLength's row gives TFloatTag; a SHORT entry keeps that class, and only the type
// follows the file.
TEST(ExifReader, KnownTagWithAnotherTypeKeepsItsClass) {
    TImgInfo info;
    info.CreateExifData(false)->AddTagByName("Make")->SetAsString("x");
    TiffBuilder b(false);
    b.header().u16(1).entry(0x8769, ttLong, 1, 26).u32(0);
    b.u16(1).entry(0x920A, ttShort, 1, 50).u32(0);
    auto read = ReadBlock(b.bytes);
    const TTag* focal = read->ExifData->TagByName("FocalLength");
    ASSERT_NE(focal, nullptr);
    EXPECT_NE(dynamic_cast<const TFloatTag*>(focal), nullptr);
    EXPECT_EQ(focal->TagType, ttShort);
}

TEST(ExifReader, SubDirectoryPointerStoredAsIfdIsReadOnce) {
    TiffBuilder b(false);
    // Header 8 + 2 + 12 + 4 puts the Exif directory at 26.
    b.header().u16(1).entry(0x8769, ttIFD, 1, 26).u32(0);
    b.u16(1).entry(0xA405, ttShort, 1, 35).u32(0);
    auto info = ReadBlock(b.bytes);
    EXPECT_TRUE(info->Warnings.empty());
    EXPECT_EQ(info->ExifData->TagByName("FocalLengthIn35mmFilm")->GetAsString(), "35 mm");
    // Two tags, the pointer and FocalLengthIn35mmFilm, show that the directory's entry was taken
    // once.
    EXPECT_EQ(info->ExifData->TagCount(), 2);
}

// How a pointer entry holds its number: as four bytes, or in its first two or first one.
enum class Held { Four, Two, One };

// A pointer is followed only when it holds one non-negative integer: one LONG, SHORT, SSHORT,
// BYTE, SLONG or IFD. Negative signed values, text, bytes, fractions, counts other than 1 and
// unknown types leave the directory unreachable.
TEST(ExifReader, PointersOfAnotherTypeAreFollowedWhereTheyHoldAnOffset) {
    const struct {
        const char* what;
        uint16_t type;
        uint32_t count;
        Held held;
        uint32_t value;
        bool followed;
    } cases[] = {
        {"LONG", ttLong, 1, Held::Four, 26, true},
        {"SHORT", ttShort, 1, Held::Two, 26, true},
        {"SSHORT", ttSShort, 1, Held::Two, 26, true},
        {"BYTE", ttByte, 1, Held::One, 26, true},
        {"SLONG", ttSLong, 1, Held::Four, 26, true},
        {"IFD", ttIFD, 1, Held::Four, 26, true},
        {"negative SBYTE", ttSByte, 1, Held::One, 0xF0, false},
        {"negative SLONG", ttSLong, 1, Held::Four, 0xFFFFFFF0, false},
        {"text", ttAscii, 4, Held::Four, 26, false},
        {"bytes", ttUndefined, 4, Held::Four, 26, false},
        {"fraction", ttRational, 1, Held::Four, 26, false},
        {"two LONGs", ttLong, 2, Held::Four, 26, false},
        {"two SHORTs", ttShort, 2, Held::Two, 26, false},
        {"no value", ttLong, 0, Held::Four, 26, false},
        {"no type", 14, 1, Held::Four, 26, false},
    };
    for (const bool big : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? " big-endian" : " little-endian"));
            // IFD0 with the pointer; the Exif directory at 26 with one SHORT.
            TiffBuilder b(big);
            b.header().u16(1);
            const uint8_t v8 = uint8_t(c.value);
            // lo and hi split a 16-bit value so it can be laid out in the file's order; as signed
            // values, SBYTE 0xF0 and SLONG 0xFFFFFFF0 both read as -16.
            const uint8_t lo = uint8_t(c.value), hi = uint8_t(c.value >> 8);
            if (c.held == Held::Four) b.entry(0x8769, c.type, c.count, c.value);
            if (c.held == Held::Two) b.inlineEntry(0x8769, c.type, c.count, {big ? hi : lo, big ? lo : hi});
            // Narrow types sit in the first bytes of the value field.
            if (c.held == Held::One) b.inlineEntry(0x8769, c.type, c.count, {v8});
            b.u32(0);
            // 35 in the file's byte order, which a followed pointer finds as
            // FocalLengthIn35mmFilm.
            b.u16(1).inlineEntry(0xA405, ttShort, 1, {uint8_t(big ? 0 : 35), uint8_t(big ? 35 : 0)}).u32(0);
            auto info = ReadBlock(b.bytes);
            TExifData& exif = *info->ExifData;
            const TTag* focal = exif.TagByName("FocalLengthIn35mmFilm");
            // Adding the comment gives the write something to place in the Exif directory.
            exif.AddTagByName("UserComment")->SetAsString("  kw");
            if (!c.followed) {
                EXPECT_EQ(focal, nullptr);
                EXPECT_EQ(exif.UnreachableDirectories, std::set<uint16_t>{0x8769});
                EXPECT_TRUE(HasWarning(*info, "holds no offset"));
                // A comment written beside the entry would be found by no reader.
                EXPECT_THROW(WriteBlock(*info), EImgMetaWriter);
                continue;
            }
            ASSERT_NE(focal, nullptr);
            EXPECT_EQ(focal->GetAsInteger(), 35);
            EXPECT_TRUE(info->Warnings.empty());
            // Written back as a LONG (IFD, the other type TIFF gives pointers, stays).
            auto again = ReadBlock(WriteBlock(*info));
            EXPECT_TRUE(again->Warnings.empty());
            EXPECT_EQ(again->ExifData->TagByName("UserComment")->GetAsString(), "  kw");
            EXPECT_EQ(again->ExifData->TagByName("FocalLengthIn35mmFilm")->GetAsInteger(), 35);
            const TTag* pointer = again->ExifData->TagByName("ExifOffset");
            EXPECT_EQ(pointer->TagType, c.type == ttIFD ? ttIFD : ttLong);
            EXPECT_EQ(pointer->Count, 1);
        }
}

TEST(ExifReader, APointerOfAnotherTypeIsWrittenAsLongAlsoWhereItsDirectoryStays) {
    // The Exif directory holds a comment; a shorter one takes its place, the
    // directory does not move, and its SHORT pointer becomes a LONG all the same.
    TiffBuilder b(true);
    // The SHORT pointer's bytes {0, 26} read big-endian as 26, the offset of the Exif directory (8
    // + 2 + 12 + 4).
    b.header().u16(1).inlineEntry(0x8769, ttShort, 1, {0, 26}).u32(0);
    // The directory ends at 26 + 2 + 12 + 4 = 44, where the comment's 16 bytes start: an 8-byte
    // ASCII charset prefix and 8 bytes of text.
    b.u16(1).entry(0x9286, ttUndefined, 16, 44).u32(0);
    b.raw(std::string("ASCII\0\0\0  longer", 16));
    auto info = ReadBlock(b.bytes);
    info->ExifData->TagByName("UserComment")->SetAsString("  short");
    const auto written = WriteBlock(*info);
    // "  short" fits in the old 8 text bytes, so the block keeps its length.
    EXPECT_EQ(written.size(), b.bytes.size());
    auto again = ReadBlock(written);
    EXPECT_EQ(again->ExifData->TagByName("UserComment")->GetAsString(), "  short");
    EXPECT_EQ(again->ExifData->TagByName("ExifOffset")->TagType, ttLong);
    EXPECT_EQ(again->ExifData->TagByName("ExifOffset")->GetAsInteger(), 26);
}

TEST(ExifReader, PointersOfGpsAndInteropDirectoriesTooHoldAnOffsetOrStopTheWrite) {
    // IFD0: Exif at 38 and GPS at 56; the Exif directory points to Interop at 74.
    const auto block = [](uint16_t gpsType, uint16_t interopType) {
        TiffBuilder b(false);
        // IFD0 has two entries: 8 + 2 + 24 + 4 = 38. The Exif and GPS directories, each of one
        // entry, take 18 bytes each, which gives 56 and 74.
        b.header().u16(2).entry(0x8769, ttLong, 1, 38);
        // Types other than SHORT get count 4, so the 4-byte field still holds the offset and only
        // the type decides.
        if (gpsType == ttShort)
            b.inlineEntry(0x8825, ttShort, 1, {56, 0});
        else
            b.entry(0x8825, gpsType, 4, 56);
        b.u32(0);
        if (interopType == ttShort)
            b.u16(1).inlineEntry(0xA005, ttShort, 1, {74, 0}).u32(0);
        else
            b.u16(1).entry(0xA005, interopType, 4, 74).u32(0);
        b.u16(1).inlineEntry(0x0005, ttByte, 1, {1}).u32(0);                  // GPSAltitudeRef
        b.u16(1).inlineEntry(0x0001, ttAscii, 4, {'R', '9', '8', 0}).u32(0);  // InterOpIndex
        return b.bytes;
    };
    auto usable = ReadBlock(block(ttShort, ttShort));
    EXPECT_TRUE(usable->Warnings.empty());
    EXPECT_EQ(usable->ExifData->TagByName("InterOpIndex")->GetAsString(), "R98");
    usable->ExifData->AddTagByName("UserComment")->SetAsString("  kw");
    auto again = ReadBlock(WriteBlock(*usable));
    EXPECT_EQ(again->ExifData->TagByName("GPSAltitudeRef")->GetAsInteger(), 1);
    EXPECT_EQ(again->ExifData->TagByName("InterOpIndex")->GetAsString(), "R98");
    // The SHORT pointers are written back as LONG.
    EXPECT_EQ(again->ExifData->TagByName("GPSInfo")->TagType, ttLong);
    EXPECT_EQ(again->ExifData->TagByName("InterOperabilityOffset")->TagType, ttLong);

    // With an ASCII GPS pointer, or an UNDEFINED Interop pointer, only that one directory becomes
    // unreachable, and the write is refused even with no tag added.
    for (const auto& [gps, interop, unreachable] :
         {std::tuple{ttAscii, ttShort, uint16_t(0x8825)}, std::tuple{ttShort, ttUndefined, uint16_t(0xA005)}}) {
        auto damaged = ReadBlock(block(gps, interop));
        EXPECT_EQ(damaged->ExifData->UnreachableDirectories, std::set<uint16_t>{unreachable});
        EXPECT_THROW(WriteBlock(*damaged), EImgMetaWriter);
    }
}

TEST(ExifReader, CyclesEnd) {
    // IFD0 points to itself as its Exif directory; the Exif directory's GPS
    // entry of type IFD points back at IFD0; IFD0 links to itself as IFD1.
    TiffBuilder b(false);
    // All three links point to offset 8: the Exif pointer, the IFD-typed GPS pointer and the
    // next-directory link.
    b.header().u16(2).entry(0x8769, ttLong, 1, 8).entry(0x8825, ttIFD, 1, 8).u32(8);
    auto info = ReadBlock(b.bytes);
    ASSERT_NE(info->ExifData, nullptr);
    EXPECT_TRUE(HasWarning(*info, "already read"));

    // A chain of directories, each pointing to the next, deeper than the bound.
    TiffBuilder deep(false);
    deep.header();
    // Each directory takes 18 bytes, so directory i starts at 8 + 18i and points to directory i +
    // 1. The 40th points to an empty directory at 8 + 18 * 40 = 728. The depth warning shows that
    // unknown tags of type IFD are followed.
    for (int i = 0; i < 40; ++i) deep.u16(1).entry(uint16_t(0x5000 + i), ttIFD, 1, uint32_t(8 + 18 * (i + 1))).u32(0);
    deep.u16(0).u32(0);
    auto nested = ReadBlock(deep.bytes);
    EXPECT_TRUE(HasWarning(*nested, "Too many nested directories"));
    EXPECT_LE(nested->ExifData->TagCount(), TBasicExifReader::kMaxDepth + 1);
}

TEST(ExifReader, OffsetsAndCountsOutsideTheBlock) {
    TiffBuilder b(true);
    b.header().u16(5);
    b.entry(0x010E, ttAscii, 100, 1000);          // value past the end
    b.entry(0x0111, ttLong, 0xFFFFFFFF, 8);       // absurd count
    b.entry(0x8769, ttLong, 1, 0x7FFFFFF0);       // directory past the end
    b.entry(0x0131, ttAscii, 0x40000001, 0);      // count whose size wraps in 32 bits
    // Make's 5 bytes sit right after the directory: 8 + 2 + 5 * 12 + 4 = 74.
    b.entry(0x010F, ttAscii, 5, 8 + 2 + 60 + 4);  // fits
    b.u32(0x7FFFFFFF);                            // IFD1 past the end
    b.raw("Make");
    b.u8(0);
    // The time bound would catch work that grew with the huge counts or far offsets.
    const auto start = std::chrono::steady_clock::now();
    auto info = ReadBlock(b.bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const TExifData& e = *info->ExifData;
    EXPECT_EQ(e.TagByName("Make")->GetAsString(), "Make");
    EXPECT_EQ(e.TagByName("ImageDescription"), nullptr);
    EXPECT_EQ(e.TagByName("StripOffsets"), nullptr);
    EXPECT_EQ(e.TagByName("Software"), nullptr);
    // Only Make survives; the other entries are dropped and the read goes on.
    EXPECT_TRUE(HasWarning(*info, "lies outside the EXIF data"));
}

TEST(ExifReader, TruncatedDirectory) {
    TiffBuilder b(false);
    // The count claims 65535 entries, but after two 12-byte entries only 3 bytes follow.
    b.header().u16(65535).entry(0x0112, ttShort, 1, 1).entry(0x0128, ttShort, 1, 2);
    b.raw({1, 2, 3});
    auto info = ReadBlock(b.bytes);
    EXPECT_EQ(info->ExifData->TagCount(), 2);
    // 34 = 8 + 2 + 2 * 12, where the third entry would start.
    EXPECT_TRUE(HasWarning(*info, "Read incomplete IFD record at stream position 34."));
}

TEST(ExifReader, EntriesAreBounded) {
    // Thousands of directories sharing their entries: the work stays bounded.
    TiffBuilder b(false);
    b.header().u16(3000);
    // Entry i points to 8 + 12 * (i % 50), inside IFD0's own bytes, so only 50 distinct offsets
    // are named and the same bytes are offered as a directory again and again.
    for (int i = 0; i < 3000; ++i) b.entry(uint16_t(0x6000 + i), ttIFD, 1, uint32_t(8 + 12 * (i % 50)));
    b.u32(0);
    const auto start = std::chrono::steady_clock::now();
    auto info = ReadBlock(b.bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_LE(info->ExifData->TagCount(), TBasicExifReader::kMaxEntries);
}

TEST(ExifReader, ThumbnailFailures) {
    // The thumbnail's place lies outside the block: a warning, the rest stays.
    TiffBuilder b(false);
    b.header().u16(1).inlineEntry(0x010F, ttAscii, 2, {'X', 0}).u32(26);
    // Offset 5000 with 100 bytes lies past the end of this 56-byte block.
    b.u16(2).entry(0x0201, ttLong, 1, 5000).entry(0x0202, ttLong, 1, 100).u32(0);
    auto outside = ReadBlock(b.bytes);
    EXPECT_TRUE(HasWarning(*outside, "thumbnail"));
    EXPECT_FALSE(outside->ExifData->HasThumbnail());

    EXPECT_TRUE(outside->ExifData->ThumbnailOnlyInBlock);

    // A thumbnail above 65000 bytes is more than the container holds: it is
    // not taken, and the rest is read.
    TiffBuilder big(false);
    big.header().u16(1).inlineEntry(0x010F, ttAscii, 2, {'X', 0}).u32(26);
    // 56 is where IFD1 ends (26 + 2 + 24 + 4), so the JPEG follows it; 65001 is one more than the
    // 65000 the container takes.
    big.u16(2).entry(0x0201, ttLong, 1, 56).entry(0x0202, ttLong, 1, 65001).u32(0);
    const auto jpeg = imagemeta_test::TinyJpeg(65001);
    big.bytes.insert(big.bytes.end(), jpeg.begin(), jpeg.end());
    auto large = ReadBlock(big.bytes);
    ASSERT_NE(large->ExifData, nullptr);
    EXPECT_TRUE(HasWarning(*large, "Thumbnail too large."));
    EXPECT_FALSE(large->ExifData->HasThumbnail());
    EXPECT_TRUE(large->ExifData->ThumbnailOnlyInBlock);
    EXPECT_EQ(large->ExifData->TagByName("Make")->GetAsString(), "X");
}

TEST(ExifReader, MakerNoteStaysRawAndJisCommentWarns) {
    TiffBuilder b(false);
    b.header().u16(1).entry(0x8769, ttLong, 1, 26).u32(0);
    // The maker note sits at 56, right after this directory, and the 10-byte comment at 56 + 6 =
    // 62.
    b.u16(2).entry(0x927C, ttUndefined, 6, 56).entry(0x9286, ttUndefined, 10, 62).u32(0);
    b.raw({1, 0, 0x02, 0x01, 3, 0});  // looks like a directory, is not read as one
    b.raw(std::string("JIS\0\0\0\0\0\x30\x21", 10));
    auto info = ReadBlock(b.bytes);
    const TTag* note = info->ExifData->TagByName("MakerNote");
    ASSERT_NE(note, nullptr);
    EXPECT_NE(dynamic_cast<const TMakerNoteTag*>(note), nullptr);
    EXPECT_EQ(note->RawData.size(), 6u);
    for (int i = 0; i < info->ExifData->TagCount(); ++i) EXPECT_NE(info->ExifData->Tags(i)->Group, tgExifMakerNote);
    // A JIS charset prefix yields an empty text and a warning, not the raw bytes.
    EXPECT_EQ(info->ExifData->TagByName("UserComment")->GetAsString(), "");
    EXPECT_TRUE(HasWarning(*info, "JIS-encoded user comment is not supported."));
}

TEST(ExifReader, TiffFileReadsWithoutKeepingTheBlock) {
    TiffBuilder b(false);
    b.header().u16(1).entry(0x0100, ttLong, 1, 640).u32(0);
    // Read as TIFF, the block is not kept as Source, unlike a JPEG read, whose Source the
    // thumbnail test above resets.
    auto info = ReadBlock(b.bytes, ifTiff);
    EXPECT_EQ(info->ExifData->TagByName("ImageWidth")->GetAsInteger(), 640);
    EXPECT_FALSE(info->ExifData->Source.has_value());
}

}  // namespace
