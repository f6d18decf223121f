// The EXIF writer: the segment layout byte for byte, entry order, values in
// the entry or in the value area, thumbnails, maker notes and the size limit.

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_writer.h"
#include "imagemeta/utils/errors.h"

using namespace imagemeta;
using imagemeta_test::TiffBuilder;

namespace {

// Writes the EXIF data of info as a JPEG segment into a memory stream and returns the bytes. The
// byte order is copied from the data onto the writer, which has its own BigEndian field.
std::vector<uint8_t> WriteSegment(TImgInfo& info) {
    TExifWriter writer(info, info.ExifData);
    writer.BigEndian = info.ExifData->BigEndian;
    platform::ByteWriter out;
    writer.WriteToStream(out, ifJpeg);
    return out.take();
}

// Narrows ints to bytes, so an expected table can mix characters with numbers.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> b;
    for (int x : v) b.push_back(uint8_t(x));
    return b;
}

TEST(ExifWriter, UserCommentOnlyLittleEndianByteForByte) {
    TImgInfo info;
    info.CreateExifData(false)->AddTagByName("UserComment")->SetAsString("  kw");
    // Only one tag was added, yet the count is 2. The second tag is the pointer to the Exif
    // directory, which EntryNumbers shows as the single IFD0 entry 0x8769 in the next test.
    ASSERT_EQ(info.ExifData->TagCount(), 2);
    const std::vector<uint8_t> expected =
        Bytes({0xFF, 0xE1, 0x00, 0x40, 'E',  'x',  'i',  'f',  0,    0,    'I',  'I',  0x2A, 0x00, 0x08, 0x00, 0x00,
               0x00, 0x01, 0x00, 0x69, 0x87, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 26,   0x00, 0x00, 0x00, 0,    0,
               0,    0,    0x01, 0x00, 0x86, 0x92, 0x07, 0x00, 12,   0x00, 0x00, 0x00, 44,   0x00, 0x00, 0x00, 0,
               0,    0,    0,    'A',  'S',  'C',  'I',  'I',  0,    0,    0,    ' ',  ' ',  'k',  'w'});
    EXPECT_EQ(WriteSegment(info), expected);
}

TEST(ExifWriter, UserCommentOnlyBigEndianByteForByte) {
    TImgInfo info;
    info.CreateExifData(true)->AddTagByName("UserComment")->SetAsString("  kw");
    // Same data in big-endian order: "MM" instead of "II", and every multi-byte field high byte
    // first. Every offset stays the same as in the little-endian segment.
    const std::vector<uint8_t> expected =
        Bytes({0xFF, 0xE1, 0x00, 0x40, 'E',  'x',  'i',  'f',  0,    0,    'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00,
               0x08, 0x00, 0x01, 0x87, 0x69, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 26,   0,    0,
               0,    0,    0x00, 0x01, 0x92, 0x86, 0x00, 0x07, 0x00, 0x00, 0x00, 12,   0x00, 0x00, 0x00, 44,   0,
               0,    0,    0,    'A',  'S',  'C',  'I',  'I',  0,    0,    0,    ' ',  ' ',  'k',  'w'});
    EXPECT_EQ(WriteSegment(info), expected);
}

// Entries of a written directory: tag numbers in order.
std::vector<uint16_t> EntryNumbers(const std::vector<uint8_t>& seg, size_t dirAt) {
    // Directory offsets count from byte 10 of the segment, where the TIFF data starts. The entry
    // count and tag numbers are read low byte first, so this helper only suits little-endian
    // segments.
    const uint8_t* p = seg.data() + 10 + dirAt;
    std::vector<uint16_t> numbers;
    for (int i = 0; i < p[0] + p[1] * 256; ++i) numbers.push_back(uint16_t(p[2 + 12 * i] | p[3 + 12 * i] << 8));
    return numbers;
}

