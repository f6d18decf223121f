// The tags of JPEG pictures in their EXIF UserComment: reading into Info and
// writing the tag text.

#include <gtest/gtest.h>

#include <functional>

#include "image_test_support.h"
#include "imagemeta/container/img_info.h"
#include "imagemeta/container/jpeg_tags.h"
#include "imagemeta/utils/errors.h"
#include "testing/temp_dir.h"

using namespace imagemeta;
using namespace imagemeta_test;
using namespace testing_support;

namespace {

// Directory of the fixtures, from MORVEL_TEST_DATA.
const std::string kData = MORVEL_TEST_DATA;

// Reads a file into a fresh formats::Info and returns its Keywords; errors from ReadJpgInfo pass
// through to the caller.
std::string Keywords(const std::string& file) {
    formats::Info info;
    ReadJpgInfo(info, file);
    return info.Keywords;
}

TEST(JpegTags, ReadingFillsOnlyTypeAndKeywords) {
    TempDir dir;
    formats::Info info;
    // Title and FileType get values first, so the checks show what the read sets and what it
    // resets.
    info.Title = "old";
    info.FileType = 0;
    ReadJpgInfo(info, CopyFixture(kData, "jpeg-exif-le-gps-thumbnail.jpg", dir));
    EXPECT_EQ(info.FileType, 3);
    // The earlier Title is not kept: it comes back empty.
    EXPECT_EQ(info.Title, "");
    // The text of the fixture's UserComment.
    EXPECT_EQ(info.Keywords, "Camera comment");
    // A picture without EXIF reads as no keywords.
    EXPECT_EQ(Keywords(CopyFixture(kData, "jpeg-jfif-only.jpg", dir)), "");
}

TEST(JpegTags, WriteAndReadBack) {
    const struct {
        const char* fixture;
        const char* tags;
        const char* read;
    } cases[] = {
        {"jpeg-jfif-only.jpg", "alpha;beta", "alpha;beta"},
        {"jpeg-exif-le-gps-thumbnail.jpg", "alpha;beta", "alpha;beta"},
        {"jpeg-exif-be-iptc-xmp-comment.jpg",
         "Stra\xC3\x9F"
         "e;caf\xC3\xA9",
         "Stra\xC3\x9F"
         "e;caf\xC3\xA9"},
        {"jpeg-exif-le-gps-thumbnail.jpg", "", ""},
        {"jpeg-exif-le-gps-thumbnail.jpg", " padded ;\t", "padded ;"},
    };
    // In the last row " padded ;\t" reads back as "padded ;": the comment stores the text as
    // given, and the read drops the leading blank and the trailing tab but not the blank inside.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string f = CopyFixture(kData, c.fixture, dir);
        // Each row has its own temporary directory, so every write starts from the fixture.
        EXPECT_TRUE(WriteJpgKeywords(f, c.tags).ok());
        EXPECT_EQ(Keywords(f), c.read) << c.fixture;
        TImgInfo info;
        info.LoadFromFile(f);
        const TTag* comment = info.ExifData->TagByName("UserComment");
        // The stored comment is two blanks and then the tags exactly as written, even when they
        // are empty.
        EXPECT_EQ(comment->GetAsString(), std::string("  ") + c.tags);
        // Only the non-ASCII rows contain the byte 0xC3 of their UTF-8 text.
        const bool ascii = std::string(c.tags).find('\xC3') == std::string::npos;
        // The first bytes of the raw value name its character code: ASCII for plain text, UNICODE
        // for the rows with non-ASCII characters.
        EXPECT_EQ(std::string(comment->RawData.begin(), comment->RawData.begin() + 5), ascii ? "ASCII" : "UNICO");
    }
}

TEST(JpegTags, APictureWithoutExifGetsAMinimalLittleEndianBlock) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "jpeg-jfif-only.jpg", dir);
    ASSERT_TRUE(WriteJpgKeywords(f, "alpha;beta").ok());
    TImgInfo info;
    info.LoadFromFile(f);
    ASSERT_TRUE(info.HasExif());
    EXPECT_FALSE(info.ExifData->BigEndian);
    // The new block holds only the pointer to the Exif directory and UserComment.
    ASSERT_EQ(info.ExifData->TagCount(), 2);
    EXPECT_EQ(info.ExifData->Tags(0)->Name, "ExifOffset");
    EXPECT_EQ(info.ExifData->Tags(1)->Name, "UserComment");
    // The JFIF header stays in front of the new EXIF block.
    ASSERT_GE(info.HeaderSegment.size(), 5u);
    EXPECT_EQ(std::string(info.HeaderSegment.begin(), info.HeaderSegment.begin() + 5), std::string("JFIF\0", 5));
    const Bytes bytes = ReadBytes(f);
    ASSERT_GT(bytes.size(), 6 + info.HeaderSegment.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
    // The start of image, the APP0 marker and its length field take 2 bytes each, then the
    // payload: with a 14-byte payload the EXIF marker is at 20.
    const size_t exifAt = 4 + info.HeaderSegment.size() + 2;
    EXPECT_EQ(Bytes(bytes.begin() + long(exifAt), bytes.begin() + long(exifAt) + 2), (Bytes{0xFF, 0xE1}));
}

