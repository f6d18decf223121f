// The XMP packet of a JPEG: loading, repairs, the name=value lines, and the
// segment written back.

#include <gtest/gtest.h>
#include <pthread.h>

#include "image_test_support.h"
#include "imagemeta/container/img_info.h"
#include "imagemeta/container/xmp_data.h"
#include "imagemeta/utils/errors.h"

using namespace imagemeta;
using namespace imagemeta_test;

namespace {

// The packet holds an XML comment, an empty rdf:about, a namespace attribute in each description
// and markup nested inside dc:format, so the tests can show how each of these turns into lines.
const std::string kPacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
    " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    "  <!-- a comment -->\n"
    "  <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
    "   <dc:format>image/jpeg</dc:format>\n"
    "  </rdf:Description>\n"
    "  <rdf:Description rdf:about='second' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
    "   <dc:format>image/<b>jpeg</b></dc:format>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end='w'?>";

// The position check after loading requires LoadFromStream to leave the reader where it started,
// which the other loads in this file rely on as well.
std::unique_ptr<TXMPData> Load(const std::string& packet) {
    auto xmp = std::make_unique<TXMPData>();
    const Bytes bytes = ToBytes(packet);
    platform::ByteReader stream(bytes);
    xmp->LoadFromStream(stream, -1);
    EXPECT_EQ(stream.pos(), 0u);
    return xmp;
}

// Each attribute and each child element of an rdf:Description becomes one "name=value" line, an
// empty rdf:about included; text of nested markup is joined ("image/" and "jpeg" become
// "image/jpeg") and comments yield nothing. Without the enclosing x:xmpmeta element no lines are
// read at all.
TEST(Xmp, LinesOfTheDescriptions) {
    const auto xmp = Load(kPacket);
    const std::vector<std::string> expected = {
        "rdf:about=",       "xmlns:dc=http://purl.org/dc/elements/1.1/", "dc:format=image/jpeg",
        "rdf:about=second", "xmlns:dc=http://purl.org/dc/elements/1.1/", "dc:format=image/jpeg"};
    EXPECT_EQ(xmp->Lines, expected);
    EXPECT_TRUE(Load("<rdf:RDF xmlns:rdf='x'><rdf:Description a='1'/></rdf:RDF>")->Lines.empty());
}

TEST(Xmp, APacketNestedAsDeepAsASegmentAllowsIsReadOnASmallStack) {
    // 9000 levels fill one APP1 segment; a worker thread may have far less
    // stack than the main thread.
    std::string deep =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description a='1'>";
    deep += "<p>";
    for (int i = 0; i < 9000; ++i) deep += "<a>";
    deep += "x";
    for (int i = 0; i < 9000; ++i) deep += "</a>";
    deep += "</p><q>y<b>z</b></q></rdf:Description></rdf:RDF></x:xmpmeta>";
    // A segment's 16-bit length counts its own two bytes, so signature and packet together must
    // stay below 65533 bytes to fit one APP1 segment.
    ASSERT_LT(deep.size() + kXmpSignatureSize, 65533u);
    // pthread_create passes a single pointer, so the packet goes in and the lines come back
    // through this one struct.
    struct Job {
        std::string packet;
        std::vector<std::string> lines;
    } job{deep, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KiB is far smaller than a usual main-thread stack, so a parser that recursed once per
    // nesting level would overflow here.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create expects.
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      Job& j = *static_cast<Job*>(arg);
                      TXMPData xmp;
                      const Bytes bytes = ToBytes(j.packet);
                      platform::ByteReader stream(bytes);
                      xmp.LoadFromStream(stream, -1);
                      j.lines = xmp.Lines;
                      return nullptr;
                  },
                  &job),
              0);
    // The join must come before job.lines is read, because the worker writes it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.lines, (std::vector<std::string>{"a=1", "p=x", "q=yz"}));
}

// Trailing NUL padding is stripped from the packet, and a packet whose leading "<" is missing gets
// it back.
TEST(Xmp, RepairsOnLoad) {
    EXPECT_EQ(Load(kPacket + std::string(2, '\0'))->Packet, kPacket);
    EXPECT_EQ(Load(kPacket.substr(1))->Packet, kPacket);
}

