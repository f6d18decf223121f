// The JPEG container: the segment walk, what a read takes from each segment,
// and the save, which keeps every segment in its place unless its container
// changed, and replaces the file safely.

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "imagemeta/container/img_info.h"
#include "imagemeta/container/jpeg_segments.h"
#include "imagemeta/container/xmp_data.h"
#include "imagemeta/exif/exif_writer.h"
#include "imagemeta/iptc/iptc_data.h"
#include "imagemeta/utils/errors.h"
#include "testing/temp_dir.h"

using namespace imagemeta;
using namespace imagemeta_test;
using namespace testing_support;

namespace {

// Directory that CopyFixture copies the fixtures from, as the MORVEL_TEST_DATA macro gives it.
const std::string kData = MORVEL_TEST_DATA;

// An APP0 JFIF header with a 14-byte payload: the signature with its nul, version bytes 1 and 2,
// the units, two densities of 0x48 and a zero thumbnail size. Segment puts 4 bytes of marker and
// length in front of the payload, so the checks below skip kJfif.begin() + 4 to get what
// HeaderSegment holds.
const Bytes kJfif = Segment(0xE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 0x48, 0, 0x48, 0, 0});
// A DQT segment whose 65 payload bytes are all 1; the tests only need a segment that every save
// must keep as it is.
const Bytes kTables = Segment(0xDB, Bytes(65, 1));
// A baseline SOF0 frame header with precision 8, height 12, width 16 and one component, so a read
// gives ImgWidth 16 and ImgHeight 12.
const Bytes kFrame = Segment(0xC0, Bytes{8, 0, 12, 0, 16, 1, 1, 0x11, 0});

// An EXIF APP1 segment holding the given UserComment.
Bytes ExifSegment(const std::string& comment, bool bigEndian = false) {
    TImgInfo info;
    // The comment goes into a fresh TImgInfo, so the segment holds only what CreateExifData makes
    // plus this one tag, and the same text gives the same bytes each time.
    info.CreateExifData(bigEndian)->AddTagByName("UserComment")->SetAsString(comment);
    TExifWriter writer(info, info.ExifData);
    writer.BigEndian = bigEndian;
    platform::ByteWriter out;
    // With ifJpeg the output is a whole APP1 segment, marker included, so it can stand in a
    // Jpeg({...}) list and be compared with a save byte for byte.
    writer.WriteToStream(out, ifJpeg);
    return out.data();
}

// Parses an in-memory JPEG into a new TImgInfo, which the caller keeps to inspect the read and
// then to call MergeJpeg on the same bytes.
std::unique_ptr<TImgInfo> Loaded(const Bytes& jpeg) {
    auto info = std::make_unique<TImgInfo>();
    info->LoadFromStream(jpeg);
    return info;
}

// True when b begins with the start-of-image marker and then the pieces in order; bytes after them
// are not checked, so a test can pin the order of the first segments while the rest of the save
// may vary.
bool StartsWith(const Bytes& b, std::initializer_list<Bytes> pieces) {
    Bytes expected = {0xFF, 0xD8};
    for (const Bytes& p : pieces) expected.insert(expected.end(), p.begin(), p.end());
    return b.size() >= expected.size() && std::equal(expected.begin(), expected.end(), b.begin());
}

