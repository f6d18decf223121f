#pragma once
// Inflation of DEFLATE data with a zlib wrapper, a gzip wrapper or none, as
// found in the FlateDecode streams of PDF files. The wrapper is recognised
// from the first bytes; the inner raw DEFLATE data is fed to zlib in chunks,
// and the output is capped so that a deflate bomb cannot exhaust memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formats {

inline constexpr size_t kInflateInputChunk = 131072;         // 128 KiB of input per call
inline constexpr size_t kInflateOutputChunk = 262144;        // 256 KiB of output per call
inline constexpr uint64_t kInflateMaxOutput = 256ull << 20;  // 256 MiB

// Error codes of an inflation run (LastInflateError).
enum InflateErrorCode : int32_t {
    ieNone = 0,
    ieNoProgress = 102,      // the data ended before the DEFLATE stream did
    ieStreamState = 103,     // zlib reported an inconsistent stream state
    ieDataError = 104,       // corrupt DEFLATE data
    ieOther = 106,           // any other zlib error
    ieOutputTooLarge = 107,  // the output passed the cap
    ieInitFailed = 108,      // the inflater could not be initialised
};

enum WrapperKind : int32_t { wkNone = 0, wkZlib = 1, wkGzip = 2 };

struct StreamWrapper {
    WrapperKind Kind = wkNone;
    size_t HeaderLength = 0;
    size_t TrailerLength = 0;
    size_t InnerLength = 0;  // the raw DEFLATE data between header and trailer
};

// A valid two-byte zlib header without a preset dictionary (method 8).
bool IsZlibHeader(std::span<const uint8_t> data);
bool IsGzipHeader(std::span<const uint8_t> data);
// Recognises a wrapper without a length test; false when none (or when a gzip
// header runs past the data).
bool DetectHeader(std::span<const uint8_t> data, StreamWrapper& wrapper);
// DetectHeader, but false for data shorter than 6 bytes.
bool DetectStream(std::span<const uint8_t> data, StreamWrapper& wrapper);

// Inflates raw DEFLATE data into `out`. True when the DEFLATE stream ended;
// false on corrupt or truncated data or when the output would pass `maxOutput`
// (`out` is then empty).
bool InflateRaw(std::span<const uint8_t> data, std::vector<uint8_t>& out, uint64_t maxOutput = kInflateMaxOutput);
// Detects the wrapper and inflates the inner data.
bool InflateAuto(std::span<const uint8_t> data, std::vector<uint8_t>& out, uint64_t maxOutput = kInflateMaxOutput);
// The inflated bytes; empty on any failure and for empty input.
std::vector<uint8_t> InflateBytes(std::span<const uint8_t> data, uint64_t maxOutput = kInflateMaxOutput);

// The error code of the latest run on this thread (0 after a success).
int32_t LastInflateError();

}  // namespace formats
