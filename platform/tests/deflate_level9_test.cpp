/*
 * Checks that platform::DeflateLevel9 writes exactly the same bytes as platform::ZlibDeflateLevel9
 * for the same dictionary and data, both when the stream ends in a last block and when it ends in
 * a flush. Seeded generators build the inputs: index-like rows, random bytes over a chosen
 * alphabet, runs, far repeats and skewed letters. The tests cover small sizes around the
 * match-length limits, distinct kinds of data, ends placed around the window slides, and forty
 * generated mixtures that each split off a leading dictionary.
 */
#include "platform/deflate_level9.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Where two outputs part, for a readable failure.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // i stops at the first unequal byte or at the shorter size.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

void ExpectSameAsZlib(const std::vector<uint8_t>& dictionary, const std::vector<uint8_t>& data,
                      const std::string& what) {
    // `last` goes to both encoders alike; false is labelled "flushed" in the failure message.
    for (bool last : {false, true}) {
        const auto ours = platform::DeflateLevel9(dictionary, data, last);
        const auto theirs = platform::ZlibDeflateLevel9(dictionary, data, last);
        EXPECT_TRUE(ours == theirs) << what << (last ? " (last)" : " (flushed)") << ": "
                                    << FirstDifference(ours, theirs);
    }
}

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    // The byte is limited to 0 .. alphabet-1; a fixed seed makes the same input on every run.
    for (auto& c : b) c = uint8_t(rng() % uint32_t(alphabet));
    return b;
}

// Rows as the index stores them: small integers, repeated field names and
// paths that share long beginnings.
Bytes IndexLikeRows(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    uint32_t id = 1;
    while (b.size() < n) {
        const std::string path = "/home/user/Documents/folder-" + std::to_string(rng() % 997) + "/file-" +
                                 std::to_string(id) + (rng() % 3 ? ".pdf" : ".docx");
        // The row's id, as four little-endian bytes.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id >> (8 * i)));
        // One byte holding the path's length, cut to 8 bits, followed by a zero byte.
        b.push_back(uint8_t(path.size()));
        b.push_back(0);
        b.insert(b.end(), path.begin(), path.end());
        const uint32_t tag = rng() % 5000;
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag >> (8 * i)));
        // A flag byte that is 1 about once in seven rows.
        b.push_back(rng() % 7 == 0 ? 1 : 0);
        ++id;
    }
    // The last row usually runs past n and is cut short, so the result is exactly n bytes.
    b.resize(n);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

TEST(DeflateLevel9, SmallAndEmptyInputsMatchZlib) {
    const Bytes dictionary = IndexLikeRows(32768, 7);
    // Deflate matches are 3 to 258 bytes long and 262 is 258 + 3 + 1, so these sizes sit just
    // below, on and above those limits, with 0 as the empty input.
    for (size_t n : {0, 1, 2, 3, 4, 5, 17, 258, 259, 261, 262, 263, 300}) {
        const Bytes data = IndexLikeRows(n, uint32_t(n) + 1);
        ExpectSameAsZlib({}, data, "no dictionary, " + std::to_string(n) + " bytes");
        ExpectSameAsZlib(dictionary, data, "dictionary, " + std::to_string(n) + " bytes");
        // A dictionary of two bytes is shorter than any match.
        ExpectSameAsZlib(Bytes(dictionary.begin(), dictionary.begin() + 2), data,
                         "two-byte dictionary, " + std::to_string(n) + " bytes");
    }
}

TEST(DeflateLevel9, KindsOfDataMatchZlib) {
    struct Case {
        std::string name;
        Bytes dictionary, data;
    };
    const Bytes zeros(200000, 0);
    Bytes runs;
    // Run i is 1 + i % 300 copies of byte i % 5, so every run length from 1 to 300 appears.
    for (int i = 0; runs.size() < 150000; ++i) runs.insert(runs.end(), size_t(1 + i % 300), uint8_t(i % 5));
    Bytes text;
    const std::string words[] = {"alpha ", "beta ", "gamma;", "Invoice ", "Letters/", "2024-05-01 "};
    std::mt19937 rng(3);
    while (text.size() < 140000) {
        const auto& w = words[rng() % 6];
        text.insert(text.end(), w.begin(), w.end());
    }
    const std::vector<Case> cases = {
        {"index rows, 128 KiB after 32 KiB", IndexLikeRows(32768, 1), IndexLikeRows(131072, 2)},
        {"index rows, no dictionary", {}, IndexLikeRows(131072, 3)},
        {"large: 2 MiB of index rows, many blocks and window slides", {}, IndexLikeRows(2u << 20, 31)},
        {"zeros: matches of 258 all the way", {}, zeros},
        {"runs of every length", RandomBytes(32768, 4), runs},
        {"words", {}, text},
        {"random: stored blocks", {}, RandomBytes(140000, 5)},
        {"random after a dictionary", RandomBytes(32768, 6), RandomBytes(100000, 7)},
        {"four letters: short codes, many matches of three", {}, RandomBytes(120000, 8, 4)},
        {"sixteen letters", {}, RandomBytes(120000, 9, 16)},
        {"rows then random then rows: blocks of every type",
         {},
         Concat({IndexLikeRows(40000, 10), RandomBytes(30000, 11), IndexLikeRows(50000, 12), RandomBytes(2000, 13)})},
        {"random then rows that repeat the random part from far back",
         {},
         [&zeros] {
             Bytes r = RandomBytes(20000, 14);
             // Each repeat of r lies more than 32 KiB after the copy before it (50000 bytes after
             // the first, and more than 200000 after the second), which is beyond deflate's
             // window, so r cannot be matched against its earlier copies.
             return Concat({r, IndexLikeRows(30000, 15), r, zeros, r});
         }()},
    };
    for (const auto& c : cases) ExpectSameAsZlib(c.dictionary, c.data, c.name);
}

