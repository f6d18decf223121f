#pragma once
// TExifData: the EXIF metadata of one image: its tags over the EXIF
// directories, the byte order of the block, a JPEG thumbnail and the options
// that tags created by the container receive. After a read from a JPEG it
// also remembers the block as read, so that a write can change only what
// differs from it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "imagemeta/tags/tag_list.h"
#include "platform/byte_reader.h"

namespace imagemeta {

inline constexpr size_t kMaxThumbnailSize = 65000;

// The EXIF block a container was read from, as the reader saw it. Offsets
// count from the first byte of the TIFF header.
struct ExifBlockSource {
    struct Directory {
        uint32_t Offset = 0;       // where its entry count stands
        uint32_t EntriesRead = 0;  // entries the reader walked
    };
    std::vector<uint8_t> Block;
    bool BigEndian = false;
    std::map<uint16_t, Directory> Directories;    // by directory number
    std::map<uint32_t, uint16_t> PointerEntries;  // pointer entry -> directory it leads to
    std::set<uint32_t> TagEntries;                // entries that became tags
    std::vector<uint8_t> Thumbnail;               // the thumbnail as read
};

// Bits of TExifData::ExportOptions: the options that tags made by the
// container get. The bit of value 1 has no effect.
constexpr uint8_t kExportDecodeValue = 8;     // toDecodeValue
constexpr uint8_t kExportTruncateLists = 16;  // toTruncateLists
constexpr uint8_t kExportBinaryAsChars = 32;  // toBinaryAsChars

class TExifData {
public:
    explicit TExifData(bool bigEndian);
    virtual ~TExifData() = default;
    TExifData(const TExifData&) = delete;
    TExifData& operator=(const TExifData&) = delete;

    TTagList TagList;
    bool BigEndian = false;
    std::vector<uint8_t> Thumbnail;
    int ReadingDepth = 0;
    // Bits of kExportDecodeValue, kExportTruncateLists, kExportBinaryAsChars.
    uint8_t ExportOptions = 25;
    std::function<void()> OnBeginReading;
    std::function<void()> OnEndReading;
    // Set by a read of a JPEG's EXIF block.
    std::optional<ExifBlockSource> Source;
    // Sub-directories whose pointer in the block holds no offset that can be
    // followed (stored as text, as a fraction, as several values or none):
    // the read could not reach them, so the block is not written.
    std::set<uint16_t> UnreachableDirectories;
    // IFD1 names thumbnail data that Thumbnail does not hold (no JPEG, more
    // than it holds, in strips, or an IFD1 that was not read): it stays, byte
    // for byte, only where the block is written back as it was read.
    bool ThumbnailOnlyInBlock = false;

    int TagCount() const { return TagList.Count(); }
    TTag* Tags(int index) const { return TagList.Items(index); }
    TTagOptions ExportTagOptions() const;

    int IndexOfTagID(TagId id) const { return TagList.IndexOfTagID(id); }
    TTag* FindTagByID(TagId id) const;
    // The tag, created from the table when missing (none when the table has no row).
    TTag* TagByID(TagId id);
    int IndexOfTagName(std::string_view name) const;
    TTag* TagByName(std::string_view name) const;
    // The tag, created from the table when missing (none for an unknown name).
    TTag* AddTagByName(std::string_view name);
    TTag* CreateTagFromDef(const TTagDef* def);
    // Appends the tag after completing its directory chain; -1 (and the tag
    // freed) when a directory's pointer has no table row.
    int AddTag(std::unique_ptr<TTag> tag);
    int AddOrReplaceTag(std::unique_ptr<TTag> tag);
    TTag* FindParentTag(const TTag* tag) const;

    void BeginReading();
    void EndReading();

    bool HasThumbnail() const { return !Thumbnail.empty(); }
    size_t ThumbnailByteCount() const { return Thumbnail.size(); }
    // Reads a JPEG thumbnail of `size` bytes (negative: the whole stream) at
    // the stream position; with `withTags` the IFD1 tags are rebuilt for it.
    void LoadThumbnailFromStream(platform::ByteReader& stream, int64_t size, bool withTags);
    void SaveThumbnailToStream(platform::ByteWriter& stream) const;
    void RemoveThumbnailTags();
};

}  // namespace imagemeta
