/*
 * Tests ParseXmpPacket, which reads Info-like values from an XMP packet into XmpValues, and
 * MergeXmpPacket, which writes the values of an XmpUpdate into a packet. Packet builds a complete
 * packet with the usual dc, xmp and pdf prefixes, placing the given attributes in the start tag of
 * rdf:Description and the body inside it. Reading cases pick the checked field through a member
 * pointer; merge cases parse the merged text again to see what it holds. The later tests check
 * that deeply nested packets are rejected by both functions, and that a merge keeps the packet's
 * length while rewriting only the padding before the end marker.
 */
#include "formats/pdf/xmp_packet.h"

#include <gtest/gtest.h>

namespace {

using formats::ParseXmpPacket;
using formats::XmpValues;

// `attrs` is inserted in rdf:Description's start tag and `body` becomes its content; white space
// follows xmpmeta before the end marker.
std::string Packet(const std::string& attrs, const std::string& body) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" " +
           attrs + ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta>\n   \n<?xpacket end=\"w\"?>";
}

// Two bag items, the second holding a space, so joining them shows that items are kept whole.
const std::string kBag = "<dc:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two words</rdf:li></rdf:Bag></dc:subject>";

// The separator argument only matters when keywords come from a bag; pdf:Keywords is taken as it
// stands.
TEST(XmpPacket, Reading) {
    struct Case {
        const char* name;
        std::string packet;
        char separator;
        std::string XmpValues::*field;
        std::string expected;
    } cases[] = {
        {"pdf:Keywords wins over the bag", Packet("", "<pdf:Keywords>a;b</pdf:Keywords>" + kBag), ';',
         &XmpValues::Keywords, "a;b"},
        {"bag items joined with the separator of the settings", Packet("", kBag), ',', &XmpValues::Keywords,
         "one,two words"},
        {"a trailing blank of the title is trimmed",
         Packet("", "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Title </rdf:li></rdf:Alt></dc:title>"), ';',
         &XmpValues::Title, "Title"},
        {"the x-default alternative is taken",
         Packet("",
                "<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">Titel</rdf:li><rdf:li xml:lang=\"x-default\">Title"
                "</rdf:li></rdf:Alt></dc:title>"),
         ';', &XmpValues::Title, "Title"},
        {"a create date attribute, whole", Packet("xmp:CreateDate=\"2020-01-02T03:04:05+01:00\"", ""), ';',
         &XmpValues::CreationDate, "2020-01-02T03:04:05+01:00"},
        {"a producer attribute", Packet("pdf:Producer=\"Prod\"", ""), ';', &XmpValues::Producer, "Prod"},
        {"a creator tool attribute", Packet("xmp:CreatorTool=\"Tool\"", ""), ';', &XmpValues::Creator, "Tool"},
        {"character references are decoded", Packet("", "<pdf:Producer>A &amp; B &lt;C&gt;</pdf:Producer>"), ';',
         &XmpValues::Producer, "A & B <C>"},
        {"authors of a sequence",
         Packet("", "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>"), ';',
         &XmpValues::Author, "A, B"},
        {"description",
         Packet("", "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Sub</rdf:li></rdf:Alt></dc:description>"),
         ';', &XmpValues::Subject, "Sub"},
        {"modify date element", Packet("", "<xmp:ModifyDate>2021-01-01</xmp:ModifyDate>"), ';', &XmpValues::ModDate,
         "2021-01-01"},
        {"other prefixes bound to the same namespaces",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><r:RDF xmlns:r=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<r:Description xmlns:d=\"http://purl.org/dc/elements/1.1/\"><d:title><r:Alt><r:li>T2</r:li></r:Alt></d:title>"
         "</r:Description></r:RDF></x:xmpmeta>",
         ';', &XmpValues::Title, "T2"},
        {"a prefix bound on the property itself",
         Packet("",
                "<q:title xmlns:q=\"http://purl.org/dc/elements/1.1/\"><rdf:Alt><rdf:li>T3</rdf:li></rdf:Alt>"
                "</q:title>"),
         ';', &XmpValues::Title, "T3"},
        {"a prefix bound to another namespace on the element is another property; the next description's counts",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><rdf:Description><dc:title xmlns:dc=\"urn:other\">X"
         "</dc:title></rdf:Description><rdf:Description><dc:title>Y</dc:title><dc:title>Z</dc:title>"
         "</rdf:Description></rdf:RDF></x:xmpmeta>",
         ';', &XmpValues::Title, "Y"},
        {"in one description the attribute comes before the element",
         Packet("xmp:CreatorTool=\"Attr\"", "<xmp:CreatorTool>Elem</xmp:CreatorTool>"), ';', &XmpValues::Creator,
         "Attr"},
        {"a bag item without its end tag makes the packet unreadable",
         Packet("", "<dc:subject><rdf:Bag><rdf:li>one</rdf:Bag></dc:subject>"), ';', &XmpValues::Keywords, ""},
    };
    // The third argument is true, so every field of XmpValues is read.
    for (const Case& c : cases) EXPECT_EQ(ParseXmpPacket(c.packet, c.separator, true).*(c.field), c.expected) << c.name;
}

