// The EXIF reader on TIFF pictures made with ImageMagick and exiftool lists
// the same tags and values as `exiftool -a -G1 -n` for the tags of the table.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_tag_table.h"
#include "imagemeta/exif/exif_tags.h"
#include "testing/temp_dir.h"

using namespace imagemeta;
using namespace testing_support;

namespace {

// Folder of the test pictures, supplied by the build.
const std::string kData = MORVEL_TEST_DATA;

// exiftool's value of each tag, by identifier.
std::map<TagId, std::string> ExiftoolTags(const std::string& file) {
    // Only these family-1 group names are kept; lines from any other group are skipped.
    static const std::map<std::string, uint16_t> groups = {
        {"IFD0", dirIFD0}, {"IFD1", dirIFD1}, {"ExifIFD", dirExif}, {"GPS", dirGps}, {"InteropIFD", dirInterop}};
    // -H adds the hex tag number and -n prints numbers rather than converted text; the parser
    // below relies on both.
    const auto r = RunCommand("exiftool -a -G1 -n -H -s " + ShellQuote(file));
    EXPECT_EQ(r.exitCode, 0);
    // Lines like "[IFD0]          0x010f Make                 : Morvel Test".
    std::map<TagId, std::string> tags;
    std::istringstream in(r.output);
    std::string text;
    while (std::getline(in, text)) {
        const size_t close = text.find(']');
        const size_t hex = text.find(" 0x");
        const size_t colon = text.find(" : ");
        // Lines that lack a bracket, a hex number or " : " are skipped. So are lines whose " 0x"
        // comes after the colon, where it would lie inside the value.
        if (text.empty() || text[0] != '[' || close == std::string::npos || hex == std::string::npos ||
            colon == std::string::npos || hex > colon)
            continue;
        const auto g = groups.find(text.substr(1, close - 1));
        if (g == groups.end()) continue;
        // For "[IFD0] 0x010f Make : x", this gives MakeTagID(dirIFD0, 0x010f) mapped to "x".
        tags[MakeTagID(g->second, uint16_t(std::stoul(text.substr(hex + 3, 4), nullptr, 16)))] = text.substr(colon + 3);
    }
    return tags;
}

// Splits on spaces and colons, so "1 2" and "1:2" both give {1, 2}; a token that is not a number
// makes std::stod throw.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    std::string token;
    std::string spaced = text;
    for (char& c : spaced)
        if (c == ':') c = ' ';
    std::istringstream in(spaced);
    while (in >> token) v.push_back(std::stod(token));
    return v;
}

void ExpectNumbers(const std::vector<double>& ours, const std::string& theirs, const std::string& name) {
    const std::vector<double> expected = Numbers(theirs);
    ASSERT_EQ(ours.size(), expected.size()) << name << ": " << theirs;
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], expected[i], std::fabs(expected[i]) * 1e-6 + 1e-9) << name << ": " << theirs;
}

// Each raw byte becomes one number, for classes matched by no branch.
std::vector<double> AsDoubles(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Our value compared with exiftool's, by the tag's class.
void ExpectSameValue(const TTag& tag, const std::string& theirs) {
    const std::string& name = tag.Name;
    // These classes hold one derived number, so only their single float value is compared.
    if (dynamic_cast<const TGPSPositionTag*>(&tag) || dynamic_cast<const TShutterSpeedTag*>(&tag) ||
        dynamic_cast<const TApertureTag*>(&tag)) {
        ExpectNumbers({tag.GetAsFloat()}, theirs, name);
    } else if (dynamic_cast<const TFloatTag*>(&tag)) {
        ExpectNumbers(tag.GetAsFloatArray(), theirs, name);
    } else if (dynamic_cast<const TIntegerTag*>(&tag)) {
        const auto ints = tag.GetAsIntegerArray();
        ExpectNumbers(std::vector<double>(ints.begin(), ints.end()), theirs, name);
    } else if (dynamic_cast<const TStringTag*>(&tag)) {
        // The stored text, not a lookup's word for it.
        std::string stored(tag.RawData.begin(), tag.RawData.end());
        while (!stored.empty() && stored.back() == '\0') stored.pop_back();
        EXPECT_EQ(stored, theirs) << name;
    } else if (dynamic_cast<const TXPTag*>(&tag)) {
        std::string text = tag.GetAsString();  // keeps the zero characters at its end
        while (!text.empty() && text.back() == '\0') text.pop_back();
        EXPECT_EQ(text, theirs) << name;
    } else if (dynamic_cast<const TUserCommentTag*>(&tag) ||
               (dynamic_cast<const TVersionTag*>(&tag) && tag.TagType != ttByte)) {
        EXPECT_EQ(tag.GetAsString(), theirs) << name;
    } else if (theirs.rfind("(Binary data ", 0) == 0) {
        // The text after "(Binary data " (13 characters), up to the next space, is the byte count
        // compared with the raw data size.
        EXPECT_EQ(theirs.substr(13, theirs.find(' ', 13) - 13), std::to_string(tag.RawData.size())) << name;
    } else {
        ExpectNumbers(AsDoubles(tag.RawData), theirs, name);
    }
}

class TiffInterop : public ::testing::TestWithParam<const char*> {};

TEST_P(TiffInterop, SameTagsAndValuesAsExiftool) {
    ASSERT_TRUE(HaveTool("exiftool")) << "exiftool is missing: run scripts/deps";
    const std::string file = kData + "/" + GetParam();
    TImgInfo info;
    info.LoadFromFile(file);
    ASSERT_EQ(info.ImgFormat, ifTiff);
    ASSERT_TRUE(info.HasExif());
    EXPECT_TRUE(info.Warnings.empty());
    const std::map<TagId, std::string> theirs = ExiftoolTags(file);
    ASSERT_GT(theirs.size(), 40u);

    size_t compared = 0;
    for (const auto& [id, value] : theirs) {
        // Only tags our table defines are compared, and each one must have been read.
        if (!FindExifTagDef(id)) continue;
        const TTag* tag = info.ExifData->FindTagByID(id);
        ASSERT_NE(tag, nullptr) << std::hex << id << " " << value;
        ExpectSameValue(*tag, value);
        ++compared;
    }
    EXPECT_GT(compared, 40u);
    // Everything we read that exiftool lists as a tag of its own.
    for (int i = 0; i < info.ExifData->TagCount(); ++i) {
        const TTag* tag = info.ExifData->Tags(i);
        if (dynamic_cast<const TSubIFDTag*>(tag)) continue;  // pointers are structure, not tags
        // The reverse check: each tag we read, apart from pointers, must appear in exiftool's
        // list.
        EXPECT_TRUE(theirs.count(tag->TagID)) << tag->Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TiffInterop,
                         ::testing::Values("tiff-le-exif-gps-interop.tif", "tiff-be-exif-gps-interop.tif"));

}  // namespace