// The window slides by half as the search nears its end; the data ending just
// before or after a slide, with matches reaching to its last byte, is where
// the end of the window shows.
TEST(DeflateLevel9, EndsAroundTheWindowSlidingMatchZlib) {
    const Bytes dictionary = IndexLikeRows(32768, 21);
    const Bytes rows = IndexLikeRows(140000, 22);
    const Bytes random = RandomBytes(140000, 23);
    // Each multiple of 32768 together with that multiple less 262: 32506, 65274 and 98042.
    for (size_t end : {32506, 32768, 65274, 65536, 98042, 98304, 131072}) {
        for (int delta : {-300, -259, -258, -3, -1, 0, 1, 2, 3, 258, 262, 300}) {
            // The smallest n is 32506 − 300, so the signed sum never falls below zero.
            const size_t n = size_t(int64_t(end) + delta);
            // Rows follow a 32 KiB dictionary; the random bytes have none.
            ExpectSameAsZlib(dictionary, Bytes(rows.begin(), rows.begin() + long(n)),
                             "rows ending at " + std::to_string(n));
            ExpectSameAsZlib({}, Bytes(random.begin(), random.begin() + long(n)),
                             "random ending at " + std::to_string(n));
        }
    }
}

TEST(DeflateLevel9, ManyGeneratedInputsMatchZlib) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        // Pieces of rows, random bytes, repeats of earlier bytes and runs, with
        // skewed letter frequencies that make long Huffman codes.
        Bytes data;
        // Each round's data is 1 to 200000 bytes long.
        const size_t target = 1 + rng() % 200000;
        while (data.size() < target) {
            switch (rng() % 5) {
                case 0: {
                    const auto r = IndexLikeRows(1 + rng() % 5000, rng());
                    data.insert(data.end(), r.begin(), r.end());
                    break;
                }
                case 1: {
                    // Alphabets of 2 to 256 letters, so the byte statistics vary from round to
                    // round.
                    const auto r = RandomBytes(1 + rng() % 3000, rng(), 2 + int(rng() % 255));
                    data.insert(data.end(), r.begin(), r.end());
                    break;
                }
                case 2:
                    if (!data.empty()) {
                        const size_t from = rng() % data.size();
                        // Copies up to 600 bytes from a random earlier place, cut off at the
                        // current end of the data.
                        const size_t len = std::min<size_t>(data.size() - from, 1 + rng() % 600);
                        const Bytes copy(data.begin() + long(from), data.begin() + long(from + len));
                        data.insert(data.end(), copy.begin(), copy.end());
                    }
                    break;
                // A run of 1 to 700 copies of a single byte.
                case 3: data.insert(data.end(), 1 + rng() % 700, uint8_t(rng())); break;
                default: {
                    // Letter k about twice as likely as letter k + 1.
                    const size_t n = 1 + rng() % 20000;
                    for (size_t i = 0; i < n; ++i) {
                        uint8_t c = 0;
                        while (c < 40 && rng() % 2) ++c;
                        data.push_back(uint8_t('A' + c));
                    }
                }
            }
        }
        // The last piece can run past the target, so the data is cut back to it.
        data.resize(target);
        // One round in three has no dictionary; the others take up to 39999 leading bytes of the
        // data as the dictionary, so the rest can match into it.
        const size_t dictionary = rng() % 3 == 0 ? 0 : std::min<size_t>(data.size(), rng() % 40000);
        ExpectSameAsZlib(Bytes(data.begin(), data.begin() + long(dictionary)),
                         Bytes(data.begin() + long(dictionary), data.end()), "round " + std::to_string(round));
    }
}

}  // namespace