TEST(Xmp, SegmentSizes) {
    TImgInfo info;
    TXMPData* xmp = info.CreateXmpData();
    xmp->Packet = std::string(65504, ' ');
    platform::ByteWriter out;
    TXMPWriter(info, info.XMPData).WriteToStream(out, ifJpeg);
    // 65504 packet bytes plus 33 of header: two marker bytes, two length bytes and a signature
    // that ends at offset 33. The length field then reads 0xFFFF, the largest a segment can hold,
    // so one byte more must be refused.
    EXPECT_EQ(out.size(), 65504u + 33);
    EXPECT_EQ(Bytes(out.data().begin(), out.data().begin() + 4), (Bytes{0xFF, 0xE1, 0xFF, 0xFF}));
    platform::ByteReader back(out.data());
    back.skip(4);
    EXPECT_TRUE(IsXmpSignature(back));
    EXPECT_EQ(back.pos(), 33u);
    xmp->Packet.push_back(' ');
    platform::ByteWriter tooLarge;
    try {
        TXMPWriter(info, info.XMPData).WriteToStream(tooLarge, ifJpeg);
        FAIL();
    } catch (const EImgMetaWriter& e) {
        EXPECT_STREQ(e.what(), "[TXMPWriter.WriteXMPHeader] Data size too large.");
    }
    // A text close to the signature is refused, and a failed check leaves the reader's position
    // unchanged.
    const Bytes other = ToBytes("http://ns.adobe.com/xap/1.0/x");
    platform::ByteReader o(other);
    EXPECT_FALSE(IsXmpSignature(o));
    EXPECT_EQ(o.pos(), 0u);
}

Bytes XmpSegment(const std::string& packet) {
    // The string is built from pointer and size, so exactly kXmpSignatureSize bytes are copied, a
    // NUL among them included.
    return Segment(0xE1, ToBytes(std::string(kXmpSignature, kXmpSignatureSize) + packet));
}

// The NUL padding is stripped from Packet, yet an unchanged packet is saved back with its original
// segment, padding and all.
TEST(Xmp, KeptByteForByteThroughASave) {
    const Bytes jpeg = Jpeg({XmpSegment(kPacket + std::string(2, '\0')), ScanAndEnd()});
    TImgInfo info;
    info.LoadFromStream(jpeg);
    ASSERT_TRUE(info.HasXmp());
    EXPECT_EQ(info.XMPData->Packet, kPacket);
    EXPECT_EQ(info.MergeJpeg(jpeg), jpeg);
    // A changed packet gets a fresh segment head.
    info.XMPData->Packet += "\n";
    const Bytes changed = info.MergeJpeg(jpeg);
    TImgInfo again;
    again.LoadFromStream(changed);
    EXPECT_EQ(again.XMPData->Packet, kPacket + "\n");
    // The new segment carries no padding: SOI (2), header (33), packet plus the added newline,
    // then the scan and end marker.
    EXPECT_EQ(changed.size(), 2 + 33 + kPacket.size() + 1 + ScanAndEnd().size());
}

// For both a malformed and an empty packet the raw bytes are kept and no lines read, exactly one
// warning is recorded, and the file saves back unchanged.
TEST(Xmp, APacketTheParserRefusesIsKeptWithAWarning) {
    for (const std::string& packet : {std::string("<x:xmpmeta><unclosed></x:xmpmeta>"), std::string()}) {
        const Bytes jpeg = Jpeg({XmpSegment(packet), ScanAndEnd()});
        TImgInfo info;
        info.LoadFromStream(jpeg);
        ASSERT_TRUE(info.HasXmp());
        EXPECT_EQ(info.XMPData->Packet, packet);
        EXPECT_TRUE(info.XMPData->Lines.empty());
        ASSERT_EQ(info.Warnings.size(), 1u);
        // rfind with position 0 finds the text only at the start, so this checks that the warning
        // begins with the prefix.
        EXPECT_EQ(info.Warnings[0].rfind("Error reading XMP data: ", 0), 0u);
        EXPECT_EQ(info.MergeJpeg(jpeg), jpeg);
    }
}

}  // namespace