TEST(JpegTags, AJisCommentReadsAsNoTagsAndIsReplaced) {
    TempDir dir;
    TImgInfo base;
    // A big-endian block whose UserComment is raw bytes with the JIS character code.
    base.CreateExifData(true)
        ->AddTagByName("UserComment")
        ->SetRawData(ToBytes(std::string("JIS\0\0\0\0\0\x1B$B\x30\x21", 13)));
    const std::string f = dir.file("jis.jpg");
    WriteBytes(f, ReadBytes(kData + "/jpeg-jfif-only.jpg"));
    // The metadata is saved into the copy, which is both the image source and the target.
    base.SaveToFile(f, f);
    // A JIS comment gives no keywords.
    EXPECT_EQ(Keywords(f), "");
    EXPECT_TRUE(WriteJpgKeywords(f, "tag").ok());
    // The write replaces it with the new tags.
    EXPECT_EQ(Keywords(f), "tag");
}

TEST(JpegTags, FailuresOfTheSaveAreReported) {
    TempDir dir;
    const std::string readOnly = CopyFixture(kData, "jpeg-exif-le-gps-thumbnail.jpg", dir);
    const Bytes before = ReadBytes(readOnly);
    // A read-only file: the write fails and no byte changes.
    platform::SetReadOnly(readOnly, true);
    EXPECT_FALSE(WriteJpgKeywords(readOnly, "x").ok());
    EXPECT_EQ(ReadBytes(readOnly), before);
    platform::SetReadOnly(readOnly, false);

    const std::string tiff = CopyFixture(kData, "tiff-le-exif-gps-interop.tif", dir, "tiff.jpg");
    const Bytes tiffBytes = ReadBytes(tiff);
    // A TIFF under a .jpg name is read, since the content decides the format, but the write
    // refuses it.
    EXPECT_EQ(Keywords(tiff), "alpha;beta");
    EXPECT_FALSE(WriteJpgKeywords(tiff, "x").ok());
    EXPECT_EQ(ReadBytes(tiff), tiffBytes);

    // A picture cut off inside a segment, before its image data, is neither
    // read nor written.
    const std::string cut = dir.file("cut.jpg");
    const Bytes whole = ReadBytes(kData + "/jpeg-exif-le-gps-thumbnail.jpg");
    // The first 300 bytes only, which end inside a segment before any image data.
    WriteBytes(cut, Bytes(whole.begin(), whole.begin() + 300));
    EXPECT_THROW(Keywords(cut), EImgMeta);
    EXPECT_FALSE(WriteJpgKeywords(cut, "x").ok());
    EXPECT_EQ(ReadBytes(cut), Bytes(whole.begin(), whole.begin() + 300));

    // A segment too large for its field: the save fails, the file stays.
    const std::string big = CopyFixture(kData, "jpeg-exif-le-gps-thumbnail.jpg", dir, "big.jpg");
    const Bytes bigBefore = ReadBytes(big);
    // 70000 bytes of tags cannot fit a JPEG segment, whose 16-bit length allows at most 65535
    // bytes.
    EXPECT_FALSE(WriteJpgKeywords(big, std::string(70000, 'k')).ok());
    EXPECT_EQ(ReadBytes(big), bigBefore);
}

