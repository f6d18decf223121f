#pragma once
// Test support: builds TIFF structures byte by byte in either byte order, so
// tests can lay out directories, values and damage exactly.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace imagemeta_test {

class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian) : big_(bigEndian) {}

    std::vector<uint8_t> bytes;

    size_t pos() const { return bytes.size(); }
    // "II"/"MM", 42 and the offset of IFD0.
    TiffBuilder& header(uint32_t ifd0 = 8) {
        raw(big_ ? "MM" : "II");
        u16(42);
        return u32(ifd0);
    }
    TiffBuilder& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    TiffBuilder& u16(uint16_t v) {
        if (big_) bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
        else bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
        return *this;
    }
    TiffBuilder& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    TiffBuilder& raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    TiffBuilder& raw(std::initializer_list<uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    // A 12-byte entry whose value field holds `value` as a 32-bit number.
    TiffBuilder& entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        return u16(tag).u16(type).u32(count).u32(value);
    }
    // A 12-byte entry whose value field holds up to four bytes as they stand.
    TiffBuilder& inlineEntry(uint16_t tag, uint16_t type, uint32_t count, std::initializer_list<uint8_t> value) {
        u16(tag).u16(type).u32(count);
        std::vector<uint8_t> field(value);
        field.resize(4, 0);
        bytes.insert(bytes.end(), field.begin(), field.end());
        return *this;
    }
    TiffBuilder& patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (big_ ? 24 - 8 * i : 8 * i));
        return *this;
    }

private:
    bool big_;
};

// A tiny JPEG (2x2 pixels) for thumbnails, padded to `size` bytes when asked.
std::vector<uint8_t> TinyJpeg(size_t size = 0);

}  // namespace imagemeta_test
