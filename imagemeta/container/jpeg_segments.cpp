/*
 * Walks the segments of a JPEG from just after SOI, recording for each its start, marker, code and
 * payload bounds. It stops at a start of scan or end of image, at a segment whose length runs past
 * the data, or once kMaxJpegSegments segments are recorded. Whatever stops it sets TailStart, from
 * which the caller takes the rest of the file as one block.
 */
#include "imagemeta/container/jpeg_segments.h"

#include "platform/byte_reader.h"

namespace imagemeta {

namespace {

// Codes without a length field: 01 and D0 to D8.
bool Standalone(uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD8); }

}  // namespace

JpegLayout WalkJpegSegments(std::span<const uint8_t> data) {
    JpegLayout layout;
    // Starts at 2, past the FF D8 the caller guarantees.
    size_t p = 2;
    layout.TailStart = data.size();
    while (p < data.size()) {
        if (layout.Segments.size() >= kMaxJpegSegments) {
            layout.TooManySegments = true;
            layout.TailStart = p;
            return layout;
        }
        JpegSegment s;
        s.Start = p;
        while (p < data.size() && data[p] != 0xFF) {
            ++p;
            layout.StrayBytes = true;
        }
        while (p < data.size() && data[p] == 0xFF) ++p;
        if (p >= data.size()) break;  // fill bytes up to the end
        // Marker is the last FF of a run: for FF FF E1 it is the second FF, and the first counts
        // as fill inside Start..Marker.
        s.Marker = p - 1;
        s.Code = data[p++];
        if (s.Code == 0xDA || s.Code == 0xD9) {
            layout.TailStart = s.Start;
            layout.TailCode = s.Code;
            return layout;
        }
        if (!Standalone(s.Code)) {
            if (data.size() - p < 2) {
                layout.Truncated = true;
                layout.TruncatedCode = s.Code;
                layout.TailStart = s.Start;
                return layout;
            }
            const uint16_t length = platform::LoadU16(data.data() + p, platform::Endian::Big);
            s.HasLength = true;
            s.PayloadStart = p + 2;
            // A length of 0 or 1 leaves PayloadLength at 0, so the segment ends right after its
            // two length bytes.
            if (length >= 2) {
                s.PayloadLength = length - 2u;
                if (data.size() - s.PayloadStart < s.PayloadLength) {
                    layout.Truncated = true;
                    layout.TruncatedCode = s.Code;
                    layout.TailStart = s.Start;
                    return layout;
                }
            }
            p = s.PayloadStart + s.PayloadLength;
        }
        s.End = p;
        layout.Segments.push_back(s);
    }
    return layout;
}

}  // namespace imagemeta
