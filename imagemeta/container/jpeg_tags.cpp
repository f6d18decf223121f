#include "imagemeta/container/jpeg_tags.h"

#include <string_view>

#include "formats/outcome_of_exception.h"
#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_data.h"
#include "imagemeta/utils/errors.h"
#include "platform/file_ops.h"
#include "platform/text_compare.h"

namespace imagemeta {

namespace {

// Loads the picture; a file that only begins like a JPEG is refused.
void LoadPicture(TImgInfo& img, const std::string& FileName) {
    img.LoadFromFile(FileName);
    if (img.ImgFormat == ifJpeg && !img.HasImageData()) img.Error(rsjpegnoimagedata);
}

// Loads the picture and sets "  " + Keywords as its UserComment.
void LoadWithUserComment(TImgInfo& img, const std::string& FileName, const std::string& Keywords) {
    LoadPicture(img, FileName);
    TTag* comment = nullptr;
    if (img.HasExif()) {
        comment = img.ExifData->TagByName("UserComment");
        if (!comment) comment = img.ExifData->AddTagByName("UserComment");
    } else {
        comment = img.CreateExifData(false)->AddTagByName("UserComment");
    }
    comment->SetAsString("  " + Keywords);
}

// Saves the loaded picture over its file; what the container refuses
// becomes the outcome (I/O errors and the like pass to CatchWriteFailures).
platform::FileOutcome SaveOutcome(TImgInfo& img, const std::string& FileName) {
    using platform::FileFailure;
    using platform::FileOutcome;
    try {
        img.Save();
        return FileOutcome::Done(FileName);
    } catch (const EImgMeta& e) {
        if (img.ImgFormat == ifTiff) return FileOutcome::Failed(FileFailure::NotSupported, FileName, e.what());
        if (FileOutcome state = platform::CheckFileWritable(FileName); !state) return state;
        // The container's limits: a segment can hold at most 64 KiB.
        const bool tooLarge = std::string_view(e.what()).find("too large") != std::string_view::npos;
        return FileOutcome::Failed(tooLarge ? FileFailure::TooLarge : FileFailure::Damaged, FileName, e.what());
    }
}

}  // namespace

void ReadJpgInfo(formats::Info& info, const std::string& FileName) {
    formats::ClearInfo(info);
    info.FileType = formats::ftJpeg;
    TImgInfo img;
    // The keywords are the EXIF user comment. The XMP packet and the comment
    // segment are not parsed for them (neither can make the picture
    // unreadable); IPTC is, since a picture whose IPTC data cannot be read is
    // one the writer cannot load either.
    img.MetadataKinds = mdkExif | mdkIptc;
    LoadPicture(img, FileName);
    info.ReadFrom = img.LoadedFrom;
    if (!img.HasExif()) return;
    if (const TTag* comment = img.ExifData->TagByName("UserComment"))
        info.Keywords = platform::Trim(comment->GetAsString());
}

platform::FileOutcome WriteJpgKeywords(const std::string& FileName, const std::string& Keywords,
                                       const platform::FileIdentity& readFrom) {
    if (platform::FileOutcome state = platform::CheckFileWritable(FileName); !state) return state;
    // Another program's version is not Morvel's to judge, damaged or not.
    auto changed = [&](const platform::FileIdentity& now) { return readFrom.known() && now != readFrom; };
    if (changed(platform::IdentityOf(FileName)))
        return platform::FileOutcome::Failed(platform::FileFailure::Changed, FileName);
    return formats::CatchWriteFailures(FileName, [&] {
        TImgInfo img;
        try {
            LoadWithUserComment(img, FileName, Keywords);
        } catch (const EImgMeta& e) {
            if (changed(platform::IdentityOf(FileName)))
                return platform::FileOutcome::Failed(platform::FileFailure::Changed, FileName);
            return platform::FileOutcome::Failed(platform::FileFailure::Damaged, FileName, e.what());
        }
        if (changed(img.LoadedFrom)) return platform::FileOutcome::Failed(platform::FileFailure::Changed, FileName);
        return SaveOutcome(img, FileName);
    });
}

}  // namespace imagemeta
