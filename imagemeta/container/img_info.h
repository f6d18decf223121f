#pragma once
// TImgInfo: the metadata of one image file. It loads a JPEG or TIFF picture,
// hands each metadata block to the reader of its kind and keeps what they
// read; a save rebuilds the picture with the changed metadata.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagemeta/container/metadata_rw.h"
#include "imagemeta/exif/exif_data.h"
#include "imagemeta/utils/date_time.h"

namespace imagemeta {

using TMetadataKinds = uint8_t;
inline constexpr TMetadataKinds mdkExif = 1;
inline constexpr TMetadataKinds mdkExifNoMakerNotes = 2;
inline constexpr TMetadataKinds mdkXmp = 4;
inline constexpr TMetadataKinds mdkIptc = 8;
inline constexpr TMetadataKinds mdkComment = 16;
inline constexpr TMetadataKinds kDefaultMetadataKinds = mdkExif | mdkXmp | mdkIptc | mdkComment;

// Error texts of the container.
extern const char* const rsfilenotfounderror;
extern const char* const rsunknownimageformat;

class TImgInfo {
public:
    TImgInfo();
    virtual ~TImgInfo();
    TImgInfo(const TImgInfo&) = delete;
    TImgInfo& operator=(const TImgInfo&) = delete;

    std::string FileName;
    TDateTime FileDate = 0;
    int64_t FileSize = 0;
    TImgFormat ImgFormat = ifUnknown;
    int32_t ImgWidth = 0;
    int32_t ImgHeight = 0;
    // Non-fatal messages of readers and writers; at most kMaxWarnings are kept.
    std::vector<std::string> Warnings;
    TMetadataKinds MetadataKinds = kDefaultMetadataKinds;
    std::unique_ptr<TExifData> ExifData;

    static constexpr size_t kMaxWarnings = 100;
    void AddWarning(const std::string& msg);

    // Reads the whole file and its metadata; a missing file raises
    // rsfilenotfounderror, a file that is neither JPEG nor TIFF rsunknownimageformat.
    void LoadFromFile(const std::string& fileName);
    // Reads the metadata of the picture held in `data`.
    void LoadFromStream(std::span<const uint8_t> data);

    TExifData* CreateExifData(bool bigEndian);
    bool HasExif() const;
    bool HasThumbnail() const;

    static TImgFormat DetectImageFormat(std::span<const uint8_t> data);
    [[noreturn]] void Error(const std::string& msg) const;
    // Name, time and size of an existing file; nothing for a missing one.
    void SetFileInfo(const std::string& fileName);

    // Reads an EXIF block (a TIFF header and its directories) into a new
    // EXIF container; a header that is not valid reads nothing. When the
    // reader raises, the container is discarded and the error passes on.
    void ReadExifBlock(std::span<const uint8_t> block, TImgFormat format);

private:
    void ReadTiff(std::span<const uint8_t> data);
};

}  // namespace imagemeta
