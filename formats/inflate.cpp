#include "formats/inflate.h"

#include <algorithm>
#include <cstring>

#include "platform/zlib_stream.h"

namespace formats {

namespace {

thread_local int32_t LastError = ieNone;

// The inflater of a thread, set up once and reset for each run: setting one
// up (its window) and its output buffer for every stream of every document
// cost more than most streams of a document take to inflate.
struct tzflate {
    platform::ZlibStream Stream = platform::ZlibStream::RawInflater();
    int32_t ErrorCode = ieNone;
    std::vector<uint8_t> Buffer;
};

void SetInflateError(tzflate& z, int32_t code) {
    z.ErrorCode = code;
    LastError = code;
}

// This thread's inflater, ready for a new raw DEFLATE stream; null when zlib
// could not set one up.
tzflate* StartInflate() {
    static thread_local tzflate z;
    LastError = ieNone;
    z.ErrorCode = ieNone;
    if (!z.Stream.Reset()) {
        SetInflateError(z, ieInitFailed);
        return nullptr;
    }
    if (z.Buffer.size() != kInflateOutputChunk) z.Buffer.resize(kInflateOutputChunk);
    return &z;
}

int32_t MapZlibError(int rc) {
    switch (rc) {
        case Z_BUF_ERROR: return ieNoProgress;
        case Z_STREAM_ERROR: return ieStreamState;
        case Z_DATA_ERROR: return ieDataError;
        default: return ieOther;
    }
}

// Feeds one input chunk, draining the output buffer as often as it fills.
// Returns 1 at the end of the DEFLATE stream, 0 when more input is needed,
// -1 on failure.
int InflateChunk(tzflate& z, const uint8_t* chunk, size_t length, std::vector<uint8_t>& out, uint64_t maxOutput) {
    z.Stream->next_in = const_cast<Bytef*>(chunk);
    z.Stream->avail_in = uInt(length);
    for (;;) {
        z.Stream->next_out = z.Buffer.data();
        z.Stream->avail_out = uInt(z.Buffer.size());
        const int rc = inflate(&*z.Stream, Z_NO_FLUSH);
        const size_t produced = z.Buffer.size() - z.Stream->avail_out;
        if (produced > 0) {
            if (out.size() + produced > maxOutput) {
                SetInflateError(z, ieOutputTooLarge);
                return -1;
            }
            out.insert(out.end(), z.Buffer.data(), z.Buffer.data() + produced);
        }
        if (rc == Z_STREAM_END) return 1;
        if (rc == Z_BUF_ERROR) return 0;  // no progress possible: needs input
        if (rc != Z_OK) {
            SetInflateError(z, MapZlibError(rc));
            return -1;
        }
        if (z.Stream->avail_in == 0 && z.Stream->avail_out != 0) return 0;
    }
}

size_t SkipZeroTerminated(std::span<const uint8_t> data, size_t at, bool& ok) {
    while (at < data.size() && data[at] != 0) ++at;
    if (at >= data.size()) ok = false;
    return at + 1;
}

}  // namespace

bool IsZlibHeader(std::span<const uint8_t> data) {
    if (data.size() < 2) return false;
    const uint8_t cmf = data[0], flg = data[1];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7) return false;
    if (flg & 0x20) return false;  // preset dictionary
    return ((unsigned(cmf) << 8) | flg) % 31 == 0;
}

bool IsGzipHeader(std::span<const uint8_t> data) { return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B; }

bool DetectHeader(std::span<const uint8_t> data, StreamWrapper& wrapper) {
    wrapper = StreamWrapper{};
    if (IsZlibHeader(data)) {
        wrapper.Kind = wkZlib;
        wrapper.HeaderLength = 2;
        wrapper.TrailerLength = 4;
    } else if (IsGzipHeader(data)) {
        if (data.size() < 10) return false;
        const uint8_t flags = data[3];
        size_t at = 10;
        bool ok = true;
        if (flags & 4) {
            if (data.size() < at + 2) return false;
            at += 2 + (size_t(data[at]) | size_t(data[at + 1]) << 8);
        }
        if (flags & 8) at = SkipZeroTerminated(data, at, ok);
        if (flags & 16) at = SkipZeroTerminated(data, at, ok);
        if (flags & 2) at += 2;
        if (!ok || at > data.size()) return false;
        wrapper.Kind = wkGzip;
        wrapper.HeaderLength = at;
        wrapper.TrailerLength = 8;
    } else {
        return false;
    }
    const size_t around = wrapper.HeaderLength + wrapper.TrailerLength;
    // A trailer cut off by damage still leaves the DEFLATE data usable.
    wrapper.InnerLength = data.size() >= around ? data.size() - around : data.size() - wrapper.HeaderLength;
    return true;
}

bool DetectStream(std::span<const uint8_t> data, StreamWrapper& wrapper) {
    if (data.size() < 6) {
        wrapper = StreamWrapper{};
        return false;
    }
    return DetectHeader(data, wrapper);
}

bool InflateRaw(std::span<const uint8_t> data, std::vector<uint8_t>& out, uint64_t maxOutput) {
    out.clear();
    tzflate* started = StartInflate();
    if (!started) return false;
    tzflate& z = *started;
    size_t at = 0;
    int state = 0;
    while (state == 0 && at < data.size()) {
        const size_t n = std::min(kInflateInputChunk, data.size() - at);
        state = InflateChunk(z, data.data() + at, n, out, maxOutput);
        at += n;
    }
    if (state == 1) return true;
    if (state == 0) SetInflateError(z, ieNoProgress);  // the data ended inside the stream
    out.clear();
    out.shrink_to_fit();
    return false;
}

bool InflateAuto(std::span<const uint8_t> data, std::vector<uint8_t>& out, uint64_t maxOutput) {
    StreamWrapper w;
    // The trailer is not checked: inflation ends at the end of the DEFLATE
    // stream, so a missing or damaged trailer does no harm.
    if (DetectStream(data, w)) return InflateRaw(data.subspan(w.HeaderLength), out, maxOutput);
    return InflateRaw(data, out, maxOutput);
}

std::vector<uint8_t> InflateBytes(std::span<const uint8_t> data, uint64_t maxOutput) {
    std::vector<uint8_t> out;
    if (data.empty()) {
        LastError = ieNone;
        return out;
    }
    if (!InflateAuto(data, out, maxOutput)) out.clear();
    return out;
}

int32_t LastInflateError() { return LastError; }

}  // namespace formats
