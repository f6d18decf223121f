// metatool writes the tags of JPEG pictures made with ImageMagick and
// exiftool; independent programs must see the tags, the same pixels and
// every other piece of metadata unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "image_test_support.h"
#include "testing/temp_dir.h"

using namespace testing_support;
using imagemeta_test::ExifBlockPatch;

namespace {

// Directory of the fixtures, from MORVEL_TEST_DATA.
const std::string kData = MORVEL_TEST_DATA;
// Path of the metatool program the tests run, from MORVEL_METATOOL.
const std::string kTool = MORVEL_METATOOL;

// Where the start-of-scan marker stands, found by a walk of its own.
size_t ScanStart(const std::vector<uint8_t>& j) {
    // Starts after the start-of-image marker; each step needs the marker and its two length bytes
    // inside the data.
    size_t p = 2;
    while (p + 4 <= j.size()) {
        while (p < j.size() && j[p] == 0xFF && p + 1 < j.size() && j[p + 1] == 0xFF) ++p;
        // Anything but a marker here, such as a stray byte, ends the search with npos.
        if (j[p] != 0xFF) return std::string::npos;
        if (j[p + 1] == 0xDA) return p;
        // The length counts its own two bytes but not the marker: at p = 2 with FF E0 00 10 the
        // next marker is at 2 + 2 + 16 = 20.
        p += 2 + (size_t(j[p + 2]) << 8 | j[p + 3]);
    }
    return std::string::npos;
}

std::multiset<std::string> MetadataLines(const std::string& file) {
    // -a keeps repeated tags, -G1 names each tag's group and -s gives short names; the System
    // group and the file size are left out because any write changes them.
    const auto r = RunCommand("exiftool -a -G1 -s -x System:all -x File:FileSize " + ShellQuote(file));
    // A multiset, so a tag listed twice must still be there twice.
    std::multiset<std::string> lines;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line))
        if (line.find("ExifToolVersion") == std::string::npos) lines.insert(line);
    return lines;
}

// A line may differ only for the UserComment the write sets, and, in a picture that had no EXIF
// block, for the byte order the new block brings.
bool IsAllowedChange(const std::string& line, bool hadExif) {
    // rfind from position 0 is a prefix test; the blanks match the padding exiftool -s puts after
    // the group name.
    if (line.rfind("[ExifIFD]       UserComment", 0) == 0) return true;
    if (!hadExif && line.rfind("[File]          ExifByteOrder", 0) == 0) return true;
    return false;
}

struct Pixels {
    // clean is true when identify accepts the file with warnings treated as errors; signature is
    // ImageMagick's %# hash of the pixels.
    bool clean;
    std::string signature;
};

Pixels PixelsOf(const std::string& file) {
    const auto strict = RunCommand("identify -regard-warnings -format %# " + ShellQuote(file) + " 2>/dev/null");
    if (strict.exitCode == 0) return {true, strict.output};
    // A picture with warnings still gets a signature from a plain identify, so its pixels can be
    // compared too.
    return {false, RunCommand("identify -format %# " + ShellQuote(file) + " 2>/dev/null").output};
}

// The thumbnail as exiftool extracts it, whatever its kind.
std::string ThumbnailOf(const std::string& file) {
    // -b gives the raw bytes and -m lets minor errors pass; both tags are asked for, so a JPEG or
    // a TIFF thumbnail is compared the same way.
    return RunCommand("exiftool -b -m -ThumbnailImage -ThumbnailTIFF " + ShellQuote(file)).output;
}

// Changes to a fixture's EXIF block that make the shapes other programs write.
using Patch = void (*)(ExifBlockPatch&);

// The pointer to the Exif directory as a SHORT, as some writers store it.
void ExifOffsetAsShort(ExifBlockPatch& exif) { exif.Retype(exif.Entry(exif.Ifd0(), 0x8769), 3, 1); }

// The GPS pointer as an SLONG and the Interop pointer as a SHORT.
void GpsAndInteropOffsetsOfOtherTypes(ExifBlockPatch& exif) {
    // In the Exif directory the Interop pointer becomes type 3 (SHORT), count 1; in IFD0 the GPS
    // pointer becomes type 9 (SLONG).
    exif.Retype(exif.Entry(exif.SubDirectory(0x8769), 0xA005), 3, 1);
    exif.Retype(exif.Entry(exif.Ifd0(), 0x8825), 9, 1);
}

