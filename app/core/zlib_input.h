#pragma once
// What the index's zlib streams share: zlib counts bytes in uInt, so a larger
// input is handed over in pieces, and a stream is ended by a guard.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace app {

// The most zlib is handed at once, in and out.
inline constexpr size_t kZlibMaxPiece = size_t(1) << 30;

// Ends the stream (inflateEnd or deflateEnd) when it goes out of scope.
using ZStream = std::unique_ptr<z_stream, int (*)(z_stream*)>;

// Once the stream has taken all it was given, hands it the next piece of
// `data`; `fed` counts the bytes handed over so far.
inline void FeedZlibInput(z_stream& z, std::span<const uint8_t> data, size_t& fed) {
    if (z.avail_in != 0 || fed >= data.size()) return;
    const size_t piece = std::min(data.size() - fed, kZlibMaxPiece);
    z.next_in = const_cast<Bytef*>(data.data() + fed);
    z.avail_in = uInt(piece);
    fed += piece;
}

}  // namespace app
