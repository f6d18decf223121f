// The compressed pieces of an index file taken over by a save: the input is
// the file on disk as the save finds it (the first byte picks how the new
// stream differs from the file's), damaged or not. Whatever the file and
// whatever its pieces were recorded as, the saved bytes must inflate to
// exactly the new stream.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "app/index/index_compression.h"

namespace {

constexpr uint64_t kMaxStream = 1u << 20;

// Pieces of equal length over bytes that are not a stream, each with the
// hash its window would have in `stream`: the check of a piece then runs on
// arbitrary bytes.
app::DeflatedPieces ArbitraryPieces(std::span<const uint8_t> packed, std::span<const uint8_t> stream) {
    app::DeflatedPieces pieces;
    const size_t count = stream.empty() ? 1 : (stream.size() + app::kDeflatePieceSize - 1) / app::kDeflatePieceSize;
    const size_t step = packed.size() / count;
    for (size_t k = 0; k < count; ++k)
        pieces.push_back({k * step, k + 1 == count ? packed.size() : (k + 1) * step,
                          app::WindowHash(stream, k * app::kDeflatePieceSize)});
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::span<const uint8_t> packed(data + 1, size - 1);

    std::vector<uint8_t> stream;
    app::DeflatedPieces pieces;
    try {
        const auto inflated = app::InflateRaw(packed, kMaxStream, &pieces);
        stream.assign(inflated.Bytes().begin(), inflated.Bytes().end());
        uint64_t end = 0;
        for (const auto& p : pieces) {
            if (p.begin != end || p.end < p.begin || p.end > packed.size()) std::abort();
            end = p.end;
        }
    } catch (const app::DecompressError&) {
        stream.assign(packed.begin(), packed.end());
        pieces = ArbitraryPieces(packed, stream);
    }
    // The new stream: the same, or changed in one place.
    const size_t at = stream.empty() ? 0 : (size_t(mode) * 7919) % stream.size();
    switch (mode % 4) {
        case 1:
            if (!stream.empty()) stream[at] ^= 0x20;
            break;
        case 2: stream.resize(at); break;
        case 3: stream.insert(stream.begin() + long(at), 3, uint8_t('x')); break;
        default: break;
    }

    const auto out = app::DeflateRawReusing({std::span<const uint8_t>(stream)}, {{packed, &pieces}})[0];
    const auto back = app::InflateRaw(out.packed, kMaxStream + 3);
    if (!std::equal(back.Bytes().begin(), back.Bytes().end(), stream.begin(), stream.end())) std::abort();
    return 0;
}
