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

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    uint16_t u16le() { return u16As(Endian::Little); }
    uint16_t u16be() { return u16As(Endian::Big); }
    uint32_t u32le() { return u32As(Endian::Little); }
    uint32_t u32be() { return u32As(Endian::Big); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    // Reads `count` bytes and returns a view into the data.
    std::span<const uint8_t> bytes(uint64_t count);
    std::string string(uint64_t count);

    // Reads at an absolute offset without moving the cursor.
    uint8_t u8At(uint64_t offset) const;
    uint16_t u16At(uint64_t offset) const;
    uint32_t u32At(uint64_t offset) const;
    std::span<const uint8_t> bytesAt(uint64_t offset, uint64_t count) const;

    // A reader over [offset, offset+length) of this one, same byte order and handler.
    ByteReader sub(uint64_t offset, uint64_t length) const;

    [[noreturn]] void fail(const std::string& what, uint64_t offset) const;

private:
    uint16_t u16As(Endian e);
    uint32_t u32As(Endian e);
    void need(uint64_t offset, uint64_t count) const;

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    Endian endian_;
    ErrorHandler onError_;
};

// Decoding and encoding helpers for raw bytes already known to be in range.
uint16_t LoadU16(const uint8_t* p, Endian e);
uint32_t LoadU32(const uint8_t* p, Endian e);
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
