/*
 * Tests the metadata I/O layer: finding a reader by file extension, turning IniFile settings into
 * read and write options, and round trips through ReadMetaData and WriteMetaData for office, JPEG
 * and unknown files. An unknown extension leaves the Info untouched. A write that cannot complete
 * returns a FileOutcome carrying its cause and file, and leaves the old bytes in place.
 */
#include "app/core/metadata_io.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

using namespace app;

TEST(MetadataIo, ExtensionIsUpperCasedWithoutTheDot) {
    // Only the extension after the last dot of the file name counts; a dot in a folder name gives
    // no extension.
    EXPECT_EQ(UpperExtension("/a/b/Song.mp3"), "MP3");
    EXPECT_EQ(UpperExtension("/a.b/noext"), "");
    EXPECT_EQ(UpperExtension("x.Jpeg"), "JPEG");
}

TEST(MetadataIo, UnknownExtensionLeavesTheRecordAsItWas) {
    formats::Info info;
    info.FileType = 2;
    info.Title = "kept";
    // .mp4 has no reader, so every field, FileType included, stays as it was, even though the path
    // does not exist.
    ReadMetaData("/nowhere/file.mp4", info, formats::ReadOptions{});
    EXPECT_EQ(info.Title, "kept");
    EXPECT_EQ(info.FileType, 2);
    // Only "jpg", in either case, has the JPEG reader; "jpeg" has none.
    EXPECT_FALSE(HasReader("file.jpeg"));
}

TEST(MetadataIo, TheSeparatorSettingGivesTheTagSeparator) {
    platform::IniFile ini;
    EXPECT_EQ(RulesOf(ini).separator(), ';');
    // Each stored value and the separator it gives: 0 is a comma, 1 a semicolon, 2 a space; an
    // out-of-range or non-numeric value falls back to semicolon, which is also the default when
    // nothing is stored.
    const std::pair<const char*, char> stored[] = {{"0", ','}, {"1", ';'}, {"2", ' '}, {"7", ';'}, {"x", ';'}};
    for (const auto& [value, sep] : stored) {
        ini.Store(platform::settings::kSeparator, value);
        EXPECT_EQ(RulesOf(ini).separator(), sep) << value;
        EXPECT_EQ(RulesOf(ini).read.Separator, sep) << value;
    }
}

TEST(MetadataIo, TheOptionsFollowTheSettingsAndTheirDefaults) {
    platform::IniFile ini;
    const formats::ReadOptions read = RulesOf(ini).read;
    const formats::ReadOptions plain;
    EXPECT_EQ(read.Separator, plain.Separator);
    EXPECT_EQ(read.XmlPrio, plain.XmlPrio);
    // With nothing stored, XmlPrio, ReadAll and ChangeModifyDate are all true, matching the option
    // types' own defaults.
    EXPECT_TRUE(read.XmlPrio);
    EXPECT_TRUE(read.ReadAll);
    EXPECT_TRUE(RulesOf(ini).write.ChangeModifyDate);
    EXPECT_EQ(RulesOf(ini).write.ChangeModifyDate, formats::WriteOptions().ChangeModifyDate);

    ini.Write(platform::settings::kXmlPrio, false);
    ini.Write(platform::settings::kChangeModifyDate, false);
    EXPECT_FALSE(RulesOf(ini).read.XmlPrio);
    // ReadAll stays true when XmlPrio is turned off; it does not follow that setting.
    EXPECT_TRUE(RulesOf(ini).read.ReadAll);
    EXPECT_FALSE(RulesOf(ini).write.ChangeModifyDate);
}

TEST(MetadataIo, OfficeExtensionsHaveReaders) {
    for (const char* name : {"a.docx", "b.XLSX", "c.pptx", "d.odt", "e.Ods", "f.odp", "g.odg", "h.mp3"})
        EXPECT_TRUE(HasReader(name)) << name;
    // Old binary office types, unknown extensions and a bare "docx" with no dot have no reader.
    for (const char* name : {"a.doc", "b.xls", "c.odf", "docx", "e.zip"}) EXPECT_FALSE(HasReader(name)) << name;
}

TEST(MetadataIo, AnOfficePackageThatCannotBeWrittenGivesAnOutcomeNotAMessage) {
    testing_support::TempDir dir;
    const std::string doc = testing_support::CopyFixture(std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/office",
                                                         "libreoffice.docx", dir);
    const formats::WriteOptions options;
    formats::Info info;
    ReadMetaData(doc, info, formats::ReadOptions{});
    info.Keywords = "new";
    const auto before = testing_support::ReadBytes(doc);
    platform::FileOutcome outcome;
    {
        const testing_support::FileSizeLimit limit(1000);  // the new package cannot grow past 1000 bytes
        outcome = WriteMetaData(doc, info, options);
    }
    // The limit makes the write fail as TooLarge, naming the document and leaving its bytes
    // untouched; once the limit's scope ends, the same write succeeds.
    EXPECT_EQ(outcome.cause, platform::FileFailure::TooLarge);
    EXPECT_EQ(outcome.file, doc);
    EXPECT_EQ(testing_support::ReadBytes(doc), before);
    EXPECT_TRUE(WriteMetaData(doc, info, options).ok());
}

TEST(MetadataIo, JpegPicturesGoThroughTheJpegReaderAndWriter) {
    EXPECT_TRUE(HasReader("a.JPG"));
    EXPECT_TRUE(HasReader("b.jpg"));
    testing_support::TempDir dir;
    const std::string jpg = testing_support::CopyFixture(std::string(MORVEL_SOURCE_DIR) + "/imagemeta/tests/data",
                                                         "jpeg-jfif-only.jpg", dir, "picture.jpg");
    formats::Info info;
    info.Title = "from before";
    ReadMetaData(jpg, info, formats::ReadOptions{});
    EXPECT_EQ(info.FileType, formats::ftJpeg);
    // Reading a JPEG resets the record, so a title set beforehand is cleared.
    EXPECT_EQ(info.Title, "");
    EXPECT_EQ(info.Keywords, "");
    info.Keywords = "alpha;beta";
    EXPECT_TRUE(WriteMetaData(jpg, info, formats::WriteOptions{}).ok());
    formats::Info back;
    ReadMetaData(jpg, back, formats::ReadOptions{});
    EXPECT_EQ(back.Keywords, "alpha;beta");
}