// With false, the bag still fills Keywords while the Producer attribute is left unread.
TEST(XmpPacket, ReadAllFalseAndNotAPacket) {
    const XmpValues v = ParseXmpPacket(Packet("pdf:Producer=\"P\"", kBag), ';', false);
    EXPECT_TRUE(v.Found);
    EXPECT_EQ(v.Keywords, "one;two words");
    EXPECT_EQ(v.Producer, "");
    // Found needs packet structure: plain text is not one, nor an xmpmeta without RDF.
    EXPECT_FALSE(ParseXmpPacket("plain text", ';', true).Found);
    EXPECT_FALSE(ParseXmpPacket("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", ';', true).Found);
}

// A merge sets the values it is given, removes those given empty and leaves
// the properties it is given nothing for; a date it writes is an XMP date.
TEST(XmpPacket, MergeLeavesWhatItIsNotGiven) {
    // The creator tool is an attribute, the description a simple element and the create date
    // carries fractional seconds, so merges can be checked on each of these forms.
    const std::string packet =
        Packet("xmp:CreatorTool=\"Tool\"",
               "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Title</rdf:li></rdf:Alt></dc:title>"
               "<dc:description>Description</dc:description><xmp:CreateDate>2023-04-10T07:46:54.25+02:00"
               "</xmp:CreateDate>" +
                   kBag);
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer; each sets only the members
        // of the update its case needs.
        void (*given)(formats::XmpUpdate&);
        std::string XmpValues::*field;
        std::string expected;
    } cases[] = {
        {"no title given: the title stays", [](formats::XmpUpdate&) {}, &XmpValues::Title, "Title"},
        {"no tags given: the bag stays", [](formats::XmpUpdate&) {}, &XmpValues::Keywords, "one;two words"},
        {"no creator tool given: the attribute stays", [](formats::XmpUpdate& u) { u.Title = "T"; },
         &XmpValues::Creator, "Tool"},
        {"an empty title removes it", [](formats::XmpUpdate& u) { u.Title = ""; }, &XmpValues::Title, ""},
        {"a description replaced", [](formats::XmpUpdate& u) { u.Subject = "New"; }, &XmpValues::Subject, "New"},
        {"a date of the PDF form is not written",
         [](formats::XmpUpdate& u) { u.CreateDate = "D:20200102030405+01'00'"; }, &XmpValues::CreationDate,
         "2023-04-10T07:46:54.25+02:00"},
        {"the same instant keeps the packet's text",
         [](formats::XmpUpdate& u) { u.CreateDate = "2023-04-10T07:46:54+02:00"; }, &XmpValues::CreationDate,
         "2023-04-10T07:46:54.25+02:00"},
        {"another instant replaces it", [](formats::XmpUpdate& u) { u.CreateDate = "2023-04-10T07:46:54Z"; },
         &XmpValues::CreationDate, "2023-04-10T07:46:54Z"},
        {"an empty date removes it", [](formats::XmpUpdate& u) { u.CreateDate = ""; }, &XmpValues::CreationDate, ""},
        {"a new date that is no XMP date adds nothing",
         [](formats::XmpUpdate& u) { u.ModifyDate = "D:20200102030405Z07'46'"; }, &XmpValues::ModDate, ""},
    };
    for (const Case& c : cases) {
        // A fresh XmpUpdate gives no value, so any property its lambda leaves alone must stay as
        // in the packet.
        formats::XmpUpdate u;
        c.given(u);
        // The result is optional: it is empty where the packet cannot be merged, which the depth
        // test relies on.
        const auto merged = formats::MergeXmpPacket(packet, u, 0);
        ASSERT_TRUE(merged) << c.name;
        EXPECT_EQ(ParseXmpPacket(*merged, ';', true).*(c.field), c.expected) << c.name;
    }
}

}  // namespace

