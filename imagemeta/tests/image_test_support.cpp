/*
 * Builds JPEG bytes piece by piece for tests: a minimal picture, marker segments, scan data, and
 * the IPTC datasets and resource blocks of an APP13 payload. The builders return new byte vectors
 * that the caller joins in order, and Jpeg puts the start-of-image marker in front of them.
 * ExifBlockPatch keeps a reference to the caller's buffer and finds the TIFF header after the
 * first Exif signature once. It then reads and writes numbers at offsets from that header, in the
 * header's byte order. ErrorOf turns an EImgMeta exception into its message text.
 */
#include "image_test_support.h"

#include <algorithm>
#include <stdexcept>

#include "imagemeta/utils/errors.h"

namespace imagemeta_test {

std::vector<uint8_t> TinyJpeg(size_t size) {
    // SOI, a baseline frame header of 2x2 pixels, one component, EOI.
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x02,
                              0x00, 0x02, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    // The padding goes in before the last two bytes, so the picture still ends with its end
    // marker. For example, a size of 20 adds 3 zero bytes, while 0 or any size up to 17 leaves the
    // 17 bytes as they are.
    if (size > j.size()) j.insert(j.end() - 2, size - j.size(), 0x00);
    return j;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Segment(uint8_t code, const Bytes& payload) {
    // The length counts its own two bytes plus the payload, stored big-endian, so a 3-byte payload
    // gives 00 05.
    Bytes b = {0xFF, code, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes ScanAndEnd(const std::string& after) {
    Bytes b = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD9};
    b.insert(b.end(), after.begin(), after.end());
    return b;
}

Bytes Jpeg(std::initializer_list<Bytes> pieces) {
    Bytes b = {0xFF, 0xD8};
    // No end marker is added here, so the pieces must supply it.
    for (const Bytes& p : pieces) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes Dataset(uint8_t record, uint8_t number, const std::string& value) {
    // Only the low 16 bits of the size are stored.
    Bytes b = {0x1C, record, number, uint8_t(value.size() >> 8), uint8_t(value.size())};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

Bytes ResourceBlock(uint16_t id, const std::string& name, const Bytes& data) {
    // The name length is a single byte.
    Bytes b = {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), uint8_t(name.size())};
    b.insert(b.end(), name.begin(), name.end());
    // The length byte and the name together are padded to an even size. An empty name therefore
    // takes two bytes, and "ab" (1 + 2 = 3) gets one pad byte.
    if ((1 + name.size()) % 2) b.push_back(0);
    const uint32_t n = uint32_t(data.size());
    b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    b.insert(b.end(), data.begin(), data.end());
    // The size field keeps the unpadded length. For example, 15 data bytes store 15, followed by
    // one pad byte.
    if (n % 2) b.push_back(0);
    return b;
}

Bytes App13Payload(std::initializer_list<Bytes> blocks) {
    // The explicit length of 14 keeps the zero byte, which a string built from the bare literal
    // would drop.
    Bytes b = ToBytes(std::string("Photoshop 3.0\0", 14));
    for (const Bytes& block : blocks) b.insert(b.end(), block.begin(), block.end());
    return b;
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const imagemeta::EImgMeta& e) {
        return e.what();
    }
    return "(no error)";
}

// Offsets are fixed once here, so they stay right only while the bytes before the block keep their
// length.
ExifBlockPatch::ExifBlockPatch(Bytes& jpeg) : jpeg_(jpeg) {
    static const std::string signature("Exif\0\0", 6);
    const auto at = std::search(jpeg.begin(), jpeg.end(), signature.begin(), signature.end());
    if (at == jpeg.end()) throw std::invalid_argument("no EXIF block");
    tiff_ = size_t(at - jpeg.begin()) + signature.size();
    // 'M' selects big-endian and any other byte selects little-endian.
    big_ = jpeg.at(tiff_) == 'M';
}

uint16_t ExifBlockPatch::U16(uint32_t at) const {
    const uint8_t a = jpeg_.at(tiff_ + at), b = jpeg_.at(tiff_ + at + 1);
    // For example, bytes 12 34 read as 0x1234 in big-endian order and as 0x3412 in little-endian
    // order.
    return uint16_t(big_ ? a << 8 | b : b << 8 | a);
}

uint32_t ExifBlockPatch::U32(uint32_t at) const {
    // In little-endian order the high half comes from the second pair of bytes.
    const uint32_t hi = U16(big_ ? at : at + 2), lo = U16(big_ ? at + 2 : at);
    return hi << 16 | lo;
}

void ExifBlockPatch::PutU16(uint32_t at, uint16_t v) {
    jpeg_.at(tiff_ + at + (big_ ? 0 : 1)) = uint8_t(v >> 8);
    jpeg_.at(tiff_ + at + (big_ ? 1 : 0)) = uint8_t(v);
}

void ExifBlockPatch::PutU32(uint32_t at, uint32_t v) {
    PutU16(big_ ? at : at + 2, uint16_t(v >> 16));
    PutU16(big_ ? at + 2 : at, uint16_t(v));
}

uint32_t ExifBlockPatch::Entry(uint32_t directory, uint16_t tag) const {
    // A directory starts with a 16-bit entry count, followed by 12-byte entries, so entry i sits
    // at directory + 2 + 12·i.
    for (uint32_t i = 0; i < U16(directory); ++i) {
        const uint32_t entry = directory + 2 + 12 * i;
        if (U16(entry) == tag) return entry;
    }
    throw std::invalid_argument("no such entry");
}

uint32_t ExifBlockPatch::SubDirectory(uint16_t pointer) const {
    // Pointer 0xA005 is looked up in the directory that 0x8769 names, and every other pointer is
    // looked up in IFD0.
    const uint32_t in = pointer == 0xA005 ? SubDirectory(0x8769) : Ifd0();
    return U32(Entry(in, pointer) + 8);
}

// The 4-byte link follows the last entry. For example, IFD0 at offset 8 with 3 entries has its
// link at 8 + 2 + 36 = 46.
uint32_t ExifBlockPatch::Ifd1() const { return U32(Ifd0() + 2 + 12 * uint32_t(U16(Ifd0()))); }

void ExifBlockPatch::Retype(uint32_t entry, uint16_t type, uint32_t count) {
    // The old value is read before the type and count are overwritten.
    const uint32_t value = U32(entry + 8);
    PutU16(entry + 2, type);
    PutU32(entry + 4, count);
    // TIFF types 3 and 8 hold 16-bit values.
    if (type == 3 || type == 8) {
        // The field is zeroed first so that its unused bytes read as zero. The low 16 bits then go
        // first, so 0x12345 becomes 0x2345.
        PutU32(entry + 8, 0);
        PutU16(entry + 8, uint16_t(value));
    } else if (type == 1 || type == 6) {
        PutU32(entry + 8, 0);
        // Only the low byte is kept, so 300 becomes 44.
        At(entry + 8) = uint8_t(value);
    }
}

}  // namespace imagemeta_test
