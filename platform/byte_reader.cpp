/*
 * Bounds-checked reading of a fixed byte span, and a growing byte buffer for writing, each in a
 * chosen byte order. A failed check on the reader first calls the optional error handler with a
 * message and the offset, then always throws BoundsError. Sub-readers keep the parent's byte order
 * and handler. The writer appends in its own order or in an explicit one. Its patch calls
 * overwrite bytes already written, in the writer's order.
 */
#include "platform/byte_reader.h"

#include <cstring>

namespace platform {

// 0x1234 is stored as 34 12 little-endian and as 12 34 big-endian.
void StoreU16(uint8_t* p, uint16_t v, Endian e) {
    p[e == Endian::Little ? 0 : 1] = uint8_t(v);
    p[e == Endian::Little ? 1 : 0] = uint8_t(v >> 8);
}

void StoreU32(uint8_t* p, uint32_t v, Endian e) {
    // Byte b of v, counted from the low end, goes to index b for little-endian and to 3-b for
    // big-endian.
    for (int b = 0; b < 4; ++b) p[e == Endian::Little ? b : 3 - b] = uint8_t(v >> (8 * b));
}

ByteReader::ByteReader(std::span<const uint8_t> data, Endian endian, ErrorHandler onError)
        : data_(data), endian_(endian), onError_(std::move(onError)) {}

void ByteReader::fail(const std::string& what, uint64_t offset) const {
    if (onError_) onError_(what, offset);
    // A handler that returns is a programming error; never continue past a failed check.
    throw BoundsError(what, offset);
}

void ByteReader::failPastEnd(uint64_t offset, uint64_t count) const {
    fail("read of " + std::to_string(count) + " bytes past the end of the data", offset);
}

void ByteReader::seek(uint64_t offset) {
    // An offset equal to the size is allowed and leaves the reader at the end.
    if (offset > data_.size()) fail("seek past the end of the data", offset);
    pos_ = static_cast<size_t>(offset);
}

void ByteReader::skip(uint64_t count) {
    // The check comes before pos_ moves, so a failed skip leaves the position unchanged.
    need(pos_, count);
    pos_ += static_cast<size_t>(count);
}

uint64_t ByteReader::u64() {
    uint64_t a = u32(), b = u32();
    // Both halves are read in the reader's order; in little-endian data the first word is the low
    // half.
    return endian_ == Endian::Little ? (b << 32) | a : (a << 32) | b;
}

std::string ByteReader::string(uint64_t count) {
    auto b = bytes(count);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

ByteReader ByteReader::sub(uint64_t offset, uint64_t length) const {
    return ByteReader(bytesAt(offset, length), endian_, onError_);
}

void ByteWriter::u16(uint16_t v) { endian_ == Endian::Little ? u16le(v) : u16be(v); }
void ByteWriter::u32(uint32_t v) { endian_ == Endian::Little ? u32le(v) : u32be(v); }
void ByteWriter::u16be(uint16_t v) {
    buf_.push_back(uint8_t(v >> 8));
    buf_.push_back(uint8_t(v));
}
void ByteWriter::u32be(uint32_t v) {
    u16be(uint16_t(v >> 16));
    u16be(uint16_t(v));
}
void ByteWriter::u16le(uint16_t v) {
    buf_.push_back(uint8_t(v));
    buf_.push_back(uint8_t(v >> 8));
}
void ByteWriter::u32le(uint32_t v) {
    u16le(uint16_t(v));
    u16le(uint16_t(v >> 16));
}

void ByteWriter::needPatch(size_t offset, size_t count) const {
    // The offset is compared first so size minus offset cannot wrap around; patches never grow the
    // buffer.
    if (offset > buf_.size() || buf_.size() - offset < count) throw BoundsError("patch outside the buffer", offset);
}

void ByteWriter::patchU16(size_t offset, uint16_t v) {
    needPatch(offset, 2);
    StoreU16(buf_.data() + offset, v, endian_);
}

void ByteWriter::patchU32(size_t offset, uint32_t v) {
    needPatch(offset, 4);
    StoreU32(buf_.data() + offset, v, endian_);
}

void ByteWriter::patchBytes(size_t offset, std::span<const uint8_t> b) {
    needPatch(offset, b.size());
    // An empty span may have a null data pointer, so memcpy is not called for it.
    if (!b.empty()) std::memcpy(buf_.data() + offset, b.data(), b.size());
}

void ByteWriter::patchFill(size_t offset, size_t count, uint8_t value) {
    needPatch(offset, count);
    std::memset(buf_.data() + offset, value, count);
}

// Both conversions return views of the same memory without copying, so they are valid only while
// the source lives.
std::span<const uint8_t> AsBytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

std::string_view AsChars(std::span<const uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

}  // namespace platform