// Every case must make ParseXmpPacket report no packet and MergeXmpPacket return nothing, wherever
// the deep nesting lies.
TEST(XmpPacket, ElementsNestedFarDeeperThanAnyWriterAreTakenAsDamage) {
    const auto nested = [](int depth, const std::string& name, const std::string& inner) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<" + name + ">";
            close += "</" + name + ">";
        }
        return open + inner + close;
    };
    // A packet in a PDF has no size limit: half a million levels are a few MB.
    constexpr int kDeep = 500000;
    const std::string rdfOpen = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    struct Case {
        const char* where;
        std::string packet;
    } cases[] = {
        {"around the packet", nested(kDeep, "a", Packet("", kBag))},
        {"inside a property", Packet("", "<dc:title>" + nested(kDeep, "a", "x") + "</dc:title>" + kBag)},
        {"descriptions of another namespace", Packet("", nested(kDeep, "q:Description", "") + kBag)},
        {"beside the RDF",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + nested(kDeep, "a", "") + rdfOpen + "</rdf:RDF></x:xmpmeta>"},
        {"no RDF at all", nested(kDeep, "a", "")},
    };
    // The update has tags and a title, so a merge that accepted a damaged packet would have
    // something to write.
    formats::XmpUpdate u;
    u.Tags = {"t"};
    u.Title = "new";
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseXmpPacket(c.packet, ';', true).Found) << c.where;
        EXPECT_FALSE(formats::MergeXmpPacket(c.packet, u, 0)) << c.where;
    }
    // Twenty levels inside a property are still a packet.
    const std::string modest = Packet("", "<dc:title>" + nested(20, "a", "x") + "</dc:title>" + kBag);
    EXPECT_EQ(ParseXmpPacket(modest, ';', true).Keywords, "one;two words");
    EXPECT_TRUE(formats::MergeXmpPacket(modest, u, 0));
}

// The white space before the packet's end is dropped whatever its length and
// its alignment, and nothing before it: not a byte above ' ', nor one of a
// UTF-8 sequence.
TEST(XmpPacket, PaddingBeforeTheEndIsDroppedAndNothingElse) {
    // No newline follows the header, so only the bytes between `last` and the end marker are white
    // space.
    const std::string head = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
    const std::string body =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
        kBag + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    formats::XmpUpdate u;
    // The tags equal the bag's items, so the merged body has the same content and the check can
    // focus on the padding.
    u.Tags = {"one", "two words"};
    const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // 8 x U+00E9
    // '!' and 0x7F are bytes above ' ', and the accents end in UTF-8 continuation bytes such as
    // 0xA9; none of them may be taken as padding. Padding counts around 8, 16 and beyond vary the
    // alignment.
    for (const std::string& last : {std::string("!"), accents, std::string("\x7F"), std::string("\x21")})
        for (const size_t pad : {0, 1, 7, 8, 9, 15, 16, 17, 2051}) {
            std::string padding;
            // The padding cycles through space, newline, tab and carriage return, so all four
            // count as white space.
            for (size_t i = 0; i < pad; ++i) padding += " \n\t\r"[i % 4];
            const std::string packet = head + body + last + padding + "<?xpacket end=\"w\"?>";
            const std::string where =
                "pad " + std::to_string(pad) + " after byte " + std::to_string(uint8_t(last.back()));
            EXPECT_EQ(ParseXmpPacket(packet, ';', true).Keywords, "one;two words") << where;
            // Given the packet's own length, the merge is expected to return text of exactly that
            // length.
            const auto merged = formats::MergeXmpPacket(packet, u, packet.size());
            ASSERT_TRUE(merged) << where;
            EXPECT_EQ(merged->size(), packet.size()) << where;
            // 12 is the length of "</x:xmpmeta>"; the byte `last` must still follow the closing
            // tag.
            const size_t kept = merged->find("</x:xmpmeta>" + last), end = merged->rfind("<?xpacket end");
            ASSERT_NE(kept, std::string::npos) << where;
            const size_t after = kept + 12 + last.size();
            ASSERT_LE(after, end) << where;
            // Between the kept body and the end marker the merged text holds only spaces and
            // newlines, whatever white space the input had there.
            EXPECT_EQ(merged->find_first_not_of(" \n", after), end) << where << ": padding only";
        }
}
