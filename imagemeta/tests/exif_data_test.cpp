// The EXIF tag table and the EXIF container: rows, lookups in table and list
// order, directory chains, replacement, names and thumbnails.

#include <gtest/gtest.h>

#include <map>

#include "image_test_support.h"
#include "imagemeta/exif/exif_data.h"
#include "imagemeta/exif/exif_tag_table.h"
#include "imagemeta/exif/exif_tags.h"
#include "imagemeta/utils/errors.h"

using namespace imagemeta;

namespace {

// The five directory counts add up to 218, so every row lies in IFD0, IFD1, Exif, GPS or Interop.
// Every row must also end up with a tag class, whether from the row itself or from its type.
TEST(ExifTable, RowsPerDirectory) {
    const TTagDefList& defs = ExifTagDefs();
    EXPECT_EQ(defs.Count(), 218);
    std::map<uint16_t, int> perDirectory;
    for (int i = 0; i < defs.Count(); ++i) ++perDirectory[DirectoryOf(defs.Items(i)->TagID)];
    EXPECT_EQ(perDirectory[dirIFD0], 65);
    EXPECT_EQ(perDirectory[dirIFD1], 13);
    EXPECT_EQ(perDirectory[dirExif], 103);
    EXPECT_EQ(perDirectory[dirGps], 32);
    EXPECT_EQ(perDirectory[dirInterop], 5);
    for (int i = 0; i < defs.Count(); ++i) EXPECT_NE(defs.Items(i)->TagClass, nullptr) << defs.Items(i)->Name;
}

TEST(ExifTable, FirstRowWins) {
    // Where rows share a number, the first table row is returned: by number, 0x0112 gives the IFD0
    // identifier even though IFD1 has an Orientation row too.
    EXPECT_EQ(FindExifTagDef(0x00010101)->Name, "ImageHeight");
    EXPECT_EQ(FindExifTagDef(0x00020101)->Name, "ThumbnailHeight");
    EXPECT_EQ(FindExifTagDef(0x000183BB)->Name, "IPTC/NAA");
    EXPECT_EQ(FindExifTagDef(0x000183BB)->TagType, ttLong);
    EXPECT_EQ(FindExifTagDefByName("IPTC")->TagType, ttUndefined);
    EXPECT_EQ(FindExifTagDefByName("ImageLength")->Description, "Image height");
    EXPECT_EQ(FindExifTagDefByName("ImageWidth")->TagID, 0x00010100u);
    EXPECT_EQ(FindExifTagDefByName("Orientation")->TagID, 0x00010112u);
    // The group part may be a group's long name: Thumbnail selects the IFD1 row over the IFD0 row
    // that the bare name finds.
    EXPECT_EQ(FindExifTagDefByName("Thumbnail.Orientation")->TagID, 0x00020112u);
    EXPECT_EQ(FindExifTagDefByName("ImageNumber")->TagType, ttLong);
    EXPECT_EQ(FindExifTagDefByNumber(0x0112)->TagID, 0x00010112u);
    EXPECT_EQ(FindExifTagDefByNumber(0x8769)->Name, "ExifOffset");
    EXPECT_EQ(FindExifTagDefByNumber(0xA005)->Name, "InterOperabilityOffset");
    // Strings are matched exactly as the table stores them, spelling included.
    EXPECT_EQ(FindExifTagDefByName("YCbCrSubsamping")->Count, 2);
    EXPECT_EQ(FindExifTagDefByName("GPSAltitudeRef")->LookupTable, "0: Above sea level,1:Below sea level");
    EXPECT_EQ(FindExifTagDefByName("InterOpIndex")->Description, "Interoperabiliy index");
    EXPECT_EQ(FindExifTagDefByName("FocalPlaneXResolution")->FormatString, "%2:f");
    EXPECT_TRUE(FindExifTagDefByName("MakerNote")->Flag);
    EXPECT_FALSE(FindExifTagDefByName("GPSInfo")->Flag);
    // TagClass is compared by address, so the row must hold exactly the NewTagOf<TUserCommentTag>
    // instantiation.
    EXPECT_EQ(FindExifTagDefByName("UserComment")->TagClass, &NewTagOf<TUserCommentTag>);
    EXPECT_EQ(FindExifTagDefByName("GPS.GPSLatitude")->Group, tgExifGps);
    EXPECT_EQ(FindExifTagDefByName("InterOperability.InterOpIndex")->Group, tgExifInterop);
}

// Creating containers of either byte order, or calling BuildExifTagDefs again, must not rebuild
// the table. The row pointer taken first must stay the same, and a tag added earlier must keep
// working.
TEST(ExifTable, BuiltOnceAndNeverChanged) {
    const TTagDef* before = FindExifTagDefByName("UserComment");
    TExifData first(false);
    TTag* tag = first.AddTagByName("UserComment");
    TExifData second(true);
    BuildExifTagDefs();
    EXPECT_EQ(FindExifTagDefByName("UserComment"), before);
    EXPECT_EQ(ExifTagDefs().Count(), 218);
    tag->SetAsString("still usable");
    EXPECT_EQ(first.TagByName("UserComment")->GetAsString(), "still usable");
}

TEST(ExifData, AddingATagCompletesItsDirectoryChain) {
    TExifData exif(false);
    // UserComment lives in directory 0x8769, so the container first adds the ExifOffset pointer to
    // make the chain from IFD0; that pointer's value stays 0 until the block is written.
    TTag* comment = exif.AddTagByName("UserComment");
    ASSERT_EQ(exif.TagCount(), 2);
    EXPECT_EQ(exif.Tags(0)->Name, "ExifOffset");
    EXPECT_EQ(exif.Tags(0)->GetAsInteger(), 0);
    EXPECT_EQ(exif.Tags(1), comment);
    EXPECT_EQ(exif.ExportOptions, 25);
    EXPECT_TRUE(comment->Options & toDecodeValue);

    // Interop lies two steps down, so both ExifOffset and InterOperabilityOffset are added ahead
    // of the tag. The tag takes the big-endian order of its container.
    TExifData interop(true);
    interop.AddTagByName("InterOpIndex");
    ASSERT_EQ(interop.TagCount(), 3);
    EXPECT_EQ(interop.Tags(0)->Name, "ExifOffset");
    EXPECT_EQ(interop.Tags(1)->Name, "InterOperabilityOffset");
    EXPECT_TRUE(interop.Tags(2)->BigEndian());

    // Directory 0x1234 is named by no tag or row, so no chain can be made and AddTag returns -1;
    // an unknown name gives null.
    TTagDef orphan;
    orphan.TagID = 0x12340001;
    orphan.TagType = ttShort;
    EXPECT_EQ(exif.AddTag(TTag::CreateFromDef(&NewTagOf<TIntegerTag>, orphan, false)), -1);
    EXPECT_EQ(exif.AddTagByName("NoSuchTag"), nullptr);
}

TEST(ExifData, NamesGroupsAndListOrder) {
    TExifData exif(false);
    TTag* comment = exif.AddTagByName("UserComment");
    // A group prefix matches either group name in any case, and a bare name matches too; a wrong
    // group finds nothing.
    for (const char* name : {"UserComment", "Exif.UserComment", "EXIF.usercomment", "usercomment"})
        EXPECT_EQ(exif.TagByName(name), comment) << name;
    EXPECT_EQ(exif.TagByName("GPS.UserComment"), nullptr);

    TExifData widths(false);
    TTag* sub = widths.TagByID(0x87690100);
    TTag* primary = widths.TagByID(0x00010100);
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(widths.TagByName("ImageWidth"), sub);  // list order decides
    EXPECT_EQ(widths.TagByName("IFD0.ImageWidth"), primary);
    EXPECT_EQ(widths.TagByID(0x87690100), sub);
    // FindTagByID only looks up, so it gives null for an identifier that is not present.
    EXPECT_EQ(widths.FindTagByID(0x00011234), nullptr);
    EXPECT_EQ(widths.FindParentTag(sub)->Name, "ExifOffset");
}

TEST(ExifData, ReplaceKeepsThePosition) {
    TExifData exif(false);
    exif.AddTagByName("UserComment");
    exif.AddTagByName("Make")->SetAsString("old");
    const int count = exif.TagCount();
    const int index = exif.IndexOfTagName("Make");
    // A new tag with Make's identifier goes to the old tag's index, and the count does not grow.
    auto replacement = TTag::CreateFromDef(nullptr, *FindExifTagDefByName("Make"), false);
    replacement->SetAsString("new");
    EXPECT_EQ(exif.AddOrReplaceTag(std::move(replacement)), index);
    EXPECT_EQ(exif.TagCount(), count);
    EXPECT_EQ(exif.Tags(index)->GetAsString(), "new");
}

TEST(ExifData, Thumbnails) {
    TExifData exif(false);
    // 65000 bytes are accepted and the thumbnail tags are filled from the image; 65001 raises
    // "Thumbnail too large.", so the limit is inclusive.
    const auto jpeg = imagemeta_test::TinyJpeg(65000);
    platform::ByteReader ok(jpeg);
    exif.LoadThumbnailFromStream(ok, -1, true);
    EXPECT_EQ(exif.ThumbnailByteCount(), 65000u);
    EXPECT_EQ(exif.TagByName("ThumbnailCompression")->GetAsInteger(), 6);
    EXPECT_EQ(exif.TagByName("ThumbnailWidth")->GetAsInteger(), 2);
    EXPECT_EQ(exif.TagByName("ThumbnailSize")->GetAsInteger(), 65000);

    const auto large = imagemeta_test::TinyJpeg(65001);
    platform::ByteReader big(large);
    try {
        exif.LoadThumbnailFromStream(big, -1, true);
        FAIL();
    } catch (const EImgMeta& e) {
        EXPECT_STREQ(e.what(), "Thumbnail too large.");
    }
    // A stream that does not begin as a JPEG is refused, and asking for 100 bytes from a shorter
    // stream raises the read error.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    platform::ByteReader notJpeg(png);
    EXPECT_THROW(exif.LoadThumbnailFromStream(notJpeg, -1, false), EImgMeta);
    const auto small = imagemeta_test::TinyJpeg();
    platform::ByteReader shortRead(small);
    try {
        exif.LoadThumbnailFromStream(shortRead, 100, false);
        FAIL();
    } catch (const EImgMeta& e) {
        EXPECT_STREQ(e.what(), "Could not read thumbnail image.");
    }
    exif.RemoveThumbnailTags();
    for (int i = 0; i < exif.TagCount(); ++i) EXPECT_NE(exif.Tags(i)->Group, tgExifThumbnail);
}

TEST(ExifData, ReadingBracket) {
    TExifData exif(false);
    int begins = 0, ends = 0;
    // Calls nest: only the first BeginReading fires OnBeginReading, and OnEndReading fires only
    // when the depth returns to 0.
    exif.OnBeginReading = [&] { ++begins; };
    exif.OnEndReading = [&] { ++ends; };
    exif.BeginReading();
    exif.BeginReading();
    exif.EndReading();
    EXPECT_EQ(ends, 0);
    exif.EndReading();
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exif.ReadingDepth, 0);
}

}  // namespace
