/*
 * Warnings go to the shared ImageContext, and errors become EImgMetaReader or EImgMetaWriter
 * exceptions. The base ReadFromStream and WriteToStream only record the format.
 */
#include "imagemeta/metadata/metadata_rw.h"

#include "imagemeta/utils/errors.h"

namespace imagemeta {

void TBasicMetadataReaderWriter::LogWarning(const std::string& msg) { ImgInfo.AddWarning(msg); }

void TBasicMetadataReader::Error(const std::string& msg) { throw EImgMetaReader(msg); }

void TBasicMetadataReader::ReadFromStream(platform::ByteReader&, TImgFormat format) { ImgFormat = format; }

platform::ByteReader TBasicMetadataReader::MakeStream(std::span<const uint8_t> data, platform::Endian endian) {
    // Any read past the end raises EImgMetaReader naming the offset that failed.
    return platform::ByteReader(data, endian, [](const std::string&, uint64_t offset) {
        throw EImgMetaReader("Unexpected end of data at offset " + std::to_string(offset) + ".");
    });
}

void TBasicMetadataWriter::Error(const std::string& msg) { throw EImgMetaWriter(msg); }

void TBasicMetadataWriter::WriteToStream(platform::ByteWriter&, TImgFormat format) { ImgFormat = format; }

void TBasicMetadataWriter::UpdateSegmentSize(platform::ByteWriter& stream, int64_t segmentStart) {
    if (segmentStart < 0) return;
    // The length counts every byte after the 2-byte marker, the length field included. A marker at
    // 10 with a stream size of 30 stores 18.
    const uint64_t length = stream.size() - uint64_t(segmentStart) - 2;
    if (length > 65535) Error("Segment data size too large.");
    const platform::Endian endian = stream.endian();
    // Only the patch is big-endian; the stream's own byte order is restored after it.
    stream.setEndian(platform::Endian::Big);
    stream.patchU16(size_t(segmentStart) + 2, uint16_t(length));
    stream.setEndian(endian);
}

}  // namespace imagemeta
