#pragma once
// Bounds-checked reading and writing of binary data in either byte order.
// Every parser reads file bytes through ByteReader: a read past the end never
// touches memory outside the span; it calls the reader's error handler, which
// throws (by default platform::BoundsError, or a subsystem's own error).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Endian { Little, Big };

class BoundsError : public std::runtime_error {
public:
    BoundsError(const std::string& what, uint64_t offset) : std::runtime_error(what), offset_(offset) {}
    uint64_t offset() const { return offset_; }

private:
    uint64_t offset_;
};

// Decoding helpers for raw bytes already known to be in range.
inline uint16_t LoadU16(const uint8_t* p, Endian e) {
    return e == Endian::Little ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t LoadU32(const uint8_t* p, Endian e) {
    if (e == Endian::Little)
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

class ByteReader {
public:
    // Called with a description and the offset of the failed access; must throw.
    using ErrorHandler = std::function<void(const std::string& what, uint64_t offset)>;

    explicit ByteReader(std::span<const uint8_t> data, Endian endian = Endian::Little, ErrorHandler onError = {});

    size_t size() const { return data_.size(); }
    size_t pos() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    Endian endian() const { return endian_; }
    void setEndian(Endian e) { endian_ = e; }
    std::span<const uint8_t> data() const { return data_; }

    // Moves to an absolute offset; offset == size() is allowed (end).
    void seek(uint64_t offset);
    void skip(uint64_t count);
    // True when [offset, offset+length) lies inside the data (64-bit safe).
    bool contains(uint64_t offset, uint64_t length) const {
        return offset <= data_.size() && length <= data_.size() - offset;
    }

    uint8_t u8() {
        need(pos_, 1);
        return data_[pos_++];
    }
    uint16_t u16() { return u16As(endian_); }
    uint32_t u32() { return u32As(endian_); }
    uint64_t u64();
    uint16_t u16le() { return u16As(Endian::Little); }
    uint16_t u16be() { return u16As(Endian::Big); }
    uint32_t u32le() { return u32As(Endian::Little); }
    uint32_t u32be() { return u32As(Endian::Big); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    // Reads `count` bytes and returns a view into the data.
    std::span<const uint8_t> bytes(uint64_t count) {
        need(pos_, count);
        const auto s = data_.subspan(pos_, static_cast<size_t>(count));
        pos_ += static_cast<size_t>(count);
        return s;
    }
    std::string string(uint64_t count);

    // Reads at an absolute offset without moving the cursor.
    uint8_t u8At(uint64_t offset) const {
        need(offset, 1);
        return data_[static_cast<size_t>(offset)];
    }
    uint16_t u16At(uint64_t offset) const {
        need(offset, 2);
        return LoadU16(data_.data() + offset, endian_);
    }
    uint32_t u32At(uint64_t offset) const {
        need(offset, 4);
        return LoadU32(data_.data() + offset, endian_);
    }
    std::span<const uint8_t> bytesAt(uint64_t offset, uint64_t count) const {
        need(offset, count);
        return data_.subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
    }

    // A reader over [offset, offset+length) of this one, same byte order and handler.
    ByteReader sub(uint64_t offset, uint64_t length) const;

    [[noreturn]] void fail(const std::string& what, uint64_t offset) const;

private:
    // The accessors above are inline: parsers call them for every field.
    uint16_t u16As(Endian e) {
        need(pos_, 2);
        const uint16_t v = LoadU16(data_.data() + pos_, e);
        pos_ += 2;
        return v;
    }
    uint32_t u32As(Endian e) {
        need(pos_, 4);
        const uint32_t v = LoadU32(data_.data() + pos_, e);
        pos_ += 4;
        return v;
    }
    void need(uint64_t offset, uint64_t count) const {
        if (!contains(offset, count)) [[unlikely]]
            failPastEnd(offset, count);
    }
    [[noreturn]] void failPastEnd(uint64_t offset, uint64_t count) const;

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    Endian endian_;
    ErrorHandler onError_;
};

// Encoding helpers for raw bytes already known to be in range (the
// decoding ones stand above ByteReader).
void StoreU16(uint8_t* p, uint16_t v, Endian e);
void StoreU32(uint8_t* p, uint32_t v, Endian e);

class ByteWriter {
public:
    explicit ByteWriter(Endian endian = Endian::Little) : endian_(endian) {}

    Endian endian() const { return endian_; }
    void setEndian(Endian e) { endian_ = e; }
    size_t size() const { return buf_.size(); }
    const std::vector<uint8_t>& data() const { return buf_; }
    std::vector<uint8_t> take() { return std::move(buf_); }

    void u8(uint8_t v) { buf_.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u16be(uint16_t v);
    void u32be(uint32_t v);
    void u16le(uint16_t v);
    void u32le(uint32_t v);
    void bytes(std::span<const uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    void bytes(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
    void fill(size_t count, uint8_t value) { buf_.insert(buf_.end(), count, value); }
    // Pads with zero bytes to an even size.
    void alignEven() {
        if (buf_.size() % 2) buf_.push_back(0);
    }

    // Overwrites already written bytes; throws BoundsError outside the buffer.
    void patchU16(size_t offset, uint16_t v);
    void patchU32(size_t offset, uint32_t v);
    void patchBytes(size_t offset, std::span<const uint8_t> b);
    void patchFill(size_t offset, size_t count, uint8_t value);

private:
    void needPatch(size_t offset, size_t count) const;

    Endian endian_;
    std::vector<uint8_t> buf_;
};

std::span<const uint8_t> AsBytes(std::string_view s);
std::string_view AsChars(std::span<const uint8_t> b);

}  // namespace platform
