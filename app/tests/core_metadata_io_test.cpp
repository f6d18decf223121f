#include "app/core/metadata_io.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"

using namespace app;

TEST(MetadataIo, ExtensionIsUpperCasedWithoutTheDot) {
    EXPECT_EQ(UpperExtension("/a/b/Song.mp3"), "MP3");
    EXPECT_EQ(UpperExtension("/a.b/noext"), "");
    EXPECT_EQ(UpperExtension("x.Jpeg"), "JPEG");
}

TEST(MetadataIo, UnknownExtensionLeavesTheRecordAsItWas) {
    formats::Info info;
    info.FileType = 2;
    info.Title = "kept";
    ReadMetaData("/nowhere/file.mp4", info, platform::IniFile());
    EXPECT_EQ(info.Title, "kept");
    EXPECT_EQ(info.FileType, 2);
    EXPECT_FALSE(HasReader("file.jpeg"));
}