TEST(ExifWriter, EntriesInTagNumberOrderWithoutVolatileOrEmptyTags) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(false);
    exif->AddTagByName("ColorSpace")->SetAsInteger(1);       // A001
    exif->AddTagByName("UserComment")->SetAsString("x");     // 9286
    exif->AddTagByName("ExposureProgram")->SetAsInteger(2);  // 8822
    exif->AddTagByName("Contrast");                          // no data
    exif->AddTagByName("Saturation")->SetAsInteger(0);
    exif->TagByName("Saturation")->Options |= toVolatile;  // computed, never written
    const auto seg = WriteSegment(info);
    // IFD0 at offset 8 holds only the pointer. The Exif directory follows at 8 + 2 + 12 + 4 = 26:
    // the count, one entry and the link. Its entries come out sorted by number, and the data-less
    // Contrast and the volatile Saturation are left out.
    EXPECT_EQ(EntryNumbers(seg, 8), std::vector<uint16_t>{0x8769});
    EXPECT_EQ(EntryNumbers(seg, 26), (std::vector<uint16_t>{0x8822, 0x9286, 0xA001}));
}

TEST(ExifWriter, FourBytesStandInTheEntryFiveGoToTheValueArea) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(false);
    exif->AddTagByName("Software")->SetAsString("abc");  // 4 bytes with its zero
    exif->AddTagByName("Artist")->SetAsString("abcd");   // 5 bytes
    const auto seg = WriteSegment(info);
    // Byte 18 is TIFF offset 8, the start of IFD0.
    const uint8_t* ifd0 = seg.data() + 18;
    ASSERT_EQ(ifd0[0], 2);
    // Software 0131 first: count 4, "abc\0" in the value field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ifd0 + 2 + 8), 4), std::string("abc\0", 4));
    // Artist 013B: count 5, the offset of the value area right after the link.
    const uint32_t offset = ifd0[2 + 12 + 8] | ifd0[2 + 12 + 9] << 8;
    // The value area starts right after IFD0: header 8, count 2, two entries 24, link 4, giving
    // 38.
    EXPECT_EQ(offset, 8u + 2 + 24 + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seg.data() + 10 + offset), 5), std::string("abcd\0", 5));
}

TEST(ExifWriter, ValuesAndDirectoriesStartAtEvenOffsets) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(true);
    exif->AddTagByName("Artist")->SetAsString("odd");             // 4 bytes, inline
    exif->AddTagByName("ImageDescription")->SetAsString("five");  // 5 bytes
    exif->AddTagByName("Copyright")->SetAsString("seven!");       // 7 bytes
    exif->AddTagByName("UserComment")->SetAsString("  a");        // 11 bytes
    exif->AddTagByName("GPSLatitude")->SetAsFloat(48.5);
    const auto seg = WriteSegment(info);
    TImgInfo back;
    // The segment is read back from byte 10 as a check, and a padding mistake would show up there
    // as a warning or a wrong offset. Every field is big-endian here, and only the low 16 bits of
    // each value offset are checked, which is enough because the segment is under 64 KB.
    back.ReadExifBlock(std::span(seg).subspan(10), ifJpeg);
    ASSERT_TRUE(back.HasExif());
    EXPECT_TRUE(back.Warnings.empty());
    const auto& src = *back.ExifData->Source;
    for (const auto& [number, dir] : src.Directories) EXPECT_EQ(dir.Offset % 2, 0u) << std::hex << number;
    for (const auto& [number, dir] : src.Directories)
        for (uint32_t i = 0; i < dir.EntriesRead; ++i) {
            const uint8_t* entry = src.Block.data() + dir.Offset + 2 + 12 * i;
            const uint32_t count = uint32_t(entry[4]) << 24 | entry[5] << 16 | entry[6] << 8 | entry[7];
            const uint16_t type = uint16_t(entry[2] << 8 | entry[3]);
            const uint32_t size = count * TagElementSize(TTagType(type));
            if (size > 4) {
                EXPECT_EQ((uint32_t(entry[10]) << 8 | entry[11]) % 2, 0u);
            }
        }
    EXPECT_EQ(back.ExifData->TagByName("Copyright")->GetAsString(), "seven!");
    EXPECT_EQ(back.ExifData->TagByName("UserComment")->GetAsString(), "  a");
}

TEST(ExifWriter, PointerTagsAreLong) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(false);
    exif->AddTagByName("InterOpIndex")->SetAsString("R98");
    // The writer still writes pointer entries with type ttLong, both the Exif pointer in IFD0 and
    // the InterOp pointer 0xA005 that the InterOpIndex tag brings into the Exif directory.
    exif->TagByName("ExifOffset")->TagType = ttIFD;  // as some files store it
    const auto seg = WriteSegment(info);
    const uint8_t* ifd0 = seg.data() + 18;
    EXPECT_EQ(ifd0[2 + 2], ttLong);
    const uint32_t exifAt = ifd0[2 + 8];
    const uint8_t* exifDir = seg.data() + 10 + exifAt;
    EXPECT_EQ(exifDir[2] | exifDir[3] << 8, 0xA005);
    EXPECT_EQ(exifDir[2 + 2], ttLong);
}

