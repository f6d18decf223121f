#include "tiff_builder.h"

namespace imagemeta_test {

std::vector<uint8_t> TinyJpeg(size_t size) {
    // SOI, a baseline frame header of 2x2 pixels, one component, EOI.
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x02, 0x00, 0x02,
                              0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    if (size > j.size()) j.insert(j.end() - 2, size - j.size(), 0x00);
    return j;
}

}  // namespace imagemeta_test
