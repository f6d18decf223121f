// The image container: format detection, loading files, errors and warnings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "imagemeta/container/img_info.h"
#include "imagemeta/utils/errors.h"
#include "platform/file_ops.h"
#include "testing/temp_dir.h"

using namespace imagemeta;
using namespace testing_support;

namespace {

const std::string kData = MORVEL_TEST_DATA;

// Loads the file and returns the message of an EImgMeta, or "(no error)" when loading succeeds.
std::string LoadError(const std::string& file) {
    TImgInfo info;
    try {
        info.LoadFromFile(file);
    } catch (const EImgMeta& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ImgInfo, DetectsFormats) {
    const struct {
        std::vector<uint8_t> head;
        TImgFormat format;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, ifJpeg},
        {{'I', 'I', 0x2A, 0x00}, ifTiff},
        {{'M', 'M', 0x00, 0x2A}, ifTiff},
        {{'I', 'I', 0x00, 0x2A}, ifUnknown},
        {{'%', 'P', 'D', 'F'}, ifUnknown},
        {{0xFF}, ifUnknown},
        {{}, ifUnknown},
    };
    // "II" must be followed by 2A 00, and "MM" by 00 2A. Swapped bytes, too few bytes or no bytes
    // at all give ifUnknown.
    for (const auto& c : cases) EXPECT_EQ(TImgInfo::DetectImageFormat(c.head), c.format);
}

TEST(ImgInfo, LoadErrors) {
    TempDir dir;
    EXPECT_EQ(LoadError(dir.file("missing.jpg")), "File \"" + dir.file("missing.jpg") + "\" not found.");
    // Neither a folder nor a named pipe of that name is a file (the pipe is not waited on).
    platform::ForceDirectories(dir.file("folder.jpg"));
    EXPECT_EQ(LoadError(dir.file("folder.jpg")), "File \"" + dir.file("folder.jpg") + "\" not found.");
    // The named pipe must be reported as not found without the load blocking on it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
    EXPECT_EQ(LoadError(dir.file("pipe.jpg")), "File \"" + dir.file("pipe.jpg") + "\" not found.");
    // The explicit length of 18 keeps the zero byte. The file starts II 00 2A, which is the
    // swapped order, so it is reported as an unknown format rather than as TIFF.
    WriteText(dir.file("text.jpg"), std::string("II\0* not a picture", 18));
    EXPECT_EQ(LoadError(dir.file("text.jpg")), "Unknown image format.");
    WriteText(dir.file("empty.jpg"), "");
    // An empty file exists, so it fails format detection instead of being reported as not found.
    EXPECT_EQ(LoadError(dir.file("empty.jpg")), "Unknown image format.");
}

TEST(ImgInfo, LoadsTheExifOfATiffFile) {
    TImgInfo info;
    info.LoadFromFile(kData + "/tiff-le-exif-gps-interop.tif");
    EXPECT_EQ(info.ImgFormat, ifTiff);
    EXPECT_EQ(info.FileName, kData + "/tiff-le-exif-gps-interop.tif");
    EXPECT_EQ(info.FileSize, 1218);
    EXPECT_GT(info.FileDate, 40000);
    ASSERT_TRUE(info.HasExif());
    EXPECT_EQ(info.ExifData->TagByName("UserComment")->GetAsString(), "  alpha;beta");
    EXPECT_FALSE(info.ExifData->BigEndian);
}

TEST(ImgInfo, WarningsAreCapped) {
    TImgInfo info;
    for (int i = 0; i < 1000; ++i) info.AddWarning("w");
    // After kMaxWarnings entries, one final notice is added and every later warning is dropped, so
    // 1000 calls leave kMaxWarnings + 1 entries.
    EXPECT_EQ(info.Warnings.size(), TImgInfo::kMaxWarnings + 1);
    EXPECT_EQ(info.Warnings.back(), "Further warnings were not recorded.");
}

}  // namespace
