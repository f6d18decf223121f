#include "formats/mp3/mp3.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_ops.h"
#include "testing/temp_dir.h"

using namespace formats;
using platform::FileOutcome;
using testing_support::CopyFixture;
using testing_support::ReadBytes;
using testing_support::TempDir;

namespace {

const std::string kData = std::string(MORVEL_TEST_DATA) + "/mp3";

std::vector<uint8_t> Block(const std::string& path) {
    const auto b = ReadBytes(path);
    return {b.end() - 128, b.end()};
}

}  // namespace

TEST(Mp3Read, FieldsOfTheFixtures) {
    struct Case {
        const char* file;
        std::string title, artist, album, year, keywords;
    } cases[] = {
        {"v11-track-zero-padded.mp3", "Song", "Artist", "Album", "1999", "old;tags"},
        // ISO-8859-1 bytes come back as UTF-8; trailing blanks are dropped
        {"latin1-space-padded.mp3", "M\xC3\xBCller",
         "Ren\xC3\xA9"
         "e",
         "", "2001", "caf\xC3\xA9;b\xC3\xA4r"},
        {"no-tag.mp3", "", "", "", "", ""},
        {"short.mp3", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        Info info;
        info.Title = "left over";
        ReadMp3Info(info, kData + "/" + c.file);
        EXPECT_EQ(info.FileType, ftMp3);
        EXPECT_EQ(info.Title, c.title) << c.file;
        EXPECT_EQ(info.Artist, c.artist) << c.file;
        EXPECT_EQ(info.Album, c.album) << c.file;
        EXPECT_EQ(info.Year, c.year) << c.file;
        EXPECT_EQ(info.Keywords, c.keywords) << c.file;
    }
}

TEST(Mp3Read, GenreAndValidity) {
    TMP3Info a;
    a.SetFilename(kData + "/v11-track-zero-padded.mp3");
    EXPECT_TRUE(a.Valid());
    EXPECT_EQ(a.GenreID(), 17);
    EXPECT_EQ(a.Genre(), "Rock");
    EXPECT_EQ(a.Track(), 7);

    TMP3Info b;
    std::string error;
    b.onError = [&](TMP3Info& m) { error = m.Error(); };
    b.SetFilename(kData + "/latin1-space-padded.mp3");
    EXPECT_EQ(b.GenreID(), 12);  // 255 is no genre
    b.SetGenreID(114);
    EXPECT_EQ(b.Genre(), "Folklore");
    b.SetGenreID(115);
    EXPECT_EQ(b.GenreID(), 12);

    TMP3Info c;
    c.onError = b.onError;
    c.SetFilename(kData + "/no-tag.mp3");
    EXPECT_FALSE(c.Valid());
    EXPECT_EQ(error, rswrongfilefor);
    c.SetFilename(kData + "/missing.mp3");
    EXPECT_EQ(error, rsfiledoesntex);
    // A folder or a named pipe of that name is no file either (the pipe is not waited on).
    for (const char* name : {"folder.mp3", "pipe.mp3"}) {
        TempDir dir;
        const std::string path = dir.file(name);
        if (name[0] == 'f')
            platform::ForceDirectories(path);
        else
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        error.clear();
        c.SetFilename(path);
        EXPECT_FALSE(c.Valid()) << name;
        EXPECT_EQ(error, rsfiledoesntex) << name;
    }

    // Shorter than a block: no event, no message, nothing read.
    TMP3Info d;
    bool fired = false;
    d.onError = d.onChangeFile = [&](TMP3Info&) { fired = true; };
    d.SetFilename(kData + "/short.mp3");
    EXPECT_FALSE(fired);
    EXPECT_TRUE(d.Valid());
    EXPECT_TRUE(d.Title().empty());
}

TEST(Mp3Write, AppendsOnceThenOverwritesInPlace) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "no-tag.mp3", dir);
    const auto audio = ReadBytes(f);
    Info info;
    info.Keywords = "alpha;beta";
    info.Title = "A title";
    ASSERT_TRUE(WriteMp3Info(f, info).ok());
    auto bytes = ReadBytes(f);
    EXPECT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), bytes.begin()));
    const auto block = Block(f);
    EXPECT_EQ(block[3 + 7], 0);       // padded with zero bytes
    EXPECT_EQ(block[127], kNoGenre);  // no genre: "Other" (12) is a value the file never had

    info.Keywords = "gamma";
    info.Title.clear();  // an emptied title is written empty
    ASSERT_TRUE(WriteMp3Info(f, info).ok());
    EXPECT_EQ(ReadBytes(f).size(), audio.size() + 128);
    Info back;
    ReadMp3Info(back, f);
    EXPECT_EQ(back.Keywords, "gamma");
    EXPECT_EQ(back.Title, "");
}

