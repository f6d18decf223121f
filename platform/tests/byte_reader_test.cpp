/*
 * Tests ByteReader reading in both byte orders, its bounds checks that throw without moving the
 * position and keep offset arithmetic from wrapping, its caller-supplied error handler that
 * sub-readers inherit, and ByteWriter mixing byte orders and patching what it already wrote.
 */
#include "platform/byte_reader.h"

#include <gtest/gtest.h>

using platform::BoundsError;
using platform::ByteReader;
using platform::ByteWriter;
using platform::Endian;

TEST(ByteReader, ReadsBothByteOrders) {
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    ByteReader le(data, Endian::Little);
    // Little endian: bytes 12 34 give 0x3412, and the next four bytes, 56 78 9A BC, give
    // 0xBC9A7856.
    EXPECT_EQ(le.u16(), 0x3412);
    EXPECT_EQ(le.u32(), 0xBC9A7856u);
    ByteReader be(data, Endian::Big);
    EXPECT_EQ(be.u16(), 0x1234);
    EXPECT_EQ(be.u32(), 0x56789ABCu);
    EXPECT_EQ(be.u16be(), 0xDEF0);
    ByteReader both(data, Endian::Big);
    EXPECT_EQ(both.u64(), 0x123456789ABCDEF0ull);
    // An absolute offset: bytes 4 to 7, 9A BC DE F0, read in the reader's big-endian order.
    EXPECT_EQ(both.u32At(4), 0x9ABCDEF0u);
}

TEST(ByteReader, EveryReadPastTheEndFailsWithoutMoving) {
    const uint8_t data[] = {1, 2, 3};
    ByteReader r(data);
    r.skip(2);
    EXPECT_THROW(r.u16(), BoundsError);
    // The failed u16 left the position at 2, one byte before the end.
    EXPECT_EQ(r.pos(), 2u);
    EXPECT_THROW(r.bytes(2), BoundsError);
    EXPECT_THROW(r.seek(4), BoundsError);
    // Seeking to the size itself is allowed, because it is the end and not past it.
    EXPECT_NO_THROW(r.seek(3));
    EXPECT_TRUE(r.atEnd());
    EXPECT_THROW(r.u8(), BoundsError);
    // Offsets and lengths near the 64-bit limit must not wrap around.
    EXPECT_FALSE(r.contains(UINT64_MAX, 2));
    EXPECT_FALSE(r.contains(2, UINT64_MAX));
    EXPECT_THROW(r.bytesAt(1, UINT64_MAX), BoundsError);
    EXPECT_THROW(r.sub(2, 5), BoundsError);
}

TEST(ByteReader, UsesTheSubsystemsErrorHandler) {
    struct MyError {
        uint64_t offset;
    };
    const uint8_t data[] = {1};
    ByteReader r(data, Endian::Little, [](const std::string&, uint64_t off) { throw MyError{off}; });
    try {
        // A four-byte read at offset 1 of a one-byte buffer; the handler receives offset 1 and
        // throws its own type in place of BoundsError.
        r.u32At(1);
        FAIL();
    } catch (const MyError& e) {
        EXPECT_EQ(e.offset, 1u);
    }
    // A sub-reader keeps the handler.
    ByteReader s = r.sub(0, 1);
    EXPECT_THROW(s.u16(), MyError);
}

TEST(ByteWriter, WritesAndPatchesInEitherOrder) {
    ByteWriter w(Endian::Big);
    w.u16(0x0102);
    w.u32le(0x03040506);
    w.u8(7);
    w.alignEven();
    // The data reads 01 02 (big endian), then 06 05 04 03 (little endian), then 07, then a 0 that
    // alignEven adds to reach an even size of 8; patchU16 then overwrites the first two bytes.
    w.patchU16(0, 0xAABB);
    EXPECT_EQ(w.data(), (std::vector<uint8_t>{0xAA, 0xBB, 6, 5, 4, 3, 7, 0}));
    // Four bytes from offset 6 would need bytes 6 to 9, and there are only 8.
    EXPECT_THROW(w.patchU32(6, 1), BoundsError);
}
