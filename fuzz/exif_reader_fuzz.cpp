// Fuzz target: the EXIF reader on an EXIF block, then every tag's text, a
// write of the container (changed and unchanged) and a read of what was
// written. Errors of the library are expected; crashes, hangs and sanitizer
// reports are not.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagemeta/container/img_info.h"
#include "imagemeta/exif/exif_writer.h"
#include "imagemeta/utils/errors.h"

namespace {

std::vector<uint8_t> Write(imagemeta::TImgInfo& info) {
    imagemeta::TExifWriter writer(info, info.ExifData);
    writer.BigEndian = info.ExifData->BigEndian;
    platform::ByteWriter out;
    writer.WriteToStream(out, imagemeta::ifJpeg);
    return {out.data().begin() + 10, out.data().end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imagemeta;
    const std::vector<uint8_t> block(data, data + size);
    TImgInfo info;
    try {
        info.ReadExifBlock(block, size % 2 ? ifTiff : ifJpeg);
    } catch (const EImgMeta&) {
        return 0;
    }
    if (!info.ExifData) return 0;
    for (int i = 0; i < info.ExifData->TagCount(); ++i) {
        try {
            (void)info.ExifData->Tags(i)->GetAsString();
        } catch (const EImgMeta&) {}
    }
    try {
        const std::vector<uint8_t> same = Write(info);
        info.ExifData->AddTagByName("UserComment")->SetAsString("  fuzz;tags");
        const std::vector<uint8_t> changed = Write(info);
        TImgInfo back;
        back.ReadExifBlock(changed, ifJpeg);
        (void)same;
    } catch (const EImgMeta&) {}
    return 0;
}
