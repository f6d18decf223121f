#include "imagemeta/container/jpeg_tags.h"

#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_data.h"
#include "platform/text_compare.h"

namespace imagemeta {

void ReadJpgInfo(formats::Info& info, const std::string& FileName) {
    formats::ClearInfo(info);
    info.FileType = formats::ftJpeg;
    TImgInfo img;
    img.LoadFromFile(FileName);
    if (!img.HasExif()) return;
    if (const TTag* comment = img.ExifData->TagByName("UserComment")) info.Keywords = platform::Trim(comment->GetAsString());
}

bool WriteJpgKeywords(const std::string& FileName, const std::string& Keywords) {
    TImgInfo img;
    img.LoadFromFile(FileName);
    TTag* comment = nullptr;
    if (img.HasExif()) {
        comment = img.ExifData->TagByName("UserComment");
        if (!comment) comment = img.ExifData->AddTagByName("UserComment");
    } else {
        comment = img.CreateExifData(false)->AddTagByName("UserComment");
    }
    comment->SetAsString("  " + Keywords);
    try {
        img.Save();
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace imagemeta
