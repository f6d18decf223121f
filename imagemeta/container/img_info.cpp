#include "imagemeta/container/img_info.h"

#include <sys/stat.h>

#include "imagemeta/exif/exif_reader.h"
#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/pascal_format.h"
#include "platform/file_ops.h"

namespace imagemeta {

const char* const rsfilenotfounderror = "File \"%s\" not found.";
const char* const rsunknownimageformat = "Unknown image format.";

TImgInfo::TImgInfo() = default;
TImgInfo::~TImgInfo() = default;

void TImgInfo::AddWarning(const std::string& msg) {
    if (Warnings.size() < kMaxWarnings) Warnings.push_back(msg);
    else if (Warnings.size() == kMaxWarnings) Warnings.push_back("Further warnings were not recorded.");
}

void TImgInfo::Error(const std::string& msg) const { throw EImgMeta(msg); }

TExifData* TImgInfo::CreateExifData(bool bigEndian) {
    Warnings.clear();
    ExifData = std::make_unique<TExifData>(bigEndian);
    return ExifData.get();
}

bool TImgInfo::HasExif() const { return ExifData && ExifData->TagCount() > 0; }

bool TImgInfo::HasThumbnail() const { return ExifData && ExifData->HasThumbnail(); }

TImgFormat TImgInfo::DetectImageFormat(std::span<const uint8_t> data) {
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) return ifJpeg;
    if (data.size() >= 4) {
        if (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) return ifTiff;
        if (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42) return ifTiff;
    }
    return ifUnknown;
}

void TImgInfo::SetFileInfo(const std::string& fileName) {
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) return;
    FileName = fileName;
    FileSize = int64_t(st.st_size);
    FileDate = double(st.st_mtim.tv_sec) / 86400.0 + 25569.0;
}

void TImgInfo::LoadFromFile(const std::string& fileName) {
    if (!platform::FileExists(fileName)) Error(Format(rsfilenotfounderror, {fileName}));
    Warnings.clear();
    SetFileInfo(fileName);
    const platform::MappedFile file(fileName);
    LoadFromStream(file.data());
}

void TImgInfo::LoadFromStream(std::span<const uint8_t> data) {
    Warnings.clear();
    ImgFormat = DetectImageFormat(data);
    switch (ImgFormat) {
        case ifTiff: ReadTiff(data); break;
        default: Error(rsunknownimageformat);
    }
}

void TImgInfo::ReadTiff(std::span<const uint8_t> data) { ReadExifBlock(data, ifTiff); }

void TImgInfo::ReadExifBlock(std::span<const uint8_t> block, TImgFormat format) {
    platform::ByteReader stream = TBasicMetadataReader::MakeStream(block);
    TExifReader reader(*this);
    bool bigEndian = false;
    if (!reader.ReadTiffHeader(stream, bigEndian)) return;
    const std::vector<std::string> warnings = Warnings;
    CreateExifData(bigEndian);
    Warnings = warnings;
    try {
        reader.ReadFromStream(stream, format);
    } catch (...) {
        ExifData.reset();
        throw;
    }
}

}  // namespace imagemeta
