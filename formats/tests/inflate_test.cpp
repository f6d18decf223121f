/*
 * Checks InflateBytes against streams made by zlib's own deflate, and the wrapper detection behind
 * it (IsZlibHeader, DetectStream). Deflate builds raw, zlib or gzip input for a table of expected
 * texts, where empty, short, corrupt and truncated input all give an empty result. Later tests
 * cover input longer than one input chunk and the output caps, reading LastInflateError right
 * after each call.
 */
#include "formats/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

using formats::InflateBytes;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Compressed with the given window bits (-15 raw, 15 zlib, 31 gzip).
std::vector<uint8_t> Deflate(const std::string& data, int windowBits) {
    z_stream z{};
    // Level 9, memory level 8; the sign and size of windowBits choose raw, zlib or gzip framing.
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // A buffer of at least deflateBound lets the one Z_FINISH call below finish the stream, so no
    // output loop is needed; total_out then gives the length to keep.
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Text(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

std::string Noise(size_t n) {
    // A fixed seed gives the same bytes on every run; random bytes barely compress.
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

TEST(Inflate, WrappersAndEdgeCases) {
    const std::string text = "The quick brown fox jumps over the lazy dog. The quick brown fox.";
    std::vector<uint8_t> zlib = Deflate(text, 15);
    std::vector<uint8_t> badTrailer = zlib;
    // Flipping every bit of the last byte breaks the Adler-32 checksum, yet the case below still
    // expects the text.
    badTrailer.back() ^= 0xFF;
    std::vector<uint8_t> gzipNamed = Deflate(text, -15);
    {
        // A gzip member with FNAME and FCOMMENT before the raw data.
        std::vector<uint8_t> head = {0x1F, 0x8B, 8, 8 | 16, 0, 0, 0, 0, 0, 3};
        for (char c : std::string("name.txt")) head.push_back(uint8_t(c));
        head.push_back(0);
        for (char c : std::string("a comment")) head.push_back(uint8_t(c));
        head.push_back(0);
        // The 10-byte header holds magic 1F 8B, method 8, flags FNAME|FCOMMENT, zero time, extra
        // flags and OS; each string ends with a zero byte.
        gzipNamed.insert(gzipNamed.begin(), head.begin(), head.end());
        // Eight zero bytes take the place of the CRC-32 and size trailer; they do not match the
        // text, and the text is still expected.
        for (int i = 0; i < 8; ++i) gzipNamed.push_back(0);
    }
    std::vector<uint8_t> withGarbage = Deflate(text, -15);
    withGarbage.insert(withGarbage.end(), {'\r', '\n', 'x', 'y'});
    std::vector<uint8_t> truncated = Deflate(Noise(5000), -15);
    // Half of a stream of 5000 noise bytes ends inside its data.
    truncated.resize(truncated.size() / 2);

    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        std::string expected;
    } cases[] = {
        {"empty input", {}, ""},
        {"zlib wrapper", zlib, text},
        {"a wrong Adler-32 trailer is not noticed", badTrailer, text},
        {"gzip with file name and comment", gzipNamed, text},
        {"gzip wrapper from zlib", Deflate(text, 31), text},
        {"raw DEFLATE", Deflate(text, -15), text},
        {"bytes after the end of the stream are ignored", withGarbage, text},
        {"five bytes beginning with 78 9C are too short for a wrapper", {0x78, 0x9C, 0x03, 0x00, 0x00}, ""},
        {"corrupt data", Bytes("\xFF\xFF\xFF\xFF garbage that is not deflate"), ""},
        {"data that ends inside the stream", truncated, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(InflateBytes(c.input)), c.expected) << c.name;
}

TEST(Inflate, LongInputAndOutputAreComplete) {
    // Incompressible input of exactly two input chunks, and output much larger
    // than one output chunk.
    const std::string noise = Noise(formats::kInflateInputChunk * 2 - 2 - 4 - 200);
    // Five million 'a' bytes pack small but inflate to many output chunks.
    for (const std::string& data : {noise, std::string(5'000'000, 'a') + noise}) {
        const auto packed = Deflate(data, 15);
        EXPECT_EQ(Text(InflateBytes(packed)), data) << packed.size();
    }
}

TEST(Inflate, StopsPastTheOutputCap) {
    const auto bomb = Deflate(std::string(1 << 20, '\0'), -15);
    EXPECT_TRUE(InflateBytes(bomb, 1 << 16).empty());
    EXPECT_EQ(formats::LastInflateError(), formats::ieOutputTooLarge);
    // A cap equal to the output size is enough, and a successful call sets the error back to
    // ieNone.
    EXPECT_EQ(InflateBytes(bomb, 1 << 20).size(), size_t(1) << 20);
    EXPECT_EQ(formats::LastInflateError(), formats::ieNone);
}

TEST(Inflate, DefaultCapStopsADeflateBomb) {
    // 300 MiB of zeros compress to about 300 KB.
    std::string zeros(1 << 20, '\0');
    // The same 1 MiB buffer is fed 300 times, so the 300 MiB input is never held whole.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> bomb(1 << 20);
    size_t used = 0;
    for (int i = 0; i < 300; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = uInt(zeros.size());
        do {
            if (bomb.size() - used < 65536) bomb.resize(bomb.size() * 2);
            z.next_out = bomb.data() + used;
            z.avail_out = uInt(bomb.size() - used);
            // Only the last round finishes; the loop repeats while input remains, or in the last
            // round while deflate filled its whole output space and may have more.
            deflate(&z, i == 299 ? Z_FINISH : Z_NO_FLUSH);
            used = z.total_out;
        } while (z.avail_in > 0 || (i == 299 && z.avail_out == 0));
    }
    deflateEnd(&z);
    bomb.resize(used);
    EXPECT_TRUE(InflateBytes(bomb).empty());
    EXPECT_EQ(formats::LastInflateError(), formats::ieOutputTooLarge);
}

TEST(Inflate, WrapperDetection) {
    // A pair passes with method 8 and window code 0 to 7 in the first byte; the check bits make
    // the pair a multiple of 31, leaving one second byte per level with the dictionary flag clear,
    // so 8 × 4 = 32.
    int zlibPairs = 0;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const uint8_t p[2] = {uint8_t(a), uint8_t(b)};
            zlibPairs += formats::IsZlibHeader(p);
        }
    EXPECT_EQ(zlibPairs, 32);  // window codes 0 to 7, four levels each

    struct Case {
        std::vector<uint8_t> head;
        formats::WrapperKind kind;
        size_t header;
    } cases[] = {
        {{0x78, 0x01, 0, 0, 0, 0, 0, 0}, formats::wkZlib, 2},
        {{0x78, 0x02, 0, 0, 0, 0, 0, 0}, formats::wkNone, 0},
        {{0x08, 0xD7, 0, 0, 0, 0, 0, 0}, formats::wkZlib, 2},
        {{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 1, 2}, formats::wkGzip, 10},
        {{0x1F, 0x8B, 8, 4, 0, 0, 0, 0, 0, 3, 2, 0, 9, 9, 5}, formats::wkGzip, 14},
        {{0x1F, 0x8B, 8, 8, 0, 0, 0, 0, 0, 3, 'a', 'b'}, formats::wkNone, 0},  // name runs past the data
    };
    // 78 01 is 30721 = 31 × 991 and passes, 78 02 fails the check. The second gzip case sets
    // FEXTRA with length 2, so its header is 10 + 2 + 2 = 14 bytes. Failure leaves wkNone and 0.
    for (const Case& c : cases) {
        formats::StreamWrapper w;
        EXPECT_EQ(formats::DetectStream(c.head, w), c.kind != formats::wkNone);
        EXPECT_EQ(w.Kind, c.kind);
        EXPECT_EQ(w.HeaderLength, c.header);
    }
}

}  // namespace