TEST(JpegWalk, FillBytesStrayBytesAndShortLengths) {
    // After the start of image come three fill bytes, the JFIF header, two stray zero bytes, a
    // comment, an APP5 whose length field is 1, a lone RST0, the frame header and the scan.
    const Bytes jpeg = Jpeg({Bytes{0xFF, 0xFF, 0xFF}, kJfif, Bytes{0, 0}, Segment(0xFE, ToBytes("note")),
                             Bytes{0xFF, 0xE5, 0x00, 0x01}, Bytes{0xFF, 0xD0}, kFrame, ScanAndEnd("tail")});
    const JpegLayout layout = WalkJpegSegments(jpeg);
    // Five segments: JFIF, COM, APP5, RST0 and SOF0; fill and stray bytes make none of their own,
    // and the scan is kept apart as the tail.
    ASSERT_EQ(layout.Segments.size(), 5u);
    EXPECT_EQ(layout.Segments[0].Code, 0xE0);
    // Start counts the fill bytes in front of a segment and Marker points at its own 0xFF: the
    // fill runs from offset 2 to 4, so the marker is at 5.
    EXPECT_EQ(layout.Segments[0].Start, 2u);
    EXPECT_EQ(layout.Segments[0].Marker, 5u);
    EXPECT_EQ(layout.Segments[1].Code, 0xFE);
    EXPECT_EQ(layout.Segments[2].PayloadLength, 0u);  // length 1: the length field only
    EXPECT_FALSE(layout.Segments[3].HasLength);       // RST0 stands alone
    // Set by the two zero bytes between the JFIF header and the comment.
    EXPECT_TRUE(layout.StrayBytes);
    EXPECT_EQ(layout.TailCode, 0xDA);
    // Everything from the start of scan to the end of the data is the tail, so its size is exactly
    // that of ScanAndEnd("tail").
    EXPECT_EQ(jpeg.size() - layout.TailStart, ScanAndEnd("tail").size());

    auto info = Loaded(jpeg);
    EXPECT_EQ(info->Comment, "note");
    EXPECT_EQ(info->ImgWidth, 16);
    EXPECT_EQ(info->ImgHeight, 12);
    // With nothing changed, the save gives back every fill byte, stray byte and short length as it
    // was.
    EXPECT_EQ(info->MergeJpeg(jpeg), jpeg);
}

TEST(JpegWalk, EndsOfData) {
    const struct {
        Bytes jpeg;
        bool truncated;
    } cases[] = {
        {Jpeg({kJfif, Bytes{0xFF, 0xFF}}), false},                   // ends inside fill bytes
        {Jpeg({kJfif, Bytes{0xFF, 0xE1, 0x00}}), true},              // a length cut off
        {Jpeg({kJfif, Bytes{0xFF, 0xE1, 0x40, 0x00, 1, 2}}), true},  // a length past the end
        {Jpeg({kJfif, Bytes{0, 0, 0}}), false},                      // stray bytes to the end
        {Jpeg({}), false},
    };
    // No case reaches a start of scan; only a length field that is cut off or points past the end
    // counts as truncated.
    for (const auto& c : cases) {
        const JpegLayout layout = WalkJpegSegments(c.jpeg);
        EXPECT_EQ(layout.Truncated, c.truncated);
        auto info = Loaded(c.jpeg);  // reads what is there
        // Every case but the bare start of image holds the whole 14-byte JFIF payload, which the
        // read takes even though the data ends later.
        EXPECT_EQ(info->HeaderSegment.size(), c.jpeg.size() > 2 ? 14u : 0u);
        // None came to its image data: none is saved as a picture.
        EXPECT_FALSE(info->HasImageData());
        // A save needs the image data, so each of these throws.
        EXPECT_THROW(info->MergeJpeg(c.jpeg), EImgMeta);
    }
    Bytes many = {0xFF, 0xD8};
    // Each RST0 is a two-byte segment with no length, so these markers exceed kMaxJpegSegments
    // without any payload.
    for (size_t i = 0; i < kMaxJpegSegments + 10; ++i) many.insert(many.end(), {0xFF, 0xD0});
    EXPECT_TRUE(WalkJpegSegments(many).TooManySegments);
}

