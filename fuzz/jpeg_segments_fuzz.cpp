// Fuzz target: the JPEG segment walk, the read of every metadata segment and
// the save of the picture with a changed UserComment, then a read of what
// was saved. Errors of the library are expected; crashes, hangs and
// sanitizer reports are not.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagemeta/container/img_info.h"
#include "imagemeta/utils/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imagemeta;
    const std::vector<uint8_t> picture(data, data + size);
    TImgInfo info;
    try {
        info.LoadFromStream(picture);
    } catch (const EImgMeta&) {
        return 0;
    }
    try {
        const std::vector<uint8_t> same = info.MergeJpeg(picture);
        TExifData* exif = info.HasExif() ? info.ExifData.get() : info.CreateExifData(false);
        exif->AddTagByName("UserComment")->SetAsString("  fuzz;tags");
        info.Comment += "x";
        const std::vector<uint8_t> changed = info.MergeJpeg(picture);
        TImgInfo back;
        back.LoadFromStream(changed);
        (void)same;
    } catch (const EImgMeta&) {}
    return 0;
}
