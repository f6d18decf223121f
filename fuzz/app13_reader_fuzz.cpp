// Fuzz target: the APP13 reader on a segment payload (Photoshop resources and
// IPTC datasets), every tag's text, and the writer on the result, changed and
// unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagemeta/container/img_info.h"
#include "imagemeta/iptc/iptc_data.h"
#include "imagemeta/iptc/iptc_rw.h"
#include "imagemeta/utils/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imagemeta;
    const std::vector<uint8_t> payload(data, data + size);
    TImgInfo info;
    info.CreateIptcData();
    try {
        TIPTCReader reader(info, info.IptcData);
        platform::ByteReader stream = TBasicMetadataReader::MakeStream(payload);
        reader.ReadFromStream(stream, ifJpeg);
    } catch (const EImgMeta&) {
        return 0;
    }
    TIptcData& iptc = *info.IptcData;
    for (int i = 0; i < iptc.TagCount(); ++i) {
        try {
            (void)iptc.TagByIndex(i)->GetAsString();
        } catch (const EImgMeta&) {}
    }
    try {
        platform::ByteWriter same;
        TIPTCWriter(info, info.IptcData).WriteToStream(same, ifJpeg);
        if (iptc.TagCount() > 0) iptc.TagByIndex(0)->SetAsString("fuzz");
        platform::ByteWriter changed;
        TIPTCWriter(info, info.IptcData).WriteToStream(changed, ifJpeg);
    } catch (const EImgMeta&) {}
    return 0;
}