TEST(JpegRead, WhatEachSegmentGives) {
    // A JFXX extension with code 0x10, followed by a four-byte thumbnail made of a start and an
    // end of image; JfxxData holds only the bytes after the code.
    const Bytes jfxx = Segment(0xE0, Bytes{'J', 'F', 'X', 'X', 0, 0x10, 0xFF, 0xD8, 0xFF, 0xD9});
    const Bytes jpeg = Jpeg(
        {kJfif, jfxx, ExifSegment("  a;b"), Segment(0xFE, {}), Segment(0xFE, ToBytes("second")), kFrame, ScanAndEnd()});
    auto info = Loaded(jpeg);
    EXPECT_EQ(info->ImgFormat, ifJpeg);
    EXPECT_EQ(info->HeaderSegment, Bytes(kJfif.begin() + 4, kJfif.end()));
    EXPECT_EQ(info->JfxxData, (Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
    EXPECT_TRUE(info->HasThumbnail());
    // The two leading blanks of the comment come back as written.
    EXPECT_EQ(info->ExifData->TagByName("UserComment")->GetAsString(), "  a;b");
    EXPECT_EQ(info->Comment, "second");  // an empty comment is no comment
    // The read changed nothing, so the save is the input byte for byte.
    EXPECT_EQ(info->MergeJpeg(jpeg), jpeg);
}

TEST(JpegRead, AJfifHeaderOfAnotherVersionDoesNotEndTheRead) {
    Bytes jfif2 = kJfif;
    // Index 9 of kJfif is the first version byte, after the 4 bytes of marker and length and the
    // 5-byte signature; setting it to 2 gives a header of another version.
    jfif2[9] = 2;
    // Resource 1028 holds IPTC data; dataset 2:25 is a keyword.
    const Bytes iptc = Segment(0xED, App13Payload({ResourceBlock(1028, "", Dataset(2, 25, "kw"))}));
    const Bytes jpeg = Jpeg({jfif2, ExifSegment("  x"), iptc, kFrame, ScanAndEnd()});
    auto info = Loaded(jpeg);
    ASSERT_TRUE(info->HasExif());
    EXPECT_TRUE(info->HasIptc());
    info->ExifData->TagByName("UserComment")->SetAsString("  y");
    const Bytes saved = info->MergeJpeg(jpeg);
    // The save keeps the changed header first, as it was read.
    EXPECT_TRUE(StartsWith(saved, {jfif2}));
    auto again = Loaded(saved);
    EXPECT_EQ(again->ExifData->TagByName("UserComment")->GetAsString(), "  y");
    // The IPTC segment after the EXIF block is still read, so the other version did not stop the
    // walk.
    EXPECT_EQ(again->IptcData->TagByIndex(0)->GetAsString(), "kw");
}

TEST(JpegSave, UnchangedPicturesStayTheSame) {
    const Bytes pictures[] = {
        Jpeg({kJfif, ExifSegment("  a"), kTables, kFrame, ScanAndEnd()}),
        Jpeg({kTables, kFrame, ScanAndEnd()}),  // no JFIF header is made up
        Jpeg({ExifSegment("  b", true), Segment(0xE2, ToBytes("ICC_PROFILE\0\1\1profile")), ScanAndEnd("after")}),
    };
    // Each picture must round-trip exactly, including the big-endian EXIF block, the ICC profile
    // and the bytes after the end of image.
    for (const Bytes& jpeg : pictures) EXPECT_EQ(Loaded(jpeg)->MergeJpeg(jpeg), jpeg);
}

TEST(JpegSave, NewExifFollowsTheJfifHeader) {
    const Bytes jfxx = Segment(0xE0, Bytes{'J', 'F', 'X', 'X', 0, 0x10, 0xFF, 0xD8, 0xFF, 0xD9});
    // A picture with JFIF and JFXX headers but no EXIF block, so the block made below is new.
    const Bytes jpeg = Jpeg({kJfif, jfxx, kTables, Segment(0xFE, ToBytes("c")), kFrame, ScanAndEnd()});
    auto info = Loaded(jpeg);
    info->CreateExifData(false)->AddTagByName("UserComment")->SetAsString("  t");
    const Bytes saved = info->MergeJpeg(jpeg);
    // The new block goes after both APP0 segments and before the tables, and the comment keeps its
    // place.
    EXPECT_TRUE(StartsWith(saved, {kJfif, jfxx, ExifSegment("  t"), kTables, Segment(0xFE, ToBytes("c")), kFrame}));
    // Saved again, the JFIF header keeps its place in front of the EXIF block.
    auto again = Loaded(saved);
    EXPECT_EQ(again->HeaderSegment, Bytes(kJfif.begin() + 4, kJfif.end()));
    again->ExifData->TagByName("UserComment")->SetAsString("  u");
    // The second save replaces the block where it now stands instead of moving it.
    EXPECT_TRUE(StartsWith(again->MergeJpeg(saved), {kJfif, jfxx, ExifSegment("  u"), kTables}));
    // Without a JFIF header the EXIF block follows the start of image.
    const Bytes bare = Jpeg({kTables, kFrame, ScanAndEnd()});
    auto plain = Loaded(bare);
    plain->CreateExifData(false)->AddTagByName("UserComment")->SetAsString("  t");
    EXPECT_TRUE(StartsWith(plain->MergeJpeg(bare), {ExifSegment("  t"), kTables}));
    // A picture that keeps its JFIF header gets the new segment after it.
    const Bytes other = Jpeg({kJfif, kTables, kFrame, ScanAndEnd()});
    auto keep = Loaded(other);
    // Only the comment kind is handled here, so the new COM segment is the one placed, right after
    // the JFIF header.
    keep->MetadataKinds = mdkComment;
    keep->Comment = "new";
    EXPECT_TRUE(StartsWith(keep->MergeJpeg(other), {kJfif, Segment(0xFE, ToBytes("new")), kTables}));
}

TEST(JpegSave, SegmentsNoContainerChangedStayInTheirPlace) {
    // The explicit length 18 keeps the nul bytes inside the ICC signature, where conversion from
    // the literal alone would stop.
    const Bytes icc = Segment(0xE2, ToBytes(std::string("ICC_PROFILE\0\1\1data", 18)));
    // An extended XMP segment: its signature, one nul byte, then a payload.
    const Bytes extended = Segment(0xE1, ToBytes(std::string(kExtendedXmpSignature) + std::string(1, '\0') + "rest"));
    const Bytes secondExif = ExifSegment("  second");
    const Bytes adobe = Segment(0xEE, ToBytes("Adobe\0\x64\0\0\0\0\1"));
    const Bytes resourcesOnly = Segment(0xED, App13Payload({ResourceBlock(1005, "", Bytes(16, 1))}));
    const Bytes notPhotoshop = Segment(0xED, ToBytes("Adobe_CM\0\1\2"));
    const Bytes jfxx = Segment(0xE0, ToBytes(std::string("JFXX\0\x10", 6)));
    const Bytes comment2 = Segment(0xFE, ToBytes("two"));
    // Besides the EXIF block to change, the picture holds a second EXIF block, segments of kinds
    // not read, an APP13 without IPTC, one that is not Photoshop data, two comments and fill bytes
    // before the scan.
    const Bytes jpeg = Jpeg({kJfif, jfxx, ExifSegment("  first"), icc, extended, secondExif, resourcesOnly,
                             notPhotoshop, Segment(0xFE, ToBytes("one")), comment2, adobe, kTables, kFrame,
                             Bytes{0xFF, 0xFF}, ScanAndEnd("data after the end of image")});
    auto info = Loaded(jpeg);
    // Only the non-Photoshop APP13 gives a warning.
    ASSERT_EQ(info->Warnings.size(), 1u);
    EXPECT_EQ(info->Warnings[0], "An APP13 segment without Photoshop image resources is kept as it is.");
    info->ExifData->TagByName("UserComment")->SetAsString("  changed");
    // The changed comment replaces the first COM segment; the second stays as it was.
    info->Comment = "ONE";
    const Bytes saved = info->MergeJpeg(jpeg);
    TExifWriter writer(*info, info->ExifData);
    platform::ByteWriter exif;
    // The expected EXIF segment comes from the same writer and the same changed data, so the
    // comparison checks where the block is placed, not how it is encoded.
    writer.WriteToStream(exif, ifJpeg);
    const Bytes expected = Jpeg({kJfif, jfxx, exif.data(), icc, extended, secondExif, resourcesOnly, notPhotoshop,
                                 Segment(0xFE, ToBytes("ONE")), comment2, adobe, kTables, kFrame, Bytes{0xFF, 0xFF},
                                 ScanAndEnd("data after the end of image")});
    // Every segment but the first EXIF block and the first comment stays byte for byte where it
    // stood.
    EXPECT_EQ(saved, expected);
}

TEST(JpegSave, KindsLeftOutOfTheSet) {
    const Bytes xmp = Segment(0xE1, ToBytes(std::string(kXmpSignature, kXmpSignatureSize) + "<a/>"));
    const Bytes iptc = Segment(0xED, App13Payload({ResourceBlock(1028, "", Dataset(2, 5, "n"))}));
    const Bytes com = Segment(0xFE, ToBytes("c"));
    const Bytes jpeg = Jpeg({ExifSegment("  e"), xmp, iptc, com, ScanAndEnd()});
    // Each row drops one kind from the default set and lists the exact save expected for it.
    const struct {
        TMetadataKinds kinds;
        Bytes expected;
    } cases[] = {
        {TMetadataKinds(kDefaultMetadataKinds & ~mdkXmp), Jpeg({ExifSegment("  e"), xmp, iptc, com, ScanAndEnd()})},
        {TMetadataKinds(kDefaultMetadataKinds & ~mdkComment), Jpeg({ExifSegment("  e"), xmp, iptc, ScanAndEnd()})},
        {TMetadataKinds(kDefaultMetadataKinds & ~mdkIptc), Jpeg({ExifSegment("  e"), xmp, com, ScanAndEnd()})},
    };
    for (const auto& c : cases) {
        TImgInfo info;
        // The kinds are set before the load, so the same set governs both what is read and what
        // the save writes.
        info.MetadataKinds = c.kinds;
        info.LoadFromStream(jpeg);
        // The kinds value is printed on failure to tell the rows apart.
        EXPECT_EQ(info.MergeJpeg(jpeg), c.expected) << int(c.kinds);
    }
}

TEST(JpegSave, AnotherPicturesMetadataGivesWay) {
    const Bytes source = Jpeg({kJfif, ExifSegment("  old"), Segment(0xFE, ToBytes("old")), kFrame, ScanAndEnd()});
    // This TImgInfo was never loaded from source; its EXIF block and comment are built from
    // nothing.
    TImgInfo info;
    info.CreateExifData(false)->AddTagByName("UserComment")->SetAsString("  new");
    info.Comment = "new";
    // The source's EXIF block and comment give way to this structure's own, in the same places.
    const Bytes saved = info.MergeJpeg(source, false);
    // The JFIF header describes the picture's own pixels: it stays.
    EXPECT_EQ(saved, Jpeg({kJfif, ExifSegment("  new"), Segment(0xFE, ToBytes("new")), kFrame, ScanAndEnd()}));
}

TEST(JpegSave, FilesAndErrors) {
    TempDir dir;
    // A working copy in a temporary directory, so saves never touch the fixture.
    const std::string f = CopyFixture(kData, "jpeg-exif-le-gps-thumbnail.jpg", dir);
    const Bytes before = ReadBytes(f);
    {
        TImgInfo info;
        info.LoadFromFile(f);
        info.ExifData->TagByName("UserComment")->SetAsString("  saved");
        // Save must refuse a read-only file and leave its bytes as they were.
        platform::SetReadOnly(f, true);
        try {
            info.Save();
            FAIL();
        } catch (const EImgMeta& e) {
            EXPECT_EQ(std::string(e.what()), "File \"" + f + "\" is read-only.");
        }
        EXPECT_EQ(ReadBytes(f), before);
        platform::SetReadOnly(f, false);
        ::chmod(f.c_str(), 0640);
        // The mode 0640 set just before must survive the save, as the stat below checks.
        info.Save();
        struct stat st;
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    TImgInfo back;
    back.LoadFromFile(f);
    EXPECT_EQ(back.ExifData->TagByName("UserComment")->GetAsString(), "  saved");

    // Saving into another file leaves the source alone.
    const Bytes now = ReadBytes(f);
    // The loaded structure is unchanged, so the copy equals the file and the file stays as it is.
    back.SaveToFile(dir.file("copy.jpg"), f);
    EXPECT_EQ(ReadBytes(dir.file("copy.jpg")), now);
    EXPECT_EQ(ReadBytes(f), now);

    TImgInfo empty;
    // `message` is ErrorOf under a shorter name; each call below compares the text of the error a
    // save throws.
    const auto message = ErrorOf;
    EXPECT_EQ(message([&] { empty.Save(); }),
              "The metadata structure is not linked to an image. Specify the name of the file providing the image "
              "data.");
    EXPECT_EQ(message([&] { empty.SaveToFile(dir.file("x.jpg"), dir.file("none.jpg")); }),
              "File \"" + dir.file("none.jpg") + "\" providing the image data does not exist.");
    WriteText(dir.file("text.jpg"), "plain text");
    EXPECT_EQ(message([&] { empty.SaveToFile(dir.file("x.jpg"), dir.file("text.jpg")); }),
              "The metadata structure cannot be saved because the file format of the receiving file is not known or "
              "not supported.");
    // A TIFF copied under a .jpg name: the content decides the format, and the save refuses it
    // without changing a byte.
    const std::string tiff = CopyFixture(kData, "tiff-le-exif-gps-interop.tif", dir, "tiff.jpg");
    const Bytes tiffBytes = ReadBytes(tiff);
    TImgInfo t;
    t.LoadFromFile(tiff);
    EXPECT_EQ(message([&] { t.Save(); }), "Writing of TIFF files not yet implemented.");
    EXPECT_EQ(ReadBytes(tiff), tiffBytes);
}

}  // namespace
