#pragma once
// Test support: builds TIFF structures and JPEG pieces byte by byte, so tests
// can lay out directories, segments, values and damage exactly.

#include <cstdint>
#include <functional>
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
        if (big_)
            bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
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

using Bytes = std::vector<uint8_t>;
Bytes ToBytes(const std::string& s);
// FF, the code, the big-endian length and the payload.
Bytes Segment(uint8_t code, const Bytes& payload);
// A start of scan with some scan data, the end of image and `after` it.
Bytes ScanAndEnd(const std::string& after = "");
// SOI, then the given pieces in order.
Bytes Jpeg(std::initializer_list<Bytes> pieces);
// An IPTC dataset with a short size field.
Bytes Dataset(uint8_t record, uint8_t number, const std::string& value);
// A Photoshop image resource block, name and data padded to even sizes.
Bytes ResourceBlock(uint16_t id, const std::string& name, const Bytes& data);
// "Photoshop 3.0", a zero byte and the blocks.
Bytes App13Payload(std::initializer_list<Bytes> blocks);

// The text of the EImgMeta that `f` raises, "(no error)" when it raises none.
std::string ErrorOf(const std::function<void()>& f);

// The first EXIF block of a JPEG picture, to patch it the way damaged or
// unusual files are made: numbers in the block's byte order, offsets from
// its TIFF header.
class ExifBlockPatch {
public:
    explicit ExifBlockPatch(Bytes& jpeg);

    uint16_t U16(uint32_t at) const;
    uint32_t U32(uint32_t at) const;
    void PutU16(uint32_t at, uint16_t v);
    void PutU32(uint32_t at, uint32_t v);
    uint32_t Ifd0() const { return U32(4); }
    // The offset of the directory a LONG pointer of IFD0 (or of the Exif directory) names.
    uint32_t SubDirectory(uint16_t pointer) const;
    // The offset of the entry `tag` of the directory at `directory`.
    uint32_t Entry(uint32_t directory, uint16_t tag) const;
    // IFD1, which IFD0 links to.
    uint32_t Ifd1() const;
    // Stores the entry's number (a LONG now) as `type` with `count` values:
    // a SHORT or BYTE holds it in its first bytes, anything else keeps the four.
    void Retype(uint32_t entry, uint16_t type, uint32_t count);
    uint8_t& At(uint32_t offset) { return jpeg_.at(tiff_ + offset); }

private:
    Bytes& jpeg_;
    size_t tiff_ = 0;
    bool big_ = false;
};

}  // namespace imagemeta_test
