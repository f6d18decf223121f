#pragma once
// TImgInfo: the metadata of one image file. It loads a JPEG or TIFF picture,
// hands each metadata segment to the reader of its kind (EXIF, XMP, IPTC),
// keeps the JPEG comment and JFIF header itself, and saves a JPEG by building
// the whole file anew in memory: every segment in its place, those whose
// container changed written from the container, every other one copied as it
// was, then the compressed image data byte for byte. The result replaces the
// file as a whole (temporary file and rename), or nothing happens.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagemeta/exif/exif_data.h"
#include "imagemeta/metadata/image_context.h"
#include "imagemeta/metadata/metadata_rw.h"
#include "imagemeta/utils/date_time.h"
#include "platform/file_identity.h"

namespace imagemeta {

class TIptcData;
class TXMPData;
class JpegMerge;
struct JpegSegment;

// Error texts of the container.
extern const char* const rsfilenotfounderror;
extern const char* const rsunknownimageformat;
extern const char* const rsimagedatafilenotspecified;
extern const char* const rsimagedatafilenotexisting;
extern const char* const rscannotsavetounknownfileformat;
extern const char* const rswritingnotimplemented;
extern const char* const rsincompletejpegsegmentheader;
extern const char* const rsjpegsegmentmarkerexpected;
extern const char* const rsjpegreadwriteerrorinsegment;
extern const char* const rsjpegcompresseddatawriting;
extern const char* const rsfileisreadonly;
extern const char* const rsjpegnoimagedata;

// FileName, Warnings, MetadataKinds and AddWarning are the ImageContext
// part, which the readers and writers of its metadata get.
class TImgInfo : public ImageContext {
public:
    TImgInfo();
    virtual ~TImgInfo();
    TImgInfo(const TImgInfo&) = delete;
    TImgInfo& operator=(const TImgInfo&) = delete;

    DateSerial FileDate = 0;
    int64_t FileSize = 0;
    // The file as it was when it was loaded; a save over it replaces only
    // that very file, unchanged (platform::FileChangedError otherwise).
    platform::FileIdentity LoadedFrom;
    TImgFormat ImgFormat = ifUnknown;
    int32_t ImgWidth = 0;
    int32_t ImgHeight = 0;
    std::vector<uint8_t> HeaderSegment;
    std::vector<uint8_t> JfxxData;
    std::string Comment;
    std::unique_ptr<TExifData> ExifData;
    std::unique_ptr<TIptcData> IptcData;
    std::unique_ptr<TXMPData> XMPData;

    // Reads the whole file and its metadata; a missing file raises
    // rsfilenotfounderror, a file that is neither JPEG nor TIFF rsunknownimageformat,
    // a file that another program changes meanwhile platform::FileChangedError.
    void LoadFromFile(const std::string& fileName);
    // Reads the metadata of the picture held in `data`.
    void LoadFromStream(std::span<const uint8_t> data);

    // Writes the picture with its metadata back to FileName.
    void Save();
    // Writes the metadata with the image data of `imgFileName` (default:
    // FileName) to `fileName`; a read-only destination raises and stays as it was.
    void SaveToFile(const std::string& fileName, const std::string& imgFileName = "");
    // The JPEG `source` with this container's metadata. `loadedSource` says
    // whether `source` is the picture this container was loaded from; its
    // segments are then kept in their places.
    std::vector<uint8_t> MergeJpeg(std::span<const uint8_t> source, bool loadedSource = true);

    TExifData* CreateExifData(bool bigEndian);
    TIptcData* CreateIptcData();
    TXMPData* CreateXmpData();
    bool HasExif() const;
    bool HasIptc() const;
    bool HasXmp() const;
    bool HasComment() const { return !Comment.empty(); }
    bool HasThumbnail() const;
    // Whether the last JPEG read came to a start of scan: a file that ends
    // before one holds no picture, however it begins.
    bool HasImageData() const { return imageData_; }

    static TImgFormat DetectImageFormat(std::span<const uint8_t> data);
    [[noreturn]] void Error(const std::string& msg) const;
    // Name, time and size of an existing file; nothing for a missing one.
    void SetFileInfo(const std::string& fileName);
    // The same for the file of that identity, opened by that name.
    void SetFileInfo(const std::string& fileName, const platform::FileIdentity& identity);

    // Reads an EXIF block (a TIFF header and its directories) into a new
    // EXIF container; a header that is not valid reads nothing. When the
    // reader raises, the container is discarded and the error passes on.
    void ReadExifBlock(std::span<const uint8_t> block, TImgFormat format);

private:
    friend class JpegMerge;

    void ReadTiff(std::span<const uint8_t> data);
    void ReadJpeg(std::span<const uint8_t> data);
    // The segments ReadJpeg takes metadata from; `index`: the segment's place.
    void ReadApp1Segment(std::span<const uint8_t> payload, size_t index);
    void ReadApp13Segment(std::span<const uint8_t> payload, size_t index);

    // Which segments of the last JPEG read the containers hold, for a save of
    // the same picture.
    struct LoadedSegments {
        static constexpr size_t kNone = SIZE_MAX;
        bool Valid = false;
        size_t SourceSize = 0;
        size_t Jfif = kNone, Exif = kNone, Xmp = kNone, Iptc = kNone, Comment = kNone;
        std::vector<uint8_t> HeaderSegment;
        std::string CommentText;
    };
    LoadedSegments loaded_;
    bool imageData_ = false;
};

}  // namespace imagemeta
