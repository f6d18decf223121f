#pragma once
// The EXIF writer: turns the container's TExifData into one JPEG APP1
// segment ("Exif", two zero bytes and a TIFF structure).
//
// A container read from a JPEG is written by changing only what differs from
// the block as read: unchanged entries and values stay where they were (so
// maker notes, whose own offsets count from the TIFF header, keep working),
// changed values are written in place or appended, and a directory that
// gains or loses entries is written anew at the end. Any other container is
// laid out from scratch: IFD0, IFD1 with its thumbnail, then the
// sub-directories in the order of their pointers; pointers are LONG, values
// and directories start at even offsets, every count matches its bytes.
//
// A container whose read could not reach a sub-directory (its pointer holds
// no offset) is not written, nor one whose thumbnail only the block as read
// holds when the block cannot be written that way: either would be lost.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "imagemeta/metadata/metadata_rw.h"
#include "imagemeta/tags/tag.h"
#include "imagemeta/utils/value_helpers.h"

namespace imagemeta {

class TExifData;

// Writes `exifData`, the picture's EXIF container.
class TExifWriter : public TBasicMetadataWriter {
public:
    TExifWriter(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData);

    const std::unique_ptr<TExifData>& ExifData;

    bool BigEndian = false;
    int64_t TiffStart = 0;
    int64_t SegmentStart = -1;

    static constexpr uint64_t kMaxSegmentLength = 65535;

    void WriteToStream(platform::ByteWriter& stream, TImgFormat format) override;

    void WriteExifHeader(platform::ByteWriter& stream);
    void WriteTiffHeader(platform::ByteWriter& stream);
    void WriteIFD(platform::ByteWriter& stream, std::vector<int64_t>& pendingPointers, uint16_t directory);
    void WriteSubIFDs(platform::ByteWriter& stream, std::vector<int64_t>& pendingPointers);
    void WriteTag(platform::ByteWriter& stream, std::vector<uint8_t>& valueArea, uint32_t valueAreaOffset,
                  const TTag* tag);
    uint32_t OffsetFromStart(int64_t position) const;
    static bool IsWritableTag(const TTag* tag);

    // The TIFF structure of the container laid out from scratch.
    std::vector<uint8_t> BuildBlock();
    // The block read from the file with the container's changes, or nothing
    // when the container cannot be written that way.
    std::optional<std::vector<uint8_t>> UpdateSourceBlock();

private:
    TExifData& Exif() const;
    // IFD1 is written for a thumbnail or for tags of its own.
    bool HasIFD1() const;
};

}  // namespace imagemeta
