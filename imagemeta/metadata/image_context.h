#pragma once
// ImageContext: what the metadata readers and writers of one picture share
// with the image container (TImgInfo is one): the name of the file, for
// messages; which kinds of metadata are read and written; and the non-fatal
// messages they leave. The kinds of metadata are named here too. A reader or
// writer gets this and the one container of its own kind (EXIF, IPTC or XMP
// data), so that it needs nothing of the image container itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imagemeta {

using TMetadataKinds = uint8_t;
inline constexpr TMetadataKinds mdkExif = 1;
inline constexpr TMetadataKinds mdkExifNoMakerNotes = 2;
inline constexpr TMetadataKinds mdkXmp = 4;
inline constexpr TMetadataKinds mdkIptc = 8;
inline constexpr TMetadataKinds mdkComment = 16;
inline constexpr TMetadataKinds kDefaultMetadataKinds = mdkExif | mdkXmp | mdkIptc | mdkComment;

// Its members are TImgInfo's, and keep their names.
class ImageContext {
public:
    std::string FileName;
    // Non-fatal messages of readers and writers; at most kMaxWarnings are kept.
    std::vector<std::string> Warnings;
    TMetadataKinds MetadataKinds = kDefaultMetadataKinds;

    static constexpr size_t kMaxWarnings = 100;
    void AddWarning(const std::string& msg);
};

}  // namespace imagemeta
