#pragma once
// Compression of the index files: raw DEFLATE (no zlib header, no trailer),
// level 9, 15-bit window, memory level 8, default strategy.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace app {

// A byte buffer with a position, as the compression routines read and write it.
struct MemoryStream {
    std::vector<uint8_t> Data;
    size_t Position = 0;

    size_t Size() const { return Data.size(); }
    // Writes at the position, overwriting or extending, and moves past the bytes.
    void Write(std::span<const uint8_t> bytes);
};

// Data that does not inflate: invalid, cut before its end, or larger than allowed.
class DecompressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compresses the whole of Source (from its first byte, whatever its position)
// into Dest at Dest's position. Returns Dest's size minus Dest's position at
// entry; with RestorePosition, Dest's position goes back to its entry value.
int64_t CompressStream(const MemoryStream& Source, MemoryStream& Dest, bool RestorePosition);

// Compresses several buffers as CompressStream does, side by side on the
// machine's cores; returns the deflated bytes of each.
std::vector<std::vector<uint8_t>> DeflateRaw(const std::vector<std::span<const uint8_t>>& Sources);

// Inflates raw DEFLATE from Source's position into Dest at Dest's position,
// through a buffer of BufSize bytes (a default size when BufSize < 1; never
// more than 1 MiB). Source's position ends just after the compressed data.
// Returns and restores as CompressStream. Throws DecompressError when the data
// is invalid, ends before its final block, or inflates to more than MaxOutput bytes.
int64_t DecompressStream(MemoryStream& Source, int32_t BufSize, MemoryStream& Dest, bool RestorePosition,
                         uint64_t MaxOutput = INT32_MAX);

}  // namespace app
