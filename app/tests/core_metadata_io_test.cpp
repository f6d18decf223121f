#include "app/core/metadata_io.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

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

TEST(MetadataIo, OfficeExtensionsHaveReaders) {
    for (const char* name : {"a.docx", "b.XLSX", "c.pptx", "d.odt", "e.Ods", "f.odp", "g.odg", "h.mp3"})
        EXPECT_TRUE(HasReader(name)) << name;
    for (const char* name : {"a.doc", "b.xls", "c.odf", "docx", "e.zip"}) EXPECT_FALSE(HasReader(name)) << name;
}

TEST(MetadataIo, AnOfficePackageThatCannotBeWrittenGivesAnOutcomeNotAMessage) {
    testing_support::TempDir dir;
    const std::string doc = testing_support::CopyFixture(
        std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/office", "libreoffice.docx", dir);
    const platform::IniFile ini;
    formats::Info info;
    ReadMetaData(doc, info, ini);
    info.Keywords = "new";
    const auto before = testing_support::ReadBytes(doc);
    formats::WriteOutcome outcome;
    {
        const testing_support::FileSizeLimit limit(1000);  // the new package cannot grow past 1000 bytes
        outcome = WriteMetaData(doc, info, ini);
    }
    EXPECT_EQ(outcome.failure, formats::WriteFailure::TooLarge);
    EXPECT_EQ(outcome.file, doc);
    EXPECT_EQ(testing_support::ReadBytes(doc), before);
    EXPECT_TRUE(WriteMetaData(doc, info, ini).ok());
}

TEST(MetadataIo, JpegPicturesGoThroughTheJpegReaderAndWriter) {
    EXPECT_TRUE(HasReader("a.JPG"));
    EXPECT_TRUE(HasReader("b.jpg"));
    testing_support::TempDir dir;
    const std::string jpg = testing_support::CopyFixture(
        std::string(MORVEL_SOURCE_DIR) + "/imagemeta/tests/data", "jpeg-jfif-only.jpg", dir, "picture.jpg");
    const platform::IniFile ini;
    formats::Info info;
    info.Title = "from before";
    ReadMetaData(jpg, info, ini);
    EXPECT_EQ(info.FileType, formats::ftJpeg);
    EXPECT_EQ(info.Title, "");
    EXPECT_EQ(info.Keywords, "");
    info.Keywords = "alpha;beta";
    EXPECT_TRUE(WriteMetaData(jpg, info, ini).ok());
    formats::Info back;
    ReadMetaData(jpg, back, ini);
    EXPECT_EQ(back.Keywords, "alpha;beta");
}
