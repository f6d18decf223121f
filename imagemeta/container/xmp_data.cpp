/*
 * Reads an XMP packet from a byte stream as raw text, trims and repairs its ends, and parses it
 * with pugixml into name=value lines. Those lines come from the attributes and child element texts
 * of each rdf:Description directly under the root's rdf:RDF. Parse runs after every load and is
 * the one place Lines is rebuilt. The writer emits Packet behind an APP1 header and the XMP
 * signature.
 */
#include "imagemeta/container/xmp_data.h"

#include <cstring>
#include <pugixml.hpp>

#include "imagemeta/utils/errors.h"

namespace imagemeta {

bool IsXmpSignature(platform::ByteReader& stream) {
    if (stream.remaining() < kXmpSignatureSize) return false;
    if (std::memcmp(stream.bytesAt(stream.pos(), kXmpSignatureSize).data(), kXmpSignature, kXmpSignatureSize) != 0)
        return false;
    stream.skip(kXmpSignatureSize);
    return true;
}

TXMPData::TXMPData() = default;
TXMPData::~TXMPData() = default;

void TXMPData::LoadFromStream(platform::ByteReader& stream, int64_t size) {
    const size_t start = stream.pos();
    // A negative size takes stream.size(), the whole stream and not only what remains; the next
    // line caps the count at what remains in either case.
    const uint64_t count = size < 0 ? stream.size() : std::min<uint64_t>(uint64_t(size), stream.remaining());
    const auto bytes = stream.bytes(std::min<uint64_t>(count, stream.remaining()));
    Packet.assign(bytes.begin(), bytes.end());
    // A packet that begins with "?xpacket" gets a leading '<', so that the parser reads it as a
    // processing instruction.
    if (Packet.rfind("?xpacket", 0) == 0) Packet.insert(Packet.begin(), '<');
    while (!Packet.empty() && Packet.back() == '\0') Packet.pop_back();
    LoadedPacket = Packet;
    // The position is restored before Parse, so it is back at the packet's start even when Parse
    // throws.
    stream.seek(start);
    Parse();
}

namespace {

// The texts below `node` in document order, walked without recursion: a
// packet may nest elements as deep as its segment allows.
void CollectText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node n = node.first_child(); n;) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
        // Descends into an element's first child. Otherwise it climbs until some ancestor has a
        // next sibling, stopping at `node` itself. For <a>x<b>y</b>z</a> under `node`, this
        // appends "xyz".
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != node && !n.next_sibling()) n = n.parent();
        if (n == node) break;
        n = n.next_sibling();
    }
}

}  // namespace

void TXMPData::AddDescription(const void* element) {
    const pugi::xml_node& e = *static_cast<const pugi::xml_node*>(element);
    for (const pugi::xml_attribute& a : e.attributes()) Lines.push_back(std::string(a.name()) + "=" + a.value());
    // Child elements are collected only from a Description that has attributes; one without any
    // adds no lines.
    if (!e.first_attribute()) return;
    for (const pugi::xml_node& child : e.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string text;
        CollectText(child, text);
        Lines.push_back(std::string(child.name()) + "=" + text);
    }
}

void TXMPData::Parse() {
    Document = std::make_unique<pugi::xml_document>();
    Lines.clear();
    const pugi::xml_parse_result result = Document->load_buffer(Packet.data(), Packet.size());
    if (!result) {
        // No half-parsed document remains after a failure, and Lines stays empty since it was
        // cleared above.
        Document.reset();
        throw EImgMetaReader(std::string("XML parse error: ") + result.description() + " at offset " +
                             std::to_string(result.offset));
    }
    // rdf:RDF must be a direct child of the root element; names are matched with their prefixes,
    // as written.
    const pugi::xml_node rdf = Document->document_element().child("rdf:RDF");
    if (!rdf) return;
    for (const pugi::xml_node& d : rdf.children("rdf:Description")) AddDescription(&d);
}

void TXMPData::SaveToStream(platform::ByteWriter& stream) const { stream.bytes(Packet); }

void TXMPWriter::WriteXMPHeader(platform::ByteWriter& stream, size_t size) {
    // 31 is the 2 length bytes plus the 29 signature bytes. The length field counts both with the
    // packet, so the largest packet is 65504 bytes.
    if (size + 31 > 65535) Error("[TXMPWriter.WriteXMPHeader] Data size too large.");
    stream.u8(0xFF);
    stream.u8(0xE1);
    stream.u16be(uint16_t(size + 31));
    stream.bytes(std::string_view(kXmpSignature, kXmpSignatureSize));
}

void TXMPWriter::WriteToStream(platform::ByteWriter& stream, TImgFormat format) {
    TBasicMetadataWriter::WriteToStream(stream, format);
    if (!XMPData) Error("No XMP data to write.");
    platform::ByteWriter buffer;
    XMPData->SaveToStream(buffer);
    WriteXMPHeader(stream, buffer.size());
    stream.bytes(buffer.data());
}

}  // namespace imagemeta
