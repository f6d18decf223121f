// OpenDocument metadata parts whose elements stand inside one another where
// no office suite puts them: keywords inside keywords, the metadata element
// inside a keyword or a title. Reading takes them as ever; writing leaves one
// flat keyword element per tag and a well-formed part, and never works on an
// element that an earlier step of the edit freed.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "formats/office/office_metadata.h"
#include "formats/office/office_package.h"
#include "formats/tests/office/office_test_support.h"

using namespace formats;
using namespace office_test;
using testing_support::CopyFixture;
using testing_support::TempDir;

namespace {

ReadOptions SemicolonOptions() {
    ReadOptions options;
    options.Separator = ';';
    return options;
}

bool WellFormed(const std::string& xml) {
    pugi::xml_document doc;
    return bool(doc.load_buffer(xml.data(), xml.size()));
}

}  // namespace

TEST(OfficeNestedElements, TheRawPartIsEditedWithoutFreedNodes) {
    const std::string head = "<office:document-meta xmlns:office=\"o\" xmlns:meta=\"m\" xmlns:dc=\"d\">";
    const std::string tail = "</office:document-meta>";
    struct Case {
        const char* what;
        const char* part;
        const char* expected;
    } cases[] = {
        {"keywords inside keywords",
         "<office:meta><meta:keyword>a<meta:keyword>b</meta:keyword></meta:keyword>\n <meta:keyword><meta:keyword>"
         "<meta:keyword>c</meta:keyword><meta:keyword>d</meta:keyword></meta:keyword></meta:keyword></office:meta>",
         "<office:meta><meta:keyword>x</meta:keyword><meta:keyword>y</meta:keyword><dc:title>t</dc:title>"
         "</office:meta>"},
        {"the metadata element inside a keyword",
         "<meta:keyword>k<office:meta><dc:title>old</dc:title></office:meta></meta:keyword>",
         "<meta:keyword>x</meta:keyword><meta:keyword>y</meta:keyword><office:meta><dc:title>t</dc:title>"
         "</office:meta>"},
        {"the metadata element inside the title",
         "<dc:title>old<office:meta><meta:generator/></office:meta></dc:title>",
         "<dc:title>t</dc:title><office:meta><meta:keyword>x</meta:keyword><meta:keyword>y</meta:keyword>"
         "</office:meta>"},
        {"a keyword inside the title",
         "<office:meta><dc:title>old<meta:keyword>k</meta:keyword></dc:title></office:meta>",
         "<office:meta><dc:title>t</dc:title><meta:keyword>x</meta:keyword><meta:keyword>y</meta:keyword>"
         "</office:meta>"},
    };
    Info info;
    info.Keywords = "x;y";
    info.Title = "t";
    for (const Case& c : cases) {
        const std::string out = EditOdfMetaPart(head + c.part + tail, info, "d.odt");
        EXPECT_EQ(out, head + c.expected + tail) << c.what;
        EXPECT_TRUE(WellFormed(out)) << c.what;
        // Written again, the part stays as it is.
        EXPECT_EQ(EditOdfMetaPart(out, info, "d.odt"), out) << c.what;
    }

    // A part whose document element is itself a keyword keeps it: only what
    // lies below it is the metadata.
    const std::string odd = EditOdfMetaPart(
        "<meta:keyword xmlns:meta=\"m\"><meta:keyword>a</meta:keyword>"
        "<meta:keyword>b</meta:keyword></meta:keyword>",
        info, "d.odt");
    EXPECT_TRUE(WellFormed(odd)) << odd;
    EXPECT_EQ(Count(odd, "<office:meta"), 1u) << odd;
    EXPECT_EQ(Count(odd, "<meta:keyword>x</meta:keyword><meta:keyword>y</meta:keyword>"), 1u) << odd;
}

TEST(OfficeNestedElements, ANestedKeywordPackageIsReadWrittenAndReadAgain) {
    TempDir dir;
    const std::string doc = CopyFixture(kData, "nested-keywords.odt", dir);
    const ReadOptions options = SemicolonOptions();
    Info info;
    ReadOdfInfo(info, doc, options);
    // Every keyword element counts, each with all the text inside it.
    EXPECT_EQ(info.Keywords, "outerinner;inner;deep\n   twin;deep\n   twin;deep;twin;plain");
    EXPECT_EQ(info.Title, "Nested");

    ASSERT_TRUE(WriteOdfInfo(doc, info, WriteOptions{}).ok());
    Info again;
    ReadOdfInfo(again, doc, options);
    EXPECT_EQ(again.Keywords, info.Keywords);
    EXPECT_EQ(again.Title, "Nested");
    const std::string meta = ReadEntry(doc, kOdfMetadataPart);
    EXPECT_TRUE(WellFormed(meta)) << meta;
    EXPECT_EQ(Count(meta, "<meta:keyword>"), 7u) << meta;
    EXPECT_EQ(Count(meta, "<meta:keyword><meta:keyword>"), 0u) << meta;
    EXPECT_EQ(Count(meta, "<meta:keyword>outerinner</meta:keyword>"), 1u) << meta;

    // A record read from the new version writes over it.
    again.Keywords = "one;two";
    ASSERT_TRUE(WriteOdfInfo(doc, again, WriteOptions{}).ok());
    ReadOdfInfo(again, doc, options);
    EXPECT_EQ(again.Keywords, "one;two");
    EXPECT_EQ(Count(ReadEntry(doc, kOdfMetadataPart), "<meta:keyword>"), 2u);
}