TEST(ExifWriter, EntryCountMatchesTheBytesWritten) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(false);
    TTag* tag = exif->AddTagByName("XResolution");
    tag->SetAsFloat(72);
    // The written count comes from the data, one rational, not from the Count field.
    tag->Count = 3;  // a count that does not fit the value
    const auto seg = WriteSegment(info);
    const uint8_t* entry = seg.data() + 18 + 2;
    EXPECT_EQ(entry[4], 1);
}

TEST(ExifWriter, ThumbnailFollowsIFD1AndIsNamedByItsOffset) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(false);
    exif->AddTagByName("Make")->SetAsString("Cam");
    const std::vector<uint8_t> thumb = imagemeta_test::TinyJpeg(101);
    platform::ByteReader stream(thumb);
    exif->LoadThumbnailFromStream(stream, -1, true);
    const auto seg = WriteSegment(info);
    const uint8_t* tiff = seg.data() + 10;
    const uint8_t* ifd0 = tiff + 8;
    // IFD0 has one entry, so its link to IFD1 follows after 2 + 12 bytes.
    const uint32_t link = ifd0[2 + 12 + 0] | ifd0[2 + 12 + 1] << 8;  // one entry, then the link
    const uint8_t* ifd1 = tiff + link;
    const int n = ifd1[0];
    uint32_t offset = 0, size = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = ifd1 + 2 + 12 * i;
        const uint16_t number = uint16_t(e[0] | e[1] << 8);
        const uint32_t v = uint32_t(e[8] | e[9] << 8 | e[10] << 16 | e[11] << 24);
        if (number == 0x0201) offset = v;
        if (number == 0x0202) size = v;
    }
    // The thumbnail bytes sit right after IFD1: the count, its n entries and the link. Tag 0x0201
    // gives their offset and 0x0202 their length.
    EXPECT_EQ(offset, link + 2 + 12 * uint32_t(n) + 4);
    EXPECT_EQ(size, thumb.size());
    EXPECT_TRUE(std::equal(thumb.begin(), thumb.end(), tiff + offset));
}

TEST(ExifWriter, MakerNoteIsRawBytesInTheExifValueArea) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(false);
    TTag* note = exif->AddTagByName("MakerNote");
    note->SetRawData(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9});
    const auto seg = WriteSegment(info);
    TImgInfo back;
    back.ReadExifBlock(std::span(seg).subspan(10), ifJpeg);
    // The maker note goes out as its raw bytes and comes back unchanged, and no tags in the
    // maker-note group are produced from it.
    EXPECT_EQ(back.ExifData->TagByName("MakerNote")->RawData, note->RawData);
    for (int i = 0; i < back.ExifData->TagCount(); ++i) EXPECT_NE(back.ExifData->Tags(i)->Group, tgExifMakerNote);
}

TEST(ExifWriter, RefusesASegmentLongerThan65535Bytes) {
    TImgInfo info;
    TExifData* exif = info.CreateExifData(false);
    exif->AddTagByName("UserComment")->SetAsString(std::string(65600, 'x'));
    // The segment length field is 16 bits. With 65600 text bytes the segment cannot fit, while
    // with 65400 it still fits, headers included.
    EXPECT_THROW(WriteSegment(info), EImgMetaWriter);
    exif->TagByName("UserComment")->SetAsString(std::string(65400, 'x'));
    EXPECT_NO_THROW(WriteSegment(info));
}

TEST(ExifWriter, OnlyJpegIsWritten) {
    TImgInfo info;
    info.CreateExifData(false)->AddTagByName("Make")->SetAsString("x");
    TExifWriter writer(info, info.ExifData);
    platform::ByteWriter out;
    try {
        // Only ifJpeg is written. Any other format throws EImgMetaWriter with this message.
        writer.WriteToStream(out, ifTiff);
        FAIL();
    } catch (const EImgMetaWriter& e) {
        EXPECT_STREQ(e.what(), "Image format not supported.");
    }
}

}  // namespace
