// metatool writes MP3 tags; exiftool, an independent reader, must see them.

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

using namespace testing_support;

namespace {

const std::string kData = std::string(MORVEL_TEST_DATA) + "/mp3";

// -s3 prints bare values, one per line; -charset id3=latin makes exiftool read ID3 text as
// Latin-1.
std::string Exif(const std::string& args, const std::string& file) {
    return RunCommand("exiftool -s3 -charset id3=latin " + args + " " + ShellQuote(file)).output;
}

}  // namespace

TEST(Mp3Interop, ExiftoolReadsWhatMetatoolWrote) {
    ASSERT_TRUE(HaveTool("exiftool")) << "exiftool is missing: run scripts/deps";
    for (const char* fixture : {"no-tag.mp3", "v11-track-zero-padded.mp3", "latin1-space-padded.mp3"}) {
        TempDir dir;
        const std::string f = CopyFixture(kData, fixture, dir);
        const auto before = ReadBytes(f);
        // A 128-byte block at the end that starts with TAG is an ID3v1 tag; it tells how many
        // bytes before it are audio.
        const bool hadBlock = std::string(before.end() - 128, before.end() - 125) == "TAG";

        // The literals are split so the hex escapes do not swallow the following 'e'; both
        // accented letters exist in Latin-1.
        const auto r = RunCommand(std::string(MORVEL_METATOOL) + " write " + ShellQuote(f) +
                                  " 'Keywords=Stra\xC3\x9F"
                                  "e;caf\xC3\xA9' 'Title=Neuer Titel'");
        ASSERT_EQ(r.exitCode, 0) << fixture;
        // The keywords are expected in the ID3v1 comment field.
        EXPECT_EQ(Exif("-ID3v1:Comment", f),
                  "Stra\xC3\x9F"
                  "e;caf\xC3\xA9\n")
            << fixture;
        EXPECT_EQ(Exif("-ID3v1:Title", f), "Neuer Titel\n") << fixture;

        const auto after = ReadBytes(f);
        const size_t audio = before.size() - (hadBlock ? 128 : 0);
        // Audio bytes stay as they were and exactly one block follows, so an old block is replaced
        // rather than followed by a second.
        EXPECT_EQ(after.size(), audio + 128) << fixture;
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(audio), after.begin())) << fixture;

        const auto read = RunCommand(std::string(MORVEL_METATOOL) + " read " + ShellQuote(f));
        EXPECT_NE(read.output.find("FileType=4\n"), std::string::npos);
        EXPECT_NE(read.output.find("Keywords=Stra\xC3\x9F"
                                   "e;caf\xC3\xA9\n"),
                  std::string::npos);
    }
}

TEST(Metatool, ExitCodes) {
    TempDir dir;
    const std::string f = CopyFixture(kData, "short.mp3", dir);
    // Expected codes: 2 for an unknown file type or field name, 1 for a write that fails on a file
    // shorter than a block.
    EXPECT_EQ(RunCommand(std::string(MORVEL_METATOOL) + " read " + dir.file("x.unknown") + " 2>/dev/null").exitCode, 2);
    EXPECT_EQ(RunCommand(std::string(MORVEL_METATOOL) + " write " + ShellQuote(f) + " Keywords=a 2>/dev/null").exitCode,
              1);
    EXPECT_EQ(RunCommand(std::string(MORVEL_METATOOL) + " write " + ShellQuote(f) + " Bogus=a 2>/dev/null").exitCode,
              2);
}
