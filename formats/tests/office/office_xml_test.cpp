/*
 * Tests the XML part helpers. XmlPart must serialize a parsed part back byte for byte, and
 * ReplaceXmlElement rewrites the first element of a name or adds one to a holder. TextContent
 * joins the text below a node. Edit chains parse, replace and serialize into one string-to-string
 * call. kCore is a core properties part with CR LF line ends, a single-quoted declaration and two
 * titles, to tell the first from the second.
 */
#include "formats/office/office_xml.h"

#include <gtest/gtest.h>

#include "formats/format_error.h"

using namespace formats;

namespace {

// When holder is given, a new element goes into the first element of that name; otherwise it goes
// into the root.
std::string Edit(const std::string& xml, const std::string& name, const std::string& value,
                 const char* holder = nullptr) {
    XmlPart part(xml, "doc", "part");
    ReplaceXmlElement(part.Doc(), name, value, holder ? FindElement(part.Doc(), holder) : part.Root());
    return part.Serialize();
}

const char* const kCore =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n"
    "<cp:coreProperties xmlns:cp=\"urn:cp\" xmlns:dc=\"urn:dc\" xmlns:dcterms=\"urn:dcterms\" "
    "xmlns:xsi=\"urn:xsi\">\r\n"
    "  <dc:title>Old</dc:title>\r\n"
    "  <dcterms:modified xsi:type=\"dcterms:W3CDTF\">2020-01-01T00:00:00Z</dcterms:modified>\r\n"
    "  <dc:title>Second</dc:title>\r\n"
    "</cp:coreProperties>";

}  // namespace

// Serialize must give back exactly the parsed text, including a byte order mark, single quotes, CR
// LF, comments and entities left escaped.
TEST(XmlPart, SerializesWhatItParsedAsItStood) {
    // Declaration with its quotes and line break, indentation, CR LF, comments.
    const std::string cases[] = {
        kCore,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a:r xmlns:a=\"u\"><!-- c --><a:x>1 &amp; 2</a:x>\n</a:r>",
        "<r><x/></r>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><r>caf\xC3\xA9</r>",
    };
    for (const std::string& xml : cases) EXPECT_EQ(XmlPart(xml, "doc", "part").Serialize(), xml);
}

TEST(XmlPart, RefusesWhatIsNotWellFormed) {
    // An empty input, a mismatched end tag, a bare declaration, text with no element, and an
    // undefined entity in an unclosed tag all throw.
    for (const char* xml : {"", "<a><b></a>", "<?xml version=\"1.0\"?>", "text only", "<a>&undefined;</a"}) {
        EXPECT_THROW(XmlPart(xml, "doc.docx", "docProps/core.xml"), FormatError) << xml;
    }
    // The message names the part, and file() returns the package name, the two strings the
    // constructor was given.
    try {
        XmlPart("<a><b></a>", "doc.docx", "docProps/core.xml");
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("docProps/core.xml"), std::string::npos);
        EXPECT_EQ(e.file(), "doc.docx");
    }
}

// Only the element's text changes; the xsi:type attribute and the CR LF and indentation around the
// element survive.
TEST(ReplaceXmlElement, ReplacesInPlaceKeepingAttributes) {
    const std::string out = Edit(kCore, "dcterms:modified", "2024-03-05T13:07:09Z");
    EXPECT_NE(out.find("<dc:title>Old</dc:title>\r\n  <dcterms:modified xsi:type=\"dcterms:W3CDTF\">"
                       "2024-03-05T13:07:09Z</dcterms:modified>\r\n  <dc:title>Second"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("2020-01-01"), std::string::npos);
}

TEST(ReplaceXmlElement, OnlyTheFirstOfTwoChanges) {
    const std::string out = Edit(kCore, "dc:title", "New");
    EXPECT_NE(out.find("<dc:title>New</dc:title>"), std::string::npos);
    EXPECT_NE(out.find("<dc:title>Second</dc:title>"), std::string::npos);
    EXPECT_EQ(out.find("Old"), std::string::npos);
}

TEST(ReplaceXmlElement, ANewElementGoesIntoTheHolder) {
    const std::string meta =
        "<office:document-meta xmlns:office=\"o\" xmlns:dc=\"d\"><office:meta><dc:title>T</dc:title>"
        "</office:meta></office:document-meta>";
    EXPECT_EQ(Edit(meta, "dc:subject", "S", "office:meta"),
              "<office:document-meta xmlns:office=\"o\" xmlns:dc=\"d\"><office:meta><dc:title>T</dc:title>"
              "<dc:subject>S</dc:subject></office:meta></office:document-meta>");
}

// With dc not bound in scope, the new element declares it with the Dublin Core namespace. A
// document binding dc itself keeps its own binding, and an unknown prefix is written with no
// declaration.
TEST(ReplaceXmlElement, ANewElementDeclaresAKnownPrefixThatIsNotInScope) {
    struct Case {
        const char* xml;
        const char* name;
        const char* expected;
    } cases[] = {
        {"<cp:coreProperties xmlns:cp=\"c\"/>", "dc:subject",
         "<dc:subject xmlns:dc=\"http://purl.org/dc/elements/1.1/\">S</dc:subject>"},
        {"<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"mine\"/>", "dc:subject", "<dc:subject>S</dc:subject>"},
        {"<r/>", "unknown:x", "<unknown:x>S</unknown:x>"},
    };
    for (const Case& c : cases) {
        const std::string out = Edit(c.xml, c.name, "S");
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
}

TEST(ReplaceXmlElement, MarkupInTheValueIsEscaped) {
    const std::string out = Edit("<r><a>x</a></r>", "a", "<b> & \"c\"");
    EXPECT_EQ(out, "<r><a>&lt;b&gt; &amp; \"c\"</a></r>");
}

// CDATA counts as text and comments do not, giving one two <three>.
TEST(TextContent, JoinsEveryDescendantText) {
    XmlPart part("<r><a>one <b>two</b><![CDATA[ <three>]]><!-- no --></a></r>", "d", "p");
    EXPECT_EQ(TextContent(FindElement(part.Doc(), "a")), "one two <three>");
    EXPECT_EQ(TextContent(FindElement(part.Doc(), "b")), "two");
}

// Parsing, TextContent, a FindElement miss, which gives the empty node, and Serialize all run on
// 200000 levels of nesting.
TEST(XmlPart, DeepNestingNeedsNoRecursion) {
    std::string xml;
    for (int i = 0; i < 200000; ++i) xml += "<a>";
    xml += "x";
    for (int i = 0; i < 200000; ++i) xml += "</a>";
    XmlPart part(xml, "d", "p");
    EXPECT_EQ(TextContent(part.Root()), "x");
    EXPECT_EQ(FindElement(part.Doc(), "missing"), pugi::xml_node());
    EXPECT_EQ(part.Serialize(), xml);
}