// Thumbnail bytes that are no JPEG: its start of image is gone.
void ThumbnailNoJpeg(ExifBlockPatch& exif) {
    // An IFD entry is 12 bytes and its value field starts 8 bytes in, so this reads the thumbnail
    // offset from the 0x0201 entry of IFD1.
    const uint32_t at = exif.U32(exif.Entry(exif.Ifd1(), 0x0201) + 8);
    exif.At(at) = 0;
    // Zeroing the first two thumbnail bytes takes away its start-of-image marker.
    exif.At(at + 1) = 0;
}

// The pointer to the Exif directory as a text of 154 bytes (a camera's mistake).
void ExifOffsetAsText(ExifBlockPatch& exif) { exif.Retype(exif.Entry(exif.Ifd0(), 0x8769), 2, 154); }

// A copy of the fixture in `dir`, patched when asked.
std::string Copy(const char* fixture, Patch patch, const TempDir& dir) {
    const std::string f = CopyFixture(kData, fixture, dir);
    // Without a patch the fixture is used as copied.
    if (patch) {
        auto bytes = ReadBytes(f);
        ExifBlockPatch exif(bytes);
        patch(exif);
        WriteBytes(f, bytes);
    }
    return f;
}

struct Case {
    const char* fixture;
    const char* keywords;
    Patch patch = nullptr;
    // Part of the test name, telling apart the patched runs of one fixture.
    const char* shape = "";
};

class JpegInterop : public ::testing::TestWithParam<Case> {};

