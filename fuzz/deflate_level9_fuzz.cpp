// The level-9 DEFLATE engine against zlib: the first byte says
// whether the data ends the stream, the next two how much of the rest is the
// dictionary. Both must make the same bytes, and those bytes must inflate to
// the data.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/deflate_level9.h"

namespace {

std::vector<uint8_t> Inflate(std::span<const uint8_t> dictionary, std::span<const uint8_t> packed, size_t expected) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    if (!dictionary.empty() && inflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size())) != Z_OK)
        std::abort();
    std::vector<uint8_t> out(expected + 1);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool last = data[0] & 1;
    const size_t rest = size - 3;
    const size_t dictionaryLength = std::min<size_t>(rest, size_t(data[1]) | size_t(data[2]) << 8);
    const std::span<const uint8_t> dictionary(data + 3, dictionaryLength);
    const std::span<const uint8_t> input(data + 3 + dictionaryLength, rest - dictionaryLength);
    const auto ours = platform::DeflateLevel9(dictionary, input, last);
    if (ours != platform::ZlibDeflateLevel9(dictionary, input, last)) std::abort();
    const auto back =
        Inflate(dictionary.subspan(dictionary.size() - std::min<size_t>(dictionary.size(), 32768)), ours, input.size());
    if (!std::equal(back.begin(), back.end(), input.begin(), input.end())) std::abort();
    return 0;
}