TEST(JpegTags, FilesThatEndBeforeTheirImageDataAreNeitherReadNorWritten) {
    const Bytes jfif = ReadBytes(kData + "/jpeg-jfif-300dpi.jpg");
    const size_t scan = 275;  // where its start of scan stands
    ASSERT_EQ(jfif[scan], 0xFF);
    ASSERT_EQ(jfif[scan + 1], 0xDA);
    // The start of image and the 18-byte JFIF segment.
    const Bytes app0(jfif.begin(), jfif.begin() + 20);
    Bytes garbage = app0;
    for (size_t i = 0; garbage.size() < 622; ++i) garbage.push_back(uint8_t(i % 251));  // no FF in it
    Bytes exifOnly = app0;
    const Bytes exif = ReadBytes(kData + "/jpeg-exif-le-gps-thumbnail.jpg");
    // 180 bytes of the EXIF fixture after its own first 20, ending inside its EXIF block.
    exifOnly.insert(exifOnly.end(), exif.begin() + 20, exif.begin() + 200);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a JFIF header and 600 bytes of no JPEG", garbage},
        {"a JFIF header alone", app0},
        {"the tables and frame header, no scan", Bytes(jfif.begin(), jfif.begin() + long(scan))},
        {"the end of image before any scan", Jpeg({Bytes(app0.begin() + 2, app0.end()), Bytes{0xFF, 0xD9}})},
        {"cut off inside the EXIF block", exifOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string f = dir.file("cut.jpg");
        WriteBytes(f, c.bytes);
        // Each case fails to read with the no-image-data error, and the write reports Damaged
        // without touching the file.
        EXPECT_EQ(ErrorOf([&] { Keywords(f); }), rsjpegnoimagedata);
        const platform::FileOutcome written = WriteJpgKeywords(f, "x");
        EXPECT_EQ(written.cause, platform::FileFailure::Damaged);
        EXPECT_EQ(ReadBytes(f), c.bytes);
    }

    // Cut off inside its scan, a picture is shown by other programs as far as
    // it goes: it is read and written, the scan as it was.
    TempDir dir;
    const std::string f = dir.file("cut-in-scan.jpg");
    // The last 40 bytes are cut, which lies inside the scan that starts at 275.
    const Bytes cut(jfif.begin(), jfif.end() - 40);
    WriteBytes(f, cut);
    EXPECT_EQ(Keywords(f), "");
    EXPECT_TRUE(WriteJpgKeywords(f, "alpha;beta").ok());
    EXPECT_EQ(Keywords(f), "alpha;beta");
    const Bytes after = ReadBytes(f);
    // The scan bytes, as far as they go, end the new file unchanged.
    EXPECT_TRUE(std::equal(cut.begin() + long(scan), cut.end(), after.end() - long(cut.size() - scan)));
}

// A copy of a fixture, changed by `patch` before it is written.
std::string Patched(const TempDir& dir, const std::string& fixture, const std::function<void(ExifBlockPatch&)>& patch) {
    // Reads the fixture, lets patch change its EXIF block in memory, and writes the result under a
    // new name in dir.
    Bytes bytes = ReadBytes(kData + "/" + fixture);
    ExifBlockPatch exif(bytes);
    patch(exif);
    const std::string f = dir.file("patched-" + fixture);
    WriteBytes(f, bytes);
    return f;
}

TEST(JpegTags, PointersOfAnotherTypeAreReadAndWrittenAsLongOrRefused) {
    const struct {
        const char* fixture;
        uint16_t pointer;
        uint16_t type;
        uint32_t count;
        const char* otherTag;  // a tag of the directory it points to
        // False when the retyped entry can hold no offset: a 154-byte text, two LONGs or four
        // UNDEFINED bytes.
        bool usable;
    } cases[] = {
        {"jpeg-exif-be-iptc-xmp-comment.jpg", 0x8769, ttShort, 1, "ExposureTime", true},
        {"jpeg-exif-le-gps-thumbnail.jpg", 0x8769, ttShort, 1, "InterOpIndex", true},
        {"jpeg-exif-le-gps-thumbnail.jpg", 0x8825, ttSLong, 1, "GPSLatitude", true},
        {"jpeg-exif-le-gps-thumbnail.jpg", 0xA005, ttShort, 1, "InterOpIndex", true},
        {"jpeg-exif-le-gps-thumbnail.jpg", 0x8769, ttAscii, 154, "", false},
        {"jpeg-exif-be-iptc-xmp-comment.jpg", 0x8769, ttLong, 2, "", false},
        {"jpeg-exif-le-gps-thumbnail.jpg", 0x8825, ttUndefined, 4, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.pointer) + " " + std::to_string(c.type));
        TempDir dir;
        const std::string f = Patched(dir, c.fixture, [&](ExifBlockPatch& exif) {
            // The Interop pointer 0xA005 lives in the Exif directory; the other pointers are in
            // IFD0.
            const uint32_t in = c.pointer == 0xA005 ? exif.SubDirectory(0x8769) : exif.Ifd0();
            exif.Retype(exif.Entry(in, c.pointer), c.type, c.count);
        });
        const Bytes before = ReadBytes(f);
        // Even the unusable pointers do not stop a read.
        EXPECT_NO_THROW(Keywords(f));
        const platform::FileOutcome written = WriteJpgKeywords(f, "alpha;beta");
        if (!c.usable) {
            EXPECT_EQ(written.cause, platform::FileFailure::Damaged);
            // A refused write reports Damaged, its detail says the pointer holds no offset, and
            // the file stays as it was.
            EXPECT_NE(written.detail.find("holds no offset"), std::string::npos) << written.detail;
            EXPECT_EQ(ReadBytes(f), before);
            continue;
        }
        ASSERT_TRUE(written.ok());
        EXPECT_EQ(Keywords(f), "alpha;beta");
        TImgInfo back;
        back.LoadFromFile(f);
        // The streamed message is evaluated only on failure, when Warnings is not empty.
        EXPECT_TRUE(back.Warnings.empty()) << back.Warnings[0];
        // The directory the pointer leads to was still followed: one of its tags is there.
        EXPECT_NE(back.ExifData->TagByName(c.otherTag), nullptr);
        // Whatever type a pointer had, the save stores it as LONG.
        for (const char* pointer : {"ExifOffset", "GPSInfo", "InterOperabilityOffset"}) {
            if (const TTag* tag = back.ExifData->TagByName(pointer)) {
                EXPECT_EQ(tag->TagType, ttLong) << pointer;
            }
        }
    }
}