TEST_P(JpegInterop, TagsWrittenByMetatoolAndNothingElseChanged) {
    ASSERT_TRUE(HaveTool("exiftool") && HaveTool("identify")) << "exiftool or ImageMagick is missing: run scripts/deps";
    const Case c = GetParam();
    TempDir dir;
    // Each run works on its own copy, and everything before the write is measured on it untouched.
    const std::string f = Copy(c.fixture, c.patch, dir);
    const auto before = ReadBytes(f);
    const std::string thumbnailBefore = ThumbnailOf(f);
    const auto metaBefore = MetadataLines(f);
    // Any output from -EXIF:all means the picture had an EXIF block; IsAllowedChange needs to
    // know.
    const bool hadExif = RunCommand("exiftool -s3 -EXIF:all " + ShellQuote(f)).output.size() > 0;
    const Pixels pixelsBefore = PixelsOf(f);

    const std::string assign = std::string("Keywords=") + c.keywords;
    // stderr is merged so that a failing write shows its message.
    const auto written = RunCommand(kTool + " write " + ShellQuote(f) + " " + ShellQuote(assign) + " 2>&1");
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // exiftool shows the comment without the blanks at its end.
    std::string comment = std::string("  ") + c.keywords;
    while (!comment.empty() && comment.back() == ' ') comment.pop_back();
    // The expected text is the keywords after two blanks, trailing blanks cut; for the empty
    // keywords of the APP13 fixture nothing is left, and exiftool prints only a newline.
    EXPECT_EQ(RunCommand("exiftool -s3 -EXIF:UserComment " + ShellQuote(f)).output, comment + "\n");
    const auto read = RunCommand(kTool + " read " + ShellQuote(f));
    // metatool read must list the same Keywords line.
    EXPECT_NE(read.output.find(std::string("\nKeywords=") + c.keywords + "\n"), std::string::npos) << read.output;

    const Pixels pixelsAfter = PixelsOf(f);
    EXPECT_EQ(pixelsAfter.signature, pixelsBefore.signature);
    // A picture identify accepted strictly before must still be accepted strictly after.
    if (pixelsBefore.clean) {
        EXPECT_TRUE(pixelsAfter.clean) << "identify -regard-warnings fails after the write";
    }

    const auto after = ReadBytes(f);
    // The start of scan is found in the original bytes by ScanStart's own walk, not by the library
    // under test.
    const size_t scan = ScanStart(before);
    ASSERT_NE(scan, std::string::npos);
    const size_t tail = before.size() - scan;
    ASSERT_GE(after.size(), tail);
    // Everything from the start of scan on must end the new file unchanged.
    EXPECT_TRUE(std::equal(before.begin() + long(scan), before.end(), after.end() - long(tail)))
        << "the bytes from the start of scan on changed";
    // The new file's own walk reaches its start of scan exactly where that kept tail begins.
    EXPECT_EQ(ScanStart(after), after.size() - tail);

    EXPECT_EQ(ThumbnailOf(f), thumbnailBefore);
    const auto metaAfter = MetadataLines(f);
    // Lost lines and new lines are both checked, so a tag whose value changed shows up in each
    // direction.
    for (const auto& line : metaBefore) {
        if (!metaAfter.count(line)) {
            EXPECT_TRUE(IsAllowedChange(line, hadExif)) << "lost: " << line;
        }
    }
    for (const auto& line : metaAfter) {
        if (!metaBefore.count(line)) {
            EXPECT_TRUE(IsAllowedChange(line, hadExif)) << "new: " << line;
        }
    }

    // Writing the same keywords again must give the same bytes.
    ASSERT_EQ(RunCommand(kTool + " write " + ShellQuote(f) + " " + ShellQuote(assign)).exitCode, 0);
    EXPECT_EQ(ReadBytes(f), after) << "a second write of the same tags changed the file";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JpegInterop,
    ::testing::Values(
        Case{"jpeg-jfif-only.jpg", "alpha;beta"}, Case{"jpeg-jfif-300dpi.jpg", "alpha;beta"},
        Case{"jpeg-exif-le-gps-thumbnail.jpg", "alpha;beta"},
        Case{"jpeg-exif-le-gps-thumbnail.jpg",
             "Stra\xC3\x9F"
             "e;caf\xC3\xA9"},
        Case{"jpeg-exif-be-iptc-xmp-comment.jpg",
             "Stra\xC3\x9F"
             "e;caf\xC3\xA9"},
        Case{"jpeg-exif-be-makernote.jpg", "a longer list;of tags;than the camera's comment had room for"},
        Case{"jpeg-progressive-icc-comment.jpg", "alpha;beta"}, Case{"jpeg-iptc-latin1-unusual.jpg", "alpha;beta"},
        Case{"jpeg-jfif2-exif-iptc-xmp.jpg", "alpha;beta"}, Case{"jpeg-extended-xmp-fill-trailer.jpg", "alpha;beta"},
        Case{"jpeg-app13-not-photoshop.jpg", ""}, Case{"jpeg-exif-be-strip-thumbnail.jpg", "alpha;beta"},
        Case{"jpeg-exif-be-iptc-xmp-comment.jpg", "alpha;beta", &ExifOffsetAsShort, "-exif-offset-short"},
        Case{"jpeg-exif-le-gps-thumbnail.jpg", "alpha;beta", &GpsAndInteropOffsetsOfOtherTypes,
             "-gps-interop-offsets-retyped"},
        Case{"jpeg-exif-le-gps-thumbnail.jpg", "alpha;beta", &ThumbnailNoJpeg, "-thumbnail-no-jpeg"}),
    [](const auto& param) {
        std::string name = param.param.fixture;
        // Cuts the 5-byte "jpeg-" prefix and the 4-byte ".jpg" ending: "jpeg-jfif-only.jpg", 18
        // characters, gives substr(5, 9), which is "jfif-only".
        name = name.substr(5, name.size() - 9) + param.param.shape;
        std::replace(name.begin(), name.end(), '-', '_');
        // Dashes become underscores, and the index is added because one fixture and shape can
        // appear in more than one row.
        return name + "_" + std::to_string(param.index);
    });