TEST(Mp3Write, RemovingTheLastTagWritesAnEmptyComment) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "v11-track-zero-padded.mp3", dir);
    Info info;
    ReadMp3Info(info, f);
    info.Keywords.clear();
    ASSERT_TRUE(WriteMp3Info(f, info).ok());
    Info back;
    ReadMp3Info(back, f);
    EXPECT_EQ(back.Keywords, "");
    EXPECT_EQ(back.Title, "Song");
}

TEST(Mp3Write, KeepsTheTrackNumberOfAVersion11Block) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "v11-track-zero-padded.mp3", dir);
    Info info;
    ReadMp3Info(info, f);
    // The comment of a block with a track number holds 28 bytes: a longer
    // tag text would be cut into other tags, so it is refused.
    info.Keywords = std::string(29, 'k');
    const auto before = ReadBytes(f);
    EXPECT_EQ(WriteMp3Info(f, info).cause, platform::FileFailure::TooLarge);
    EXPECT_EQ(ReadBytes(f), before);

    info.Keywords = std::string(28, 'k');
    ASSERT_TRUE(WriteMp3Info(f, info).ok());
    const auto block = Block(f);
    EXPECT_EQ(block[125], 0);
    EXPECT_EQ(block[126], 7);
    EXPECT_EQ(block[127], 17);
    Info back;
    ReadMp3Info(back, f);
    EXPECT_EQ(back.Keywords, std::string(28, 'k'));
}

TEST(Mp3Write, AGenreByteOutsideTheListStaysUntilTheGenreIsSet) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "latin1-space-padded.mp3", dir);
    ASSERT_EQ(Block(f)[127], 255);  // no genre
    Info info;
    ReadMp3Info(info, f);
    info.Keywords += ";more";
    ASSERT_TRUE(WriteMp3Info(f, info).ok());
    EXPECT_EQ(Block(f)[127], 255) << "writing a tag made a genre of 'no genre'";

    TMP3Info m;
    m.SetFilename(f);
    EXPECT_EQ(m.GenreID(), kGenreOther);
    m.SetGenreID(kGenreOther);
    m.Save();
    EXPECT_EQ(Block(f)[127], kGenreOther);
}

