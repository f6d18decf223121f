#pragma once
// The bases of every metadata reader and writer. A reader or writer is made
// for one picture (its ImageContext and the container of its own kind) and
// one segment (or block), and is freed at once.
// Readers read from a bounds-checked view of the bytes; writers append one
// complete segment to an in-memory buffer.

#include <cstdint>
#include <string>

#include "imagemeta/metadata/image_context.h"
#include "platform/byte_reader.h"

namespace imagemeta {

enum TImgFormat : uint8_t { ifUnknown = 0, ifJpeg = 1, ifTiff = 2 };

class TBasicMetadataReaderWriter {
public:
    explicit TBasicMetadataReaderWriter(ImageContext& imgInfo) : ImgInfo(imgInfo) {}
    virtual ~TBasicMetadataReaderWriter() = default;
    TBasicMetadataReaderWriter(const TBasicMetadataReaderWriter&) = delete;
    TBasicMetadataReaderWriter& operator=(const TBasicMetadataReaderWriter&) = delete;

    // Appends a non-fatal message to the picture's warnings.
    void LogWarning(const std::string& msg);

    ImageContext& ImgInfo;
    TImgFormat ImgFormat = ifUnknown;
};

class TBasicMetadataReader : public TBasicMetadataReaderWriter {
public:
    using TBasicMetadataReaderWriter::TBasicMetadataReaderWriter;
    // Raises EImgMetaReader (a descendant may only log instead).
    virtual void Error(const std::string& msg);
    // Reads from the stream position at which the container hands the data over.
    virtual void ReadFromStream(platform::ByteReader& stream, TImgFormat format);

    // A view of `data` whose reads past the end raise EImgMetaReader.
    static platform::ByteReader MakeStream(std::span<const uint8_t> data,
                                           platform::Endian endian = platform::Endian::Big);
};

class TBasicMetadataWriter : public TBasicMetadataReaderWriter {
public:
    using TBasicMetadataReaderWriter::TBasicMetadataReaderWriter;
    // Raises EImgMetaWriter.
    [[noreturn]] virtual void Error(const std::string& msg);
    // Appends one complete segment (marker, length, payload).
    virtual void WriteToStream(platform::ByteWriter& stream, TImgFormat format);
    // Stores the length of the segment written from `segmentStart` (the
    // position of its marker) to the end of the stream, big-endian, at
    // segmentStart + 2. A negative start does nothing; a segment longer than
    // the 16-bit field can hold raises EImgMetaWriter.
    void UpdateSegmentSize(platform::ByteWriter& stream, int64_t segmentStart);
};

}  // namespace imagemeta
