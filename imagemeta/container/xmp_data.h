#pragma once
// The XMP packet of a JPEG (an APP1 segment that starts with the XMP
// signature). TXMPData keeps the packet as raw text, so that it can be written
// back byte for byte, and parses it into "name=value" lines; TXMPWriter
// writes the packet as an XMP APP1 segment.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagemeta/metadata/metadata_rw.h"

namespace pugi {
class xml_document;
}

namespace imagemeta {

// The 28 characters of the XMP namespace for JPEG APP1 segments and a zero byte.
inline constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr size_t kXmpSignatureSize = 29;
// The start of an APP1 segment that holds the rest of a large packet.
inline constexpr char kExtendedXmpSignature[] = "http://ns.adobe.com/xmp/extension/";

// True when the 29 signature bytes stand at the stream position; the stream
// then stands after them. False leaves the position as it was.
bool IsXmpSignature(platform::ByteReader& stream);

class TXMPData {
public:
    TXMPData();
    virtual ~TXMPData();
    TXMPData(const TXMPData&) = delete;
    TXMPData& operator=(const TXMPData&) = delete;

    std::string Packet;
    std::unique_ptr<pugi::xml_document> Document;
    std::vector<std::string> Lines;

    // Reads a packet of `size` bytes (negative: the whole stream) at the
    // stream position and parses it; the position returns to the packet's
    // start. A packet the XML parser refuses raises EImgMetaReader after the
    // packet was taken.
    void LoadFromStream(platform::ByteReader& stream, int64_t size);
    void Parse();
    void SaveToStream(platform::ByteWriter& stream) const;

    // The packet as loaded (after its repairs), to see whether it changed.
    std::string LoadedPacket;

private:
    void AddDescription(const void* element);
};

// Writes `xmpData`, the picture's XMP container.
class TXMPWriter : public TBasicMetadataWriter {
public:
    TXMPWriter(ImageContext& imgInfo, const std::unique_ptr<TXMPData>& xmpData)
            : TBasicMetadataWriter(imgInfo), XMPData(xmpData) {}

    const std::unique_ptr<TXMPData>& XMPData;
    void WriteToStream(platform::ByteWriter& stream, TImgFormat format) override;
    void WriteXMPHeader(platform::ByteWriter& stream, size_t size);
};

}  // namespace imagemeta
