#pragma once
// Compression of the index files: raw DEFLATE (no zlib header, no trailer),
// level 9, 15-bit window, memory level 8, default strategy.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/reserved_memory.h"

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

// A stream is deflated in pieces of a fixed size (the last one shorter), each
// depending only on its own bytes, the 32 KiB before it and whether it ends
// the stream. DeflatedPieces tells where the pieces of a deflated stream lie
// in its compressed bytes, with a hash of the bytes before each: enough for
// a later compression of a changed stream to take over an unchanged piece
// instead of deflating it again.
inline constexpr size_t kDeflatePieceSize = 128 * 1024;

struct DeflatedPiece {
    uint64_t begin = 0, end = 0;  // the compressed bytes [begin, end)
    uint64_t windowHash = 0;      // WindowHash of the stream bytes before the piece
    bool operator==(const DeflatedPiece&) const = default;
};
// The pieces in stream order; a prefix of them when the rest could not be
// found. Piece i holds stream bytes [i * kDeflatePieceSize, ...).
using DeflatedPieces = std::vector<DeflatedPiece>;

// The hash of the up to 32 KiB of `stream` before `start`.
uint64_t WindowHash(std::span<const uint8_t> stream, size_t start);

// Earlier compressed bytes of a source and where their pieces lie; pieces
// empty: nothing to take over.
struct EarlierDeflate {
    std::span<const uint8_t> packed;
    const DeflatedPieces* pieces = nullptr;
};

struct DeflateOutput {
    std::vector<uint8_t> packed;
    DeflatedPieces pieces;  // every piece of `packed`
    size_t reused = 0;      // pieces taken over from the earlier bytes
    size_t deflated = 0;    // pieces deflated
};

// DeflateRaw that takes a piece's compressed bytes over from `earlier` (one
// entry per source, or none) when the earlier piece of the same number had the
// same bytes before it (by hash) and inflates, after those bytes, to exactly
// the new piece, ending where a piece must end (the stream's end for the last
// piece, else a block boundary on a byte boundary). The result is the same
// stream whatever `earlier` holds; its bytes equal DeflateRaw's as long as
// the earlier bytes came from this compression.
std::vector<DeflateOutput> DeflateRawReusing(const std::vector<std::span<const uint8_t>>& Sources,
                                             const std::vector<EarlierDeflate>& earlier);

// Where DeflateRawReusingInto puts a source's compressed bytes: told their
// size first, then handed them a piece at a time, in order.
struct PackedSink {
    std::function<void(uint64_t size)> begin;
    std::function<void(std::span<const uint8_t> bytes)> write;
};
// DeflateRawReusing for one source, its bytes handed to `sink` instead of
// kept in `packed` (left empty) and each piece let go once handed over: the
// compressed stream is never held whole beside the earlier one.
DeflateOutput DeflateRawReusingInto(std::span<const uint8_t> Source, const EarlierDeflate& earlier,
                                    const PackedSink& sink);

// Inflates raw DEFLATE from Source's position into Dest at Dest's position,
// through a buffer of BufSize bytes (a default size when BufSize < 1; never
// more than 1 MiB). Source's position ends just after the compressed data.
// Returns and restores as CompressStream. Throws DecompressError when the data
// is invalid, ends before its final block, or inflates to more than MaxOutput bytes.
int64_t DecompressStream(MemoryStream& Source, int32_t BufSize, MemoryStream& Dest, bool RestorePosition,
                         uint64_t MaxOutput = INT32_MAX);

// The bytes of an inflated stream. Address space for its largest size is
// reserved at once and only the pages written take memory, so a stream of
// hundreds of MiB grows without being copied (a doubling vector holds the old
// and the new copy at once). Where no such reservation can be had, a vector.
class InflatedBuffer {
public:
    explicit InflatedBuffer(size_t limit) : map_(limit), limit_(limit) {}
    InflatedBuffer(InflatedBuffer&& other) noexcept
            : map_(std::move(other.map_)),
              limit_(other.limit_),
              size_(std::exchange(other.size_, 0)),
              fallback_(std::move(other.fallback_)) {}
    InflatedBuffer& operator=(InflatedBuffer&&) = delete;
    InflatedBuffer(const InflatedBuffer&) = delete;
    InflatedBuffer& operator=(const InflatedBuffer&) = delete;

    std::span<const uint8_t> Bytes() const;
    // Room for n bytes after the bytes held; Took(n) adds n of them.
    uint8_t* Room(size_t n);
    void Took(size_t n) { size_ += n; }

private:
    platform::ReservedMemory map_;
    size_t limit_ = 0;
    size_t size_ = 0;
    std::vector<uint8_t> fallback_;
};

// Inflates the whole of Packed (raw DEFLATE and nothing after it). Throws
// DecompressError as DecompressStream does, and when data follows the stream.
// With `pieces`, also finds where the pieces of a stream deflated in pieces
// lie (see DeflatedPieces): as many from the start as the data shows.
InflatedBuffer InflateRaw(std::span<const uint8_t> Packed, uint64_t MaxOutput, DeflatedPieces* pieces = nullptr);

// Inflates raw DEFLATE that `read` hands over a buffer at a time (it fills
// the span it gets and returns how many bytes it put there, 0 at the end)
// into one buffer, as InflateRaw does, and hands each piece to `take` as soon
// as it is inflated: a check there that throws ends the inflate at once, so
// that no more is inflated, nor memory taken, than the bytes it passed. Throws
// DecompressError as InflateRaw does; `pieces` as InflateRaw.
InflatedBuffer InflateRawChecked(const std::function<size_t(std::span<uint8_t>)>& read, uint64_t MaxOutput,
                                 const std::function<void(std::span<const uint8_t>)>& take,
                                 DeflatedPieces* pieces = nullptr);

// Inflates raw DEFLATE that `read` hands over a buffer at a time (it fills
// the span it gets and returns how many bytes it put there, 0 at the end),
// and hands the inflated bytes to `take` a piece at a time, keeping none of
// them: a file of any size costs two small buffers. Returns the inflated
// size. Throws DecompressError as InflateRaw does.
uint64_t InflateRawPieces(const std::function<size_t(std::span<uint8_t>)>& read, uint64_t MaxOutput,
                          const std::function<void(std::span<const uint8_t>)>& take);

}  // namespace app