TEST(JpegTags, AThumbnailThatIsNoJpegIsKeptByteForByte) {
    TempDir dir;
    uint32_t at = 0, size = 0;
    const std::string f = Patched(dir, "jpeg-exif-le-gps-thumbnail.jpg", [&](ExifBlockPatch& exif) {
        const uint32_t ifd1 = exif.Ifd1();
        // The value field of a 12-byte IFD entry starts 8 bytes in: the thumbnail's offset comes
        // from 0x0201 and its length from 0x0202.
        at = exif.U32(exif.Entry(ifd1, 0x0201) + 8);
        size = exif.U32(exif.Entry(ifd1, 0x0202) + 8);
        exif.At(at) = 0;  // FF D8 no more
        exif.At(at + 1) = 0;
    });
    // Finds the thumbnail through the IFD1 entries of the given file, so it is still found if the
    // save moved it.
    const auto thumbnailOf = [&](const std::string& file) {
        Bytes bytes = ReadBytes(file);
        ExifBlockPatch exif(bytes);
        const uint32_t ifd1 = exif.Ifd1();
        const uint32_t from = exif.U32(exif.Entry(ifd1, 0x0201) + 8);
        Bytes data;
        for (uint32_t i = 0; i < exif.U32(exif.Entry(ifd1, 0x0202) + 8); ++i) data.push_back(exif.At(from + i));
        return data;
    };
    const Bytes thumbnail = thumbnailOf(f);
    ASSERT_EQ(thumbnail.size(), size);
    EXPECT_EQ(Keywords(f), "Camera comment");
    ASSERT_TRUE(WriteJpgKeywords(f, "alpha;beta").ok());
    EXPECT_EQ(Keywords(f), "alpha;beta");
    // The thumbnail bytes are the same after the write, although they are no JPEG.
    EXPECT_EQ(thumbnailOf(f), thumbnail);
}

TEST(JpegTags, LoadErrorsPassThrough) {
    TempDir dir;
    WriteText(dir.file("text.jpg"), "not a picture");
    const std::string pdf = dir.file("document.jpg");
    // A PDF header under a .jpg name.
    WriteText(pdf, "%PDF-1.4\n%%EOF\n");
    for (const std::string& f : {dir.file("text.jpg"), pdf}) {
        formats::Info info;
        try {
            ReadJpgInfo(info, f);
            FAIL();
        } catch (const EImgMeta& e) {
            // Neither file is recognised as a picture.
            EXPECT_STREQ(e.what(), "Unknown image format.");
        }
        // FileType is already 3 when the load throws.
        EXPECT_EQ(info.FileType, 3);
        // The writer's load fails the same way: the write fails with its error.
        const platform::FileOutcome written = WriteJpgKeywords(f, "x");
        EXPECT_EQ(written.cause, platform::FileFailure::Damaged) << f;
        EXPECT_EQ(written.detail, "Unknown image format.") << f;
    }
    // A file that does not exist is reported as Vanished, not Damaged.
    EXPECT_EQ(WriteJpgKeywords(dir.file("missing.jpg"), "x").cause, platform::FileFailure::Vanished);
    // A damaged IPTC block makes the picture unreadable with a clear error.
    const Bytes damaged =
        Jpeg({Segment(0xED, App13Payload({ResourceBlock(1028, "", Bytes{0x1D, 2, 5, 0, 1, 'x'})})), ScanAndEnd()});
    // The APP13 segment holds a resource 1028 whose IPTC data is damaged.
    WriteBytes(dir.file("damaged.jpg"), damaged);
    // The reader's own error type reaches the caller.
    EXPECT_THROW(Keywords(dir.file("damaged.jpg")), EImgMetaReader);
}

}  // namespace
