/*
 * Wraps one zlib stream for raw DEFLATE, compressing or decompressing: SetUp initializes it and
 * records success in ready_, End frees it only when ready, and Reset reuses it or else ends and
 * sets up anew. FeedInput hands over the next piece of a buffer.
 */
#include "platform/zlib_stream.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int kRawWindowBits = -15;  // negative: raw DEFLATE
constexpr int kMemoryLevel = 8;

}  // namespace

ZlibStream::ZlibStream(bool deflater, int level) : deflater_(deflater), level_(level) { SetUp(); }

ZlibStream::~ZlibStream() { End(); }

bool ZlibStream::SetUp() {
    z_ = z_stream{};
    const int rc = deflater_ ? deflateInit2(&z_, level_, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY)
                             : inflateInit2(&z_, kRawWindowBits);
    ready_ = rc == Z_OK;
    return ready_;
}

void ZlibStream::End() {
    if (!ready_) return;
    if (deflater_)
        deflateEnd(&z_);
    else
        inflateEnd(&z_);
    ready_ = false;
}

bool ZlibStream::Reset() {
    if (ready_ && (deflater_ ? deflateReset(&z_) : inflateReset(&z_)) == Z_OK) return true;
    End();
    return SetUp();
}

void ZlibStream::FeedInput(std::span<const uint8_t> data, size_t& fed) {
    // Input still pending is never replaced, so no bytes are skipped; fed counts the bytes already
    // handed over.
    if (z_.avail_in != 0 || fed >= data.size()) return;
    const size_t piece = std::min(data.size() - fed, kZlibMaxPiece);
    z_.next_in = const_cast<Bytef*>(data.data() + fed);
    z_.avail_in = uInt(piece);
    fed += piece;
}

}  // namespace platform
