#pragma once
// The EXIF reader: turns an EXIF block (a TIFF structure inside a JPEG APP1
// segment, or a whole TIFF file) into the tags of the container's TExifData.
// Every offset, count and length is checked against the block; directories
// are read once, nesting and the number of entries are bounded. Damage gives
// warnings, and never ends the read: a directory whose pointer holds no
// offset is not read (and the block is then not written), a thumbnail the
// container cannot hold stays in the block as it is.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "imagemeta/metadata/metadata_rw.h"
#include "imagemeta/tags/tag_def_list.h"

namespace imagemeta {

class TExifData;

// One 12-byte directory entry, numbers in machine order.
struct IfdRecord {
    uint16_t TagID = 0;
    uint16_t DataType = 0;
    uint32_t DataCount = 0;
    uint8_t ValueField[4] = {0, 0, 0, 0};
    uint32_t DataValue = 0;  // the value field as a 32-bit number
    uint64_t Position = 0;   // stream position of the entry
};

// A reader of EXIF directories into `exifData`, the picture's EXIF container
// as the picture holds it (it may be made after the reader).
class TBasicExifReader : public TBasicMetadataReader {
public:
    TBasicExifReader(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData);

    const std::unique_ptr<TExifData>& ExifData;

    int64_t TiffStart = -1;
    bool BigEndian = false;

    static constexpr int kMaxDepth = 8;
    static constexpr int kMaxDirectories = 64;
    static constexpr int kMaxEntries = 4096;

    // Reads the directory at the stream position; `directory` is its number
    // (0001 IFD0, 0002 IFD1, 8769 Exif, ...).
    virtual void ReadIFD(platform::ByteReader& stream, uint16_t directory);
    // The list position of the tag made from the entry, -1 for none.
    virtual int ReadTag(platform::ByteReader& stream, const IfdRecord& entry, std::span<const uint8_t> value,
                        uint16_t directory);
    virtual const TTagDef* FindTagDef(TagId id) const;

    // The offset a directory pointer holds, taken as other readers take it:
    // one integer of one, two or four bytes that is not negative. LONG is the
    // type the format gives pointers; BYTE, SHORT, SSHORT, SLONG and IFD are
    // read too. Nothing for text, fractions, bytes, several values or none.
    std::optional<uint32_t> PointerOffset(const IfdRecord& entry) const;

protected:
    TExifData& Exif() const;
    // Whether ReadTag follows sub-directory pointers itself.
    virtual bool FollowsSubIFDTags() const { return false; }
    // Whether the entry `tag` of `directory` is the pointer to a sub-directory.
    virtual bool IsDirectoryPointer(uint16_t /*directory*/, uint16_t /*tag*/) const { return false; }
    // Moves to a directory at TiffStart + offset and reads it, when it lies
    // inside the block.
    void ReadIFDAt(platform::ByteReader& stream, uint64_t offset, uint16_t directory, uint64_t pointerEntry);
    // The entry of `directory` at `p`, its `i`th (`walked`: the entries walked
    // so far); false when the walk of the directory ends there.
    bool ReadIFDEntry(platform::ByteReader& stream, uint64_t p, uint16_t directory, uint32_t i, uint32_t& walked);
    // Where the directory began and how many entries were walked, for a later write.
    void NoteDirectory(uint16_t directory, uint64_t start, uint32_t walked);

    std::set<uint64_t> visited_;
    int depth_ = 0;
    int entries_ = 0;
    bool entriesWarned_ = false;
};

class TExifReader : public TBasicExifReader {
public:
    TExifReader(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData);

    int64_t ThumbnailPos = -1;
    int32_t ThumbnailLen = 0;
    std::string ExifVersion;
    std::string Make;
    std::string Model;

    // Reads the 8-byte TIFF header at the stream position; true (and the
    // stream at IFD0) when it is valid.
    bool ReadTiffHeader(platform::ByteReader& stream, bool& bigEndian);
    // "Exif" and two zero bytes at the stream position: true and the stream
    // after them; false and the position unchanged otherwise.
    static bool IsExifSignature(platform::ByteReader& stream);

    void ReadFromStream(platform::ByteReader& stream, TImgFormat format) override;
    void ReadIFD(platform::ByteReader& stream, uint16_t directory) override;
    int ReadTag(platform::ByteReader& stream, const IfdRecord& entry, std::span<const uint8_t> value,
                uint16_t directory) override;
    const TTagDef* FindTagDef(TagId id) const override;

protected:
    bool FollowsSubIFDTags() const override { return true; }
    bool IsDirectoryPointer(uint16_t directory, uint16_t tag) const override;

private:
    void ReadThumbnail(platform::ByteReader& stream);
};

class TMakerNoteReader;
using MakerNoteReaderFactory = std::unique_ptr<TMakerNoteReader> (*)(ImageContext& imgInfo,
                                                                     const std::unique_ptr<TExifData>& exifData,
                                                                     int64_t tiffStart, const std::string& make,
                                                                     const std::string& model,
                                                                     const std::string& exifVersion, bool bigEndian);

// Reads maker notes of the cameras it knows into directory 927C. Its errors
// only add warnings. Without definitions (as in this system) it reads
// nothing, and the maker notes stay one raw MakerNote tag.
class TMakerNoteReader : public TBasicExifReader {
public:
    TMakerNoteReader(ImageContext& imgInfo, const std::unique_ptr<TExifData>& exifData, int64_t tiffStart,
                     const std::string& make, const std::string& model, const std::string& exifVersion, bool bigEndian);

    std::string ExifVersion;
    std::string Make;
    std::string Model;
    TTagDefList TagDefs;
    int64_t DataStart = -1;

    void Error(const std::string& msg) override;
    void ReadFromStream(platform::ByteReader& stream, TImgFormat format) override;
    const TTagDef* FindTagDef(TagId id) const override;
    virtual void GetTagDefs() {}
    virtual bool Prepare(platform::ByteReader&) { return true; }
};

struct MakerNoteReaderEntry {
    MakerNoteReaderFactory ReaderClass;
    std::string Makers;  // maker names separated by ";"
    std::string Model;
};
// Empty in this system.
std::vector<MakerNoteReaderEntry>& MakerNoteReaderRegistry();
MakerNoteReaderFactory FindMakerNoteReaderClass(const std::string& make, const std::string& model);

}  // namespace imagemeta
