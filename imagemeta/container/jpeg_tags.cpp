#include "imagemeta/container/jpeg_tags.h"

#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_data.h"

namespace imagemeta {

namespace {

std::string TrimControls(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && uint8_t(s[b]) <= 32) ++b;
    while (e > b && uint8_t(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

}  // namespace

void ReadJpgInfo(formats::Info& info, const std::string& FileName) {
    formats::ClearInfo(info);
    info.FileType = formats::ftJpeg;
    TImgInfo img;
    img.LoadFromFile(FileName);
    if (!img.HasExif()) return;
    if (const TTag* comment = img.ExifData->TagByName("UserComment")) info.Keywords = TrimControls(comment->GetAsString());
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