TEST(JpegInterop, FilesThatCannotBeWrittenWholeAreRefusedAndLeftAsTheyWere) {
    ASSERT_TRUE(HaveTool("exiftool") && HaveTool("identify")) << "exiftool or ImageMagick is missing: run scripts/deps";
    TempDir dir;
    // Its Exif pointer becomes a 154-byte text, so there is no offset to follow.
    const std::string textPointer = Copy("jpeg-exif-le-gps-thumbnail.jpg", &ExifOffsetAsText, dir);
    // exiftool does not follow that pointer either.
    EXPECT_NE(RunCommand("exiftool -s3 -Warning " + ShellQuote(textPointer)).output.find("Wrong format"),
              std::string::npos);
    // 622 bytes that only begin like a JPEG: a JFIF header, then no segment.
    const std::string begins = dir.file("begins-like-a-jpeg.jpg");
    // The first 20 bytes are the start of image and the 18-byte JFIF segment.
    auto bytes = ReadBytes(kData + "/jpeg-jfif-only.jpg");
    bytes.resize(20);
    // Filled to 622 bytes with i % 251, which never reaches 0xFF, so no marker follows the header.
    for (size_t i = 0; bytes.size() < 622; ++i) bytes.push_back(uint8_t(i % 251));
    WriteBytes(begins, bytes);
    // ImageMagick rejects this file as well.
    EXPECT_NE(RunCommand("identify " + ShellQuote(begins) + " >/dev/null 2>&1").exitCode, 0);
    const struct {
        std::string file;
        // Whether metatool read accepts the file.
        bool readable;
    } cases[] = {{textPointer, true}, {begins, false}};
    for (const auto& c : cases) {
        const auto before = ReadBytes(c.file);
        // A read exits with 0 when it works and 1 when it fails.
        EXPECT_EQ(RunCommand(kTool + " read " + ShellQuote(c.file) + " >/dev/null 2>&1").exitCode, c.readable ? 0 : 1)
            << c.file;
        // metatool reads before it writes: what it cannot read it does not write.
        const auto r = RunCommand(kTool + " write " + ShellQuote(c.file) + " Keywords=alpha 2>&1");
        // Both writes fail with exit code 1; the file that reads well gets a message naming the
        // damage.
        EXPECT_EQ(r.exitCode, 1) << c.file;
        if (c.readable) {
            EXPECT_NE(r.output.find("damaged"), std::string::npos) << r.output;
        }
        // A refused write leaves the file as it was.
        EXPECT_EQ(ReadBytes(c.file), before) << c.file;
    }
}

TEST(JpegJfifInterop, AFirstExifBlockKeepsTheJfifDensity) {
    ASSERT_TRUE(HaveTool("exiftool") && HaveTool("identify") && HaveTool("convert"))
        << "exiftool or ImageMagick is missing: run scripts/deps";
    TempDir dir;
    // A picture whose JFIF header gives 300 dots per inch and which has no EXIF block, so the
    // first write creates one.
    const std::string f = CopyFixture(kData, "jpeg-jfif-300dpi.jpg", dir);
    const auto density = [&] { return RunCommand("identify -format \"%x %y %U\" " + ShellQuote(f)).output; };
    const auto jfif = [&] { return RunCommand("exiftool -s -JFIF:all " + ShellQuote(f)).output; };
    // The pixels are decoded to raw RGB, dumped and hashed, so any change in the decoded image
    // shows.
    const auto pixels = [&] { return RunCommand("convert " + ShellQuote(f) + " rgb:- | od -An -tx1 | md5sum").output; };
    ASSERT_EQ(RunCommand("exiftool -s3 -EXIF:all " + ShellQuote(f)).output, "") << "the fixture has no EXIF block";
    const std::string densityBefore = density(), jfifBefore = jfif(), pixelsBefore = pixels();
    ASSERT_EQ(densityBefore, "300 300 PixelsPerInch");
    ASSERT_NE(jfifBefore.find("XResolution                     : 300"), std::string::npos) << jfifBefore;

    // The first write adds the EXIF block and the second replaces it; density, JFIF tags and
    // pixels are checked after each.
    for (const char* tags : {"Keywords=first;write", "Keywords=second;write"}) {
        ASSERT_EQ(RunCommand(kTool + " write " + ShellQuote(f) + " " + ShellQuote(tags)).exitCode, 0) << tags;
        EXPECT_EQ(density(), densityBefore) << tags;
        EXPECT_EQ(jfif(), jfifBefore) << tags;
        EXPECT_EQ(pixels(), pixelsBefore) << tags;
    }
    // The comment holds the second write's keywords after two blanks.
    EXPECT_EQ(RunCommand("exiftool -s3 -EXIF:UserComment " + ShellQuote(f)).output, "  second;write\n");
    // The written file passes identify with warnings treated as errors.
    EXPECT_EQ(RunCommand("identify -regard-warnings " + ShellQuote(f) + " >/dev/null 2>&1").exitCode, 0);
}

}  // namespace
