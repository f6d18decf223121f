#pragma once
// The APP13 segment of a JPEG: Photoshop image resource blocks, of which
// block 1028 holds the IPTC-IIM datasets. TIPTCReader reads a segment's
// payload into the container's TIptcData; TIPTCWriter writes it back as one
// segment, putting back byte for byte every dataset that was not changed.
// Every size, length and count is checked against the data it lies in.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagemeta/metadata/metadata_rw.h"
#include "imagemeta/tags/tag.h"

namespace imagemeta {

class TIptcData;

extern const char* const rsincorrectfilestructure;
extern const char* const rsnovalidiptcsignature;
extern const char* const rsnovalidiptcfile;
extern const char* const rsiptcextendeddatasizenotsupported;
extern const char* const rstagtypenotsupported;
extern const char* const rsimageresourcenametoolong;
extern const char* const rsimageformatnotsupported;

// "Photoshop 3.0" and a zero byte.
inline constexpr char kPhotoshopSignature[] = "Photoshop 3.0";
inline constexpr size_t kPhotoshopSignatureSize = 14;
bool IsPhotoshopSignature(std::span<const uint8_t> payload);

// Reads into `iptcData`, the picture's IPTC container.
class TIPTCReader : public TBasicMetadataReader {
public:
    TIPTCReader(ImageContext& imgInfo, const std::unique_ptr<TIptcData>& iptcData)
            : TBasicMetadataReader(imgInfo), IptcData(iptcData) {}

    const std::unique_ptr<TIptcData>& IptcData;

    // Reads the APP13 payload at the stream position (the stream ends with
    // the payload) into the container's IPTC data.
    void ReadFromStream(platform::ByteReader& stream, TImgFormat format) override;
    void ReadImageResourceBlock(platform::ByteReader& stream, uint16_t& id, std::string& name,
                                std::vector<uint8_t>& data);
    // Reads the datasets of an IPTC block into the container's IPTC data.
    void ReadIptcData(std::span<const uint8_t> data);
    // The tag of the dataset after the marker at `position`; none for a
    // dataset that no tag holds. `position` moves past the dataset.
    std::unique_ptr<TTag> ReadIptcDataset(std::span<const uint8_t> data, size_t& position);

private:
    TIptcData& Iptc() const;
};

// Writes `iptcData`, the picture's IPTC container.
class TIPTCWriter : public TBasicMetadataWriter {
public:
    TIPTCWriter(ImageContext& imgInfo, const std::unique_ptr<TIptcData>& iptcData)
            : TBasicMetadataWriter(imgInfo), IptcData(iptcData) {}

    const std::unique_ptr<TIptcData>& IptcData;

    int64_t SegmentStart = -1;

    void WriteToStream(platform::ByteWriter& stream, TImgFormat format) override;
    void WriteApp13Header(platform::ByteWriter& stream);
    void WriteImageResourceHeader(platform::ByteWriter& stream, uint16_t id, const std::string& name);
    void WriteIptcImageResource(platform::ByteWriter& stream, const std::string& name);
    // The datasets of one tag.
    void WriteTag(platform::ByteWriter& stream, const TTag& tag);
    static void WriteDataset(platform::ByteWriter& stream, const uint8_t header[3], std::span<const uint8_t> data);

private:
    TIptcData& Iptc() const;
};

}  // namespace imagemeta