// The comment holds 30 bytes: Latin-1 where every character has one, else
// UTF-8. A tag text that does not fit whole is refused, not cut into other
// tags, and the file keeps its block.
TEST(Mp3Write, TextIsLatin1WhenItFitsElseUtf8AndATextThatDoesNotFitIsRefused) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "no-tag.mp3", dir);
    std::string cjk10, cjk11;
    for (int i = 0; i < 10; ++i) cjk10 += "\xE4\xB8\xAD";
    cjk11 = cjk10 + "\xE4\xB8\xAD";
    struct Case {
        std::string keywords;
        std::string storedBytes;  // comment bytes in the block, up to the padding; none: refused
    } const cases[] = {
        {"caf\xC3\xA9;b\xC3\xA4r", "caf\xE9;b\xE4r"},
        {std::string(30, 'x'), std::string(30, 'x')},
        {cjk10, cjk10},  // ten 3-byte characters fill 30 bytes exactly
        {std::string(31, 'x'), ""},
        {cjk11, ""},
        {std::string(29, 'a') + "\xE2\x82\xAC", ""},  // the euro needs 3 bytes in UTF-8
    };
    for (const auto& c : cases) {
        const auto before = ReadBytes(f);
        Info info;
        info.Keywords = c.keywords;
        const FileOutcome written = WriteMp3Info(f, info);
        if (c.storedBytes.empty()) {
            EXPECT_EQ(written.cause, platform::FileFailure::TooLarge) << c.keywords;
            EXPECT_EQ(ReadBytes(f), before) << c.keywords;
            continue;
        }
        ASSERT_TRUE(written.ok()) << c.keywords;
        const auto block = Block(f);
        std::string stored(block.begin() + 97, block.begin() + 127);
        stored = stored.substr(0, stored.find('\0'));
        EXPECT_EQ(stored, c.storedBytes);
        Info back;
        ReadMp3Info(back, f);
        EXPECT_EQ(back.Keywords, c.keywords);
    }
}

TEST(Mp3Write, FailuresWriteNothingAndReportAFailure) {
    TempDir dir;
    Info info;
    info.Keywords = "x";
    EXPECT_FALSE(WriteMp3Info(dir.file("missing.mp3"), info).ok());
    EXPECT_FALSE(platform::PathExists(dir.file("missing.mp3")));

    // Shorter than a block: the block was never read, so nothing is written.
    const std::string shortFile = CopyFixture(kData, "short.mp3", dir);
    const auto before = ReadBytes(shortFile);
    EXPECT_FALSE(WriteMp3Info(shortFile, info).ok());
    EXPECT_EQ(ReadBytes(shortFile), before);
}

// Save returns why it wrote nothing, beside the error text it always set;
// WriteMp3Info's outcome follows the result.
TEST(Mp3Write, SaveReturnsWhyItWroteNothing) {
    TempDir dir;
    const std::string shortFile = CopyFixture(kData, "short.mp3", dir);
    const std::string untagged = CopyFixture(kData, "no-tag.mp3", dir);
    struct Case {
        std::string file;
        Mp3SaveResult result;
        std::string error;
    } cases[] = {
        {dir.file("missing.mp3"), Mp3SaveResult::NoFile, rsfiledoesntex2},
        {shortFile, Mp3SaveResult::NoFile, rsfiledoesntex2},  // too short: the block was never read
        {untagged, Mp3SaveResult::Saved, rswrongfilefor},     // the error of the read stays
    };
    for (const Case& c : cases) {
        TMP3Info m;
        m.SetFilename(c.file);
        m.SetComment("x");
        EXPECT_EQ(m.Save(), c.result) << c.file;
        EXPECT_EQ(m.Saved(), c.result == Mp3SaveResult::Saved) << c.file;
        EXPECT_EQ(m.Error(), c.error) << c.file;
    }
    Info info;
    info.Keywords = "x";
    EXPECT_EQ(WriteMp3Info(shortFile, info).cause, platform::FileFailure::Damaged);
}

TEST(Mp3Write, ReadOnlyFileIsClearedAndWritten) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "no-tag.mp3", dir);
    platform::SetReadOnly(f, true);
    Info info;
    info.Keywords = "ro";
    EXPECT_TRUE(WriteMp3Info(f, info).ok());
    EXPECT_FALSE(platform::IsReadOnly(f));
    Info back;
    ReadMp3Info(back, f);
    EXPECT_EQ(back.Keywords, "ro");
}

TEST(Mp3Write, RemoveID3CutsTheBlock) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "v11-track-zero-padded.mp3", dir);
    TMP3Info m;
    m.SetFilename(f);
    m.RemoveID3();
    EXPECT_EQ(ReadBytes(f), ReadBytes(kData + "/no-tag.mp3"));
    std::string error;
    m.onError = [&](TMP3Info& x) { error = x.Error(); };
    m.RemoveID3();
    EXPECT_EQ(error, rsfileisalread);
}
