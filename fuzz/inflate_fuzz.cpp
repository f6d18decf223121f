// Inflation with wrapper detection on arbitrary bytes.

#include <cstddef>
#include <cstdint>

#include "formats/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    formats::InflateBytes({data, size}, 16u << 20);
    return 0;
}
