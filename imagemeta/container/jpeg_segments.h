#pragma once
// The segment structure of a JPEG picture, walked the same way by the read
// and the save: fill bytes (runs of FF) before a marker are skipped, stray
// bytes before the next FF too, markers without a length (TEM, RSTn, SOI)
// stand alone, a length below 2 covers the length field only, and the walk
// ends at the start of scan, at the end of image or at the end of the data.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imagemeta {

struct JpegSegment {
    size_t Start = 0;   // first byte after the previous segment (fill bytes included)
    size_t Marker = 0;  // position of the FF before the code
    uint8_t Code = 0;
    bool HasLength = false;
    size_t PayloadStart = 0;
    size_t PayloadLength = 0;
    size_t End = 0;  // first byte after the segment

    std::span<const uint8_t> Payload(std::span<const uint8_t> data) const {
        return data.subspan(PayloadStart, PayloadLength);
    }
};

struct JpegLayout {
    std::vector<JpegSegment> Segments;
    // Where the rest (start of scan, compressed data, end of image and what
    // follows) begins, fill bytes before its marker included; the data size
    // when there is none.
    size_t TailStart = 0;
    // The code of the marker that ended the walk (DA, D9), 0 at the end of the data.
    uint8_t TailCode = 0;
    bool StrayBytes = false;
    // A segment whose length runs past the end of the data; its marker.
    bool Truncated = false;
    uint8_t TruncatedCode = 0;
    // More segments than a picture has: the walk stopped.
    bool TooManySegments = false;
};

inline constexpr size_t kMaxJpegSegments = 65536;

// The segments after SOI; the data must start FF D8.
JpegLayout WalkJpegSegments(std::span<const uint8_t> data);

}  // namespace imagemeta
