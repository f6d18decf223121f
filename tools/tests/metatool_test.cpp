// metatool's write: done only when the document, read back, holds the tags
// that were written (compared as the application compares tag texts).

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

using namespace testing_support;

namespace {

const std::string kTool = MORVEL_METATOOL;
const std::string kMp3 = std::string(MORVEL_SOURCE_DIR) + "/formats/tests/data/mp3";

CommandResult Write(const std::string& file, const std::string& keywords) {
    return RunCommand(kTool + " write " + ShellQuote(file) + " " + ShellQuote("Keywords=" + keywords) + " 2>&1");
}

TEST(MetatoolWrite, FailsWhenTheTagsDoNotReadBack) {
    TempDir dir;
    const std::string f = CopyFixture(kMp3, "no-tag.mp3", dir);
    // Read back as the same tags, however the text spells them: done.
    const auto same = Write(f, "Beta; alpha;");
    EXPECT_EQ(same.exitCode, 0) << same.output;
    // An ID3 version 1 comment holds 30 bytes: tags that do not fit are
    // refused, not cut into other tags.
    const auto cut = Write(f, "alpha;beta;gamma;delta;epsilon;zeta;eta;theta");
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.output.find("too large"), std::string::npos) << cut.output;
}

}  // namespace
