#pragma once
// Raw DEFLATE at level 9 with exactly zlib's bytes, faster than zlib on
// repetitive data (the index files' rows). ZlibDeflateLevel9 below is the
// plain zlib call it stands for: the reference its tests compare it with, and
// what a caller falls back to.
//
// zlib's level 9 spends nearly all its time walking hash chains: for each
// place in the data up to 4,096 earlier places with the same three-byte hash,
// one dependent memory read after another. This compressor makes the same
// choices (the same candidates in the same order, the same limits, the same
// lazy matching, blocks and Huffman codes) but keeps each hash's places side by
// side in one array, so that the candidates are read in a run the processor can
// overlap. Its output equals, byte for byte, what zlib 1.2.13's deflate makes
// with level 9, a 15-bit raw window, memory level 8 and the default strategy,
// given the dictionary and then all of the data in one call that ends with a
// sync flush (`last` false) or finishes the stream (`last` true). The tests
// compare it with zlib over many kinds of data; callers still check what it
// made by inflating it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// One compressor per thread: it keeps its buffers from one call to the next.
class Level9Deflater {
public:
    Level9Deflater();
    ~Level9Deflater();
    Level9Deflater(const Level9Deflater&) = delete;
    Level9Deflater& operator=(const Level9Deflater&) = delete;

    std::vector<uint8_t> Deflate(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last);

private:
    class State;
    std::unique_ptr<State> state_;
};

// The same with buffers of its own.
std::vector<uint8_t> DeflateLevel9(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last);

// What zlib itself makes of the same input with the same settings (through
// ZlibStream): the bytes DeflateLevel9 must equal.
std::vector<uint8_t> ZlibDeflateLevel9(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last);

}  // namespace platform
