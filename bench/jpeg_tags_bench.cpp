// Tagging JPEG pictures: the read of a picture's metadata and the build of
// the new file with a changed UserComment, in memory, for a camera-sized
// picture (5 MB of scan data, EXIF with maker notes and a thumbnail, XMP,
// IPTC), and the whole write of a small picture file on disk.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "imagemeta/container/img_info.h"
#include "imagemeta/container/jpeg_tags.h"
#include "imagemeta/exif/exif_writer.h"
#include "testing/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends one JPEG marker segment: 0xFF, the code, then a big-endian two-byte length that counts
// itself and the payload but not the marker, so a 65-byte payload gets 67, written as 0x00 0x43.
void PutSegment(Bytes& out, uint8_t code, const Bytes& payload) {
    out.insert(out.end(), {0xFF, code, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// Builds the whole picture in memory: start of image, the EXIF segment from TExifWriter, then APP1
// XMP, APP13, a quantization table, a frame header, a scan header, `scanBytes` random scan bytes
// and the end marker.
Bytes CameraPicture(size_t scanBytes) {
    imagemeta::TImgInfo info;
    imagemeta::TExifData* exif = info.CreateExifData(true);
    exif->AddTagByName("Make")->SetAsString("Camera");
    exif->AddTagByName("Model")->SetAsString("Model 1");
    exif->AddTagByName("DateTimeOriginal")->SetAsString("2024-01-02 03:04:05");
    exif->AddTagByName("ExposureTime")->SetAsRational({1, 250});
    exif->AddTagByName("FNumber")->SetAsRational({28, 10});
    exif->AddTagByName("MakerNote")->SetRawData(Bytes(30000, 7));
    // The benchmarks below read this UserComment and replace it with a new list of tags.
    exif->AddTagByName("UserComment")->SetAsString("  old;tags");
    exif->AddTagByName("GPSLatitude")->SetAsFloat(48.1);
    // The thumbnail is padded to 12,000 bytes and closed with an end marker, so the EXIF carries a
    // thumbnail of some size to copy through.
    Bytes thumb = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 120, 0, 160, 1, 1, 0x11, 0};
    thumb.resize(12000, 0x55);
    thumb.insert(thumb.end(), {0xFF, 0xD9});
    platform::ByteReader t(thumb);
    exif->LoadThumbnailFromStream(t, -1, true);
    imagemeta::TExifWriter writer(info, info.ExifData);
    writer.BigEndian = true;
    platform::ByteWriter exifSegment;
    writer.WriteToStream(exifSegment, imagemeta::ifJpeg);

    // The EXIF segment written for ifJpeg goes right after the two start-of-image bytes; the other
    // segments follow it through PutSegment.
    Bytes j(2 + exifSegment.size());
    j[0] = 0xFF;
    j[1] = 0xD8;
    std::copy(exifSegment.data().begin(), exifSegment.data().end(), j.begin() + 2);
    const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/"
                            "22-rdf-syntax-ns#'><rdf:Description rdf:about=''/></rdf:RDF></x:xmpmeta>" +
                            std::string(2000, ' ');
    PutSegment(j, 0xE1, Bytes(xmp.begin(), xmp.end()));
    const std::string app13 = std::string("Photoshop 3.0") + '\0' + "8BIM" + std::string("\x04\x04\0\0\0\0\0\x0A", 8) +
                              std::string(
                                  "\x1C\x02\x19\0\x05"
                                  "hello",
                                  10);
    PutSegment(j, 0xED, Bytes(app13.begin(), app13.end()));
    PutSegment(j, 0xDB, Bytes(65, 1));
    PutSegment(j, 0xC0, {8, 0x0F, 0xA0, 0x17, 0x70, 1, 1, 0x11, 0});
    j.insert(j.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0});
    std::mt19937 rng(1);
    // Each random 0xFF is followed by a zero byte, as JPEG scan data requires, so no byte pair
    // inside the scan reads as a marker before the final end marker.
    for (size_t i = 0; i < scanBytes; ++i) {
        const uint8_t b = uint8_t(rng());
        j.push_back(b);
        if (b == 0xFF) j.push_back(0);
    }
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

void BM_ReadPictureMetadata(benchmark::State& state) {
    const Bytes picture = CameraPicture(5'000'000);
    for (auto _ : state) {
        imagemeta::TImgInfo info;
        info.LoadFromStream(picture);
        // Each pass parses the whole buffer anew, which is why the bytes processed are the
        // iterations times the picture size.
        benchmark::DoNotOptimize(info.ExifData->TagByName("UserComment")->GetAsString());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_ReadPictureMetadata);

void BM_BuildTaggedPicture(benchmark::State& state) {
    const Bytes picture = CameraPicture(5'000'000);
    for (auto _ : state) {
        imagemeta::TImgInfo info;
        info.LoadFromStream(picture);
        info.ExifData->TagByName("UserComment")->SetAsString("  a;new;list;of;tags;for;the;picture");
        // MergeJpeg builds the new file from the original bytes and the changed EXIF; the result
        // is kept from being optimized away but never written out.
        benchmark::DoNotOptimize(info.MergeJpeg(picture));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_BuildTaggedPicture);

void BM_WriteJpgKeywordsSmallFile(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string file = dir.file("picture.jpg");
    testing_support::WriteBytes(file, CameraPicture(200'000));
    int n = 0;
    // The seven tag texts come in turn, so each write changes the stored value from the one
    // before.
    for (auto _ : state)
        if (!imagemeta::WriteJpgKeywords(file, "tag" + std::to_string(n++ % 7)))
            state.SkipWithError("the write failed");
}
BENCHMARK(BM_WriteJpgKeywordsSmallFile);

}  // namespace
