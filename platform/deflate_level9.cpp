#include "platform/deflate_level9.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/zlib_stream.h"

namespace platform {

namespace {

// The parameters: a 32 KiB window held in a buffer of twice that, slid by
// half when the search nears its end; three-byte hashes of 15 bits; blocks of
// at most 16,383 symbols; level 9's lazy matching and chain limits.
constexpr uint32_t kWindowSize = 32768;
constexpr uint32_t kMinMatch = 3, kMaxMatch = 258;
constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr uint32_t kMaxDistance = kWindowSize - kMinLookahead;
constexpr uint32_t kHashBits = 15, kHashSize = 1u << kHashBits;
constexpr uint32_t kBlockSymbols = (1u << 14) - 1;
constexpr uint32_t kGoodLength = 32, kMaxLazy = 258, kNiceLength = 258, kMaxChain = 4096;
constexpr uint32_t kTooFar = 4096;

constexpr int kLiterals = 256, kLengthCodes = 29, kLCodes = kLiterals + 1 + kLengthCodes, kDCodes = 30, kBlCodes = 19;
constexpr int kEndBlock = 256, kMaxBits = 15, kMaxBlBits = 7, kHeapSize = 2 * kLCodes + 1;
constexpr int kRep3To6 = 16, kRepZero3To10 = 17, kRepZero11To138 = 18;

constexpr std::array<int, kLengthCodes> kExtraLengthBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, kDCodes> kExtraDistanceBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<int, kBlCodes> kExtraBlBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr std::array<uint8_t, kBlCodes> kBlOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

unsigned ReverseBits(unsigned code, int len) {
    unsigned r = 0;
    for (int i = 0; i < len; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

// A Huffman tree: leaves first, then the inner nodes made while it is built.
struct Tree {
    std::array<uint16_t, kHeapSize> freq{}, code{}, len{}, dad{};
};

// Codes from lengths, in the canonical order.
void AssignCodes(Tree& tree, int maxCode, const std::array<uint16_t, kMaxBits + 1>& lengthCount) {
    std::array<uint16_t, kMaxBits + 1> next{};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        code = (code + lengthCount[size_t(bits - 1)]) << 1;
        next[size_t(bits)] = uint16_t(code);
    }
    for (int n = 0; n <= maxCode; ++n) {
        const int len = tree.len[size_t(n)];
        if (len == 0) continue;
        tree.code[size_t(n)] = uint16_t(ReverseBits(next[size_t(len)]++, len));
    }
}

struct Tables {
    std::array<uint8_t, 256> lengthCode{};  // by match length - 3
    std::array<int, kLengthCodes> baseLength{};
    std::array<uint8_t, 512> distanceCode{};  // by distance - 1: [0, 256) directly, else 256 + (d >> 7)
    std::array<int, kDCodes> baseDistance{};
    Tree fixedLiterals, fixedDistances;

    Tables() {
        int length = 0, code = 0;
        for (code = 0; code < kLengthCodes - 1; ++code) {
            baseLength[size_t(code)] = length;
            for (int n = 0; n < (1 << kExtraLengthBits[size_t(code)]); ++n)
                lengthCode[size_t(length++)] = uint8_t(code);
        }
        // A match of 258 has a code of its own.
        lengthCode[size_t(length - 1)] = uint8_t(code);
        int dist = 0;
        for (code = 0; code < 16; ++code) {
            baseDistance[size_t(code)] = dist;
            for (int n = 0; n < (1 << kExtraDistanceBits[size_t(code)]); ++n)
                distanceCode[size_t(dist++)] = uint8_t(code);
        }
        dist >>= 7;
        for (; code < kDCodes; ++code) {
            baseDistance[size_t(code)] = dist << 7;
            for (int n = 0; n < (1 << (kExtraDistanceBits[size_t(code)] - 7)); ++n)
                distanceCode[size_t(256 + dist++)] = uint8_t(code);
        }
        std::array<uint16_t, kMaxBits + 1> count{};
        for (int n = 0; n < 288; ++n) {
            const int bits = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
            fixedLiterals.len[size_t(n)] = uint16_t(bits);
            ++count[size_t(bits)];
        }
        AssignCodes(fixedLiterals, kLCodes + 1, count);
        for (int n = 0; n < kDCodes; ++n) {
            fixedDistances.len[size_t(n)] = 5;
            fixedDistances.code[size_t(n)] = uint16_t(ReverseBits(unsigned(n), 5));
        }
    }
    uint8_t DistanceCode(unsigned dist) const {
        return dist < 256 ? distanceCode[dist] : distanceCode[256 + (dist >> 7)];
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(unsigned value, int bits) {
        buffer_ |= uint64_t(value) << used_;
        used_ += bits;
        while (used_ >= 8) {
            out_.push_back(uint8_t(buffer_));
            buffer_ >>= 8;
            used_ -= 8;
        }
    }
    // To the next byte boundary, with zero bits.
    void Align() {
        if (used_ > 0) out_.push_back(uint8_t(buffer_));
        buffer_ = 0;
        used_ = 0;
    }
    void Bytes(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

private:
    std::vector<uint8_t>& out_;
    uint64_t buffer_ = 0;
    int used_ = 0;
};

// How a tree is built: its leaves, the fixed tree it is weighed against (if
// any), the extra bits of its codes and its longest code.
struct TreeKind {
    int elems;
    const Tree* fixed;
    const int* extraBits;
    int extraBase;
    int maxLength;
};

class Deflater {
public:
    std::vector<uint8_t> Run(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last);

private:
    // ---- the run: the dictionary and data taken in (the dictionary's size
    // in the window returned), the state set for the first place, one place
    // (or match) at a time, the end of the block or stream.
    uint32_t Load(std::span<const uint8_t> dictionary, std::span<const uint8_t> data);
    void Begin(uint32_t dictionarySize);
    void Step();
    void Finish(bool last);
    // ---- matching
    // The longest match at strstart_ worth taking (kMinMatch - 1 for none).
    uint32_t MatchHere();
    void IndexPlaces();
    void FillWindow();
    uint32_t LongestMatch(uint32_t headIndex);
    // ---- blocks
    bool TallyLiteral(uint8_t c);
    bool TallyMatch(unsigned distance, unsigned lengthMinus3);
    void FlushBlock(bool last);
    void FlushBlock(const uint8_t* stored, uint64_t storedLength, bool last);
    void StoredBlock(const uint8_t* bytes, uint64_t length, bool last);
    void BuildTree(Tree& tree, const TreeKind& kind, int& maxCode);
    void AssignLengths(Tree& tree, const TreeKind& kind, int maxCode);
    void DownHeap(const Tree& tree, int k);
    bool Smaller(const Tree& tree, int n, int m) const {
        return tree.freq[size_t(n)] < tree.freq[size_t(m)] ||
               (tree.freq[size_t(n)] == tree.freq[size_t(m)] && depth_[size_t(n)] <= depth_[size_t(m)]);
    }
    void ScanTree(Tree& tree, int maxCode);
    void SendTree(const Tree& tree, int maxCode);
    int BuildBitLengthTree();
    void SendAllTrees(int lcodes, int dcodes, int blcodes);
    void CompressBlock(const Tree& literals, const Tree& distances);
    void SendCode(int c, const Tree& tree) { bits_->Put(tree.code[size_t(c)], tree.len[size_t(c)]); }
    void InitBlock();

    // The dictionary and the data side by side, with zeros after them: a
    // match may look past the end (it is cut to what is there).
    std::vector<uint8_t> stream_;
    uint32_t end_ = 0;  // where the data ends in stream_
    uint32_t fed_ = 0;  // how much of the stream is in the window
    // The places whose three bytes were hashed, grouped by hash in ascending
    // order: places_[first_[h], first_[h + 1]) hold those of hash h, and a
    // place p stands at places_[slot_[p]].
    std::vector<uint32_t> places_, slot_, first_;

    // The window: stream position = window position + origin_.
    uint64_t origin_ = 0;
    uint32_t strstart_ = 0, lookahead_ = 0;  // stream positions
    int64_t blockStart_ = 0;                 // stream position
    uint32_t matchLength_ = 0, prevLength_ = 0, matchStart_ = 0, prevMatch_ = 0;
    bool matchAvailable_ = false;

    // The block being gathered.
    std::vector<uint8_t> symbols_;  // (distance low, distance high, literal or length) per symbol
    uint32_t symbolCount_ = 0;
    Tree literals_, distances_, lengths_;
    int literalsMax_ = 0, distancesMax_ = 0, lengthsMax_ = 0;
    uint64_t optimalBits_ = 0, fixedBits_ = 0;
    std::array<int, kHeapSize> heap_{};
    int heapLength_ = 0, heapMax_ = 0;
    std::array<uint8_t, kHeapSize> depth_{};
    std::array<uint16_t, kMaxBits + 1> lengthCount_{};

    BitWriter* bits_ = nullptr;
};

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t HashAt(const uint8_t* p) { return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & (kHashSize - 1); }

void Deflater::IndexPlaces() {
    // Every place up to the third byte from the end is hashed, in order: the
    // earlier places of the same hash are the candidates for a match.
    const uint32_t count = end_ >= kMinMatch ? end_ - (kMinMatch - 1) : 0;
    first_.assign(kHashSize + 1, 0);
    for (uint32_t p = 0; p < count; ++p) ++first_[HashAt(&stream_[p]) + 1];
    for (uint32_t h = 0; h < kHashSize; ++h) first_[h + 1] += first_[h];
    places_.resize(count);
    slot_.resize(count);
    std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t s = next[HashAt(&stream_[p])]++;
        places_[s] = p;
        slot_[p] = s;
    }
}

void Deflater::FillWindow() {
    // The window slides by half when the search nears its end; the bytes come
    // in as far as the buffer of two windows takes them.
    do {
        const uint32_t windowAt = uint32_t(strstart_ - origin_);
        uint32_t more = 2 * kWindowSize - lookahead_ - windowAt;
        if (windowAt >= kWindowSize + kMaxDistance) {
            origin_ += kWindowSize;
            more += kWindowSize;
        }
        if (fed_ == end_) break;
        const uint32_t n = std::min(end_ - fed_, more);
        fed_ += n;
        lookahead_ += n;
    } while (lookahead_ < kMinLookahead && fed_ != end_);
}

uint32_t CommonLength(const uint8_t* a, const uint8_t* b) {
    uint32_t len = 0;
    while (len < kMaxMatch) {
        const uint64_t x = Load64(a + len) ^ Load64(b + len);
        if (x != 0) return std::min(kMaxMatch, len + uint32_t(std::countr_zero(x) / 8));
        len += 8;
    }
    return kMaxMatch;
}

// The places places[stop..head] seen from the newest down: the first of the
// greatest common length with `scan` that is longer than `bestLength`, or
// `bestLength` when none is. A length of at least `nice` ends the search.
// Kept small and apart from the rest, so that its values stay in registers.
// It starts on a cache line of its own: where its inner loop falls among the
// lines otherwise moves with any change of the code before it, and that alone
// changed the time of a save by a quarter.
[[gnu::noinline, gnu::aligned(64)]] uint32_t SearchPlaces(const uint8_t* base, const uint8_t* scan,
                                                          const uint32_t* places, uint32_t head, uint32_t stop,
                                                          uint32_t bestLength, uint32_t nice, uint32_t& matchStart) {
    const uint16_t scanStart = Load16(scan);
    uint16_t scanEnd = Load16(scan + bestLength - 1);
    const uint8_t* endAt = base + bestLength - 1;  // where a place's bytes at bestLength - 1 are
    for (uint32_t i = head + 1; i-- > stop;) {
        const uint32_t place = places[i];
        if (Load16(endAt + place) != scanEnd || Load16(base + place) != scanStart) continue;
        const uint32_t len = CommonLength(scan, base + place);
        if (len <= bestLength) continue;
        matchStart = place;
        bestLength = len;
        if (len >= nice) break;
        scanEnd = Load16(scan + bestLength - 1);
        endAt = base + bestLength - 1;
    }
    return bestLength;
}

// The longest match for strstart_ among the earlier places of its hash, newest
// first, starting at places_[headIndex]: the first of the greatest length that
// beats the previous match, looking at no more than the chain limit and, after
// the first, at none the window no longer reaches.
uint32_t Deflater::LongestMatch(uint32_t headIndex) {
    uint32_t chain = kMaxChain;
    if (prevLength_ >= kGoodLength) chain >>= 2;
    const uint32_t nice = std::min(kNiceLength, lookahead_);
    const uint32_t windowAt = uint32_t(strstart_ - origin_);
    const uint64_t limit = origin_ + (windowAt > kMaxDistance ? windowAt - kMaxDistance : 0);
    const uint8_t* const scan = stream_.data() + strstart_;
    const uint32_t* const places = places_.data();
    // The places are ascending: those the window reaches come last. Most
    // searches end at the chain limit or the oldest place of the hash, not at
    // the window's edge.
    uint32_t lo = std::max(first_[HashAt(scan)], headIndex + 1 >= chain ? headIndex + 1 - chain : 0u);
    if (places[lo] <= limit) {
        uint32_t hi = headIndex;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (places[mid] > limit)
                hi = mid;
            else
                lo = mid + 1;
        }
    }
    const uint32_t best = SearchPlaces(stream_.data(), scan, places, headIndex, lo, prevLength_, nice, matchStart_);
    return std::min(best, lookahead_);
}

void Deflater::InitBlock() {
    for (int n = 0; n < kLCodes; ++n) literals_.freq[size_t(n)] = 0;
    for (int n = 0; n < kDCodes; ++n) distances_.freq[size_t(n)] = 0;
    for (int n = 0; n < kBlCodes; ++n) lengths_.freq[size_t(n)] = 0;
    literals_.freq[kEndBlock] = 1;
    optimalBits_ = fixedBits_ = 0;
    symbolCount_ = 0;
}

bool Deflater::TallyLiteral(uint8_t c) {
    uint8_t* s = &symbols_[size_t(symbolCount_) * 3];
    s[0] = 0;
    s[1] = 0;
    s[2] = c;
    ++symbolCount_;
    ++literals_.freq[c];
    return symbolCount_ == kBlockSymbols;
}

bool Deflater::TallyMatch(unsigned distance, unsigned lengthMinus3) {
    uint8_t* s = &symbols_[size_t(symbolCount_) * 3];
    s[0] = uint8_t(distance);
    s[1] = uint8_t(distance >> 8);
    s[2] = uint8_t(lengthMinus3);
    ++symbolCount_;
    const Tables& t = TheTables();
    ++literals_.freq[size_t(t.lengthCode[lengthMinus3] + kLiterals + 1)];
    ++distances_.freq[t.DistanceCode(distance - 1)];
    return symbolCount_ == kBlockSymbols;
}

void Deflater::DownHeap(const Tree& tree, int k) {
    const int v = heap_[size_t(k)];
    int j = k << 1;
    while (j <= heapLength_) {
        if (j < heapLength_ && Smaller(tree, heap_[size_t(j + 1)], heap_[size_t(j)])) ++j;
        if (Smaller(tree, v, heap_[size_t(j)])) break;
        heap_[size_t(k)] = heap_[size_t(j)];
        k = j;
        j <<= 1;
    }
    heap_[size_t(k)] = v;
}

// Code lengths from the tree's shape, none longer than the kind allows: an
// overflow is spread over shorter codes as the canonical fix does.
void Deflater::AssignLengths(Tree& tree, const TreeKind& kind, int maxCode) {
    lengthCount_.fill(0);
    tree.len[size_t(heap_[size_t(heapMax_)])] = 0;
    int overflow = 0;
    int h;
    for (h = heapMax_ + 1; h < kHeapSize; ++h) {
        const int n = heap_[size_t(h)];
        int bits = tree.len[tree.dad[size_t(n)]] + 1;
        if (bits > kind.maxLength) bits = kind.maxLength, ++overflow;
        tree.len[size_t(n)] = uint16_t(bits);
        if (n > maxCode) continue;
        ++lengthCount_[size_t(bits)];
        const int extra = n >= kind.extraBase ? kind.extraBits[n - kind.extraBase] : 0;
        const uint64_t f = tree.freq[size_t(n)];
        optimalBits_ += f * uint64_t(bits + extra);
        if (kind.fixed) fixedBits_ += f * uint64_t(kind.fixed->len[size_t(n)] + extra);
    }
    if (overflow == 0) return;
    do {
        int bits = kind.maxLength - 1;
        while (lengthCount_[size_t(bits)] == 0) --bits;
        --lengthCount_[size_t(bits)];
        lengthCount_[size_t(bits + 1)] += 2;
        --lengthCount_[size_t(kind.maxLength)];
        overflow -= 2;
    } while (overflow > 0);
    for (int bits = kind.maxLength; bits != 0; --bits) {
        int n = lengthCount_[size_t(bits)];
        while (n != 0) {
            const int m = heap_[size_t(--h)];
            if (m > maxCode) continue;
            if (tree.len[size_t(m)] != unsigned(bits)) {
                optimalBits_ += (uint64_t(bits) - tree.len[size_t(m)]) * tree.freq[size_t(m)];
                tree.len[size_t(m)] = uint16_t(bits);
            }
            --n;
        }
    }
}

void Deflater::BuildTree(Tree& tree, const TreeKind& kind, int& maxCodeOut) {
    int maxCode = -1;
    heapLength_ = 0;
    heapMax_ = kHeapSize;
    for (int n = 0; n < kind.elems; ++n) {
        if (tree.freq[size_t(n)] != 0) {
            heap_[size_t(++heapLength_)] = maxCode = n;
            depth_[size_t(n)] = 0;
        } else {
            tree.len[size_t(n)] = 0;
        }
    }
    // At least two codes, so that a code is at least one bit long.
    while (heapLength_ < 2) {
        const int node = heap_[size_t(++heapLength_)] = maxCode < 2 ? ++maxCode : 0;
        tree.freq[size_t(node)] = 1;
        depth_[size_t(node)] = 0;
        --optimalBits_;
        if (kind.fixed) fixedBits_ -= kind.fixed->len[size_t(node)];
    }
    maxCodeOut = maxCode;
    for (int n = heapLength_ / 2; n >= 1; --n) DownHeap(tree, n);
    int node = kind.elems;
    do {
        const int n = heap_[1];
        heap_[1] = heap_[size_t(heapLength_--)];
        DownHeap(tree, 1);
        const int m = heap_[1];
        heap_[size_t(--heapMax_)] = n;
        heap_[size_t(--heapMax_)] = m;
        tree.freq[size_t(node)] = uint16_t(tree.freq[size_t(n)] + tree.freq[size_t(m)]);
        depth_[size_t(node)] = uint8_t(std::max(depth_[size_t(n)], depth_[size_t(m)]) + 1);
        tree.dad[size_t(n)] = tree.dad[size_t(m)] = uint16_t(node);
        heap_[1] = node++;
        DownHeap(tree, 1);
    } while (heapLength_ >= 2);
    heap_[size_t(--heapMax_)] = heap_[1];
    AssignLengths(tree, kind, maxCode);
    AssignCodes(tree, maxCode, lengthCount_);
}

// Walks the code lengths of `tree` as they are sent: each run of equal
// lengths once, as run(length, count, alone, previous length), `alone` when
// the run is too short for a repeat code and its lengths go one by one.
template <class Run>
void ForEachLengthRun(const Tree& tree, int maxCode, Run&& run) {
    int prevLen = -1, nextLen = tree.len[0], count = 0, maxCount = 7, minCount = 4;
    if (nextLen == 0) maxCount = 138, minCount = 3;
    for (int n = 0; n <= maxCode; ++n) {
        const int curLen = nextLen;
        nextLen = tree.len[size_t(n + 1)];
        if (++count < maxCount && curLen == nextLen) continue;
        run(curLen, count, count < minCount, prevLen);
        count = 0;
        prevLen = curLen;
        if (nextLen == 0)
            maxCount = 138, minCount = 3;
        else if (curLen == nextLen)
            maxCount = 6, minCount = 3;
        else
            maxCount = 7, minCount = 4;
    }
}

// Counts how the code lengths will be sent: runs of equal lengths as repeats.
void Deflater::ScanTree(Tree& tree, int maxCode) {
    tree.len[size_t(maxCode + 1)] = 0xffff;  // a guard
    ForEachLengthRun(tree, maxCode, [&](int len, int count, bool alone, int prevLen) {
        if (alone) {
            lengths_.freq[size_t(len)] = uint16_t(lengths_.freq[size_t(len)] + count);
        } else if (len != 0) {
            if (len != prevLen) ++lengths_.freq[size_t(len)];
            ++lengths_.freq[kRep3To6];
        } else if (count <= 10) {
            ++lengths_.freq[kRepZero3To10];
        } else {
            ++lengths_.freq[kRepZero11To138];
        }
    });
}

void Deflater::SendTree(const Tree& tree, int maxCode) {
    ForEachLengthRun(tree, maxCode, [&](int len, int count, bool alone, int prevLen) {
        if (alone) {
            do SendCode(len, lengths_);
            while (--count != 0);
        } else if (len != 0) {
            if (len != prevLen) {
                SendCode(len, lengths_);
                --count;
            }
            SendCode(kRep3To6, lengths_);
            bits_->Put(unsigned(count - 3), 2);
        } else if (count <= 10) {
            SendCode(kRepZero3To10, lengths_);
            bits_->Put(unsigned(count - 3), 3);
        } else {
            SendCode(kRepZero11To138, lengths_);
            bits_->Put(unsigned(count - 11), 7);
        }
    });
}

int Deflater::BuildBitLengthTree() {
    ScanTree(literals_, literalsMax_);
    ScanTree(distances_, distancesMax_);
    BuildTree(lengths_, TreeKind{kBlCodes, nullptr, kExtraBlBits.data(), 0, kMaxBlBits}, lengthsMax_);
    int maxIndex;
    for (maxIndex = kBlCodes - 1; maxIndex >= 3; --maxIndex)
        if (lengths_.len[kBlOrder[size_t(maxIndex)]] != 0) break;
    optimalBits_ += 3 * (uint64_t(maxIndex) + 1) + 5 + 5 + 4;
    return maxIndex;
}

void Deflater::SendAllTrees(int lcodes, int dcodes, int blcodes) {
    bits_->Put(unsigned(lcodes - 257), 5);
    bits_->Put(unsigned(dcodes - 1), 5);
    bits_->Put(unsigned(blcodes - 4), 4);
    for (int rank = 0; rank < blcodes; ++rank) bits_->Put(lengths_.len[kBlOrder[size_t(rank)]], 3);
    SendTree(literals_, lcodes - 1);
    SendTree(distances_, dcodes - 1);
}

void Deflater::CompressBlock(const Tree& literals, const Tree& distances) {
    const Tables& t = TheTables();
    for (uint32_t i = 0; i < symbolCount_; ++i) {
        const uint8_t* s = &symbols_[size_t(i) * 3];
        unsigned dist = s[0] | unsigned(s[1]) << 8;
        const unsigned lc = s[2];
        if (dist == 0) {
            SendCode(int(lc), literals);
            continue;
        }
        unsigned code = t.lengthCode[lc];
        SendCode(int(code) + kLiterals + 1, literals);
        if (const int extra = kExtraLengthBits[code]; extra != 0) bits_->Put(lc - unsigned(t.baseLength[code]), extra);
        --dist;
        code = t.DistanceCode(dist);
        SendCode(int(code), distances);
        if (const int extra = kExtraDistanceBits[code]; extra != 0)
            bits_->Put(dist - unsigned(t.baseDistance[code]), extra);
    }
    SendCode(kEndBlock, literals);
}

void Deflater::StoredBlock(const uint8_t* bytes, uint64_t length, bool last) {
    bits_->Put(last ? 1u : 0u, 3);
    bits_->Align();
    const uint8_t header[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8)};
    bits_->Bytes(header);
    if (length) bits_->Bytes({bytes, size_t(length)});
}

void Deflater::FlushBlock(const uint8_t* stored, uint64_t storedLength, bool last) {
    const Tables& t = TheTables();
    BuildTree(literals_, TreeKind{kLCodes, &t.fixedLiterals, kExtraLengthBits.data(), kLiterals + 1, kMaxBits},
              literalsMax_);
    BuildTree(distances_, TreeKind{kDCodes, &t.fixedDistances, kExtraDistanceBits.data(), 0, kMaxBits}, distancesMax_);
    const int maxIndex = BuildBitLengthTree();
    uint64_t optimalBytes = (optimalBits_ + 3 + 7) >> 3;
    const uint64_t fixedBytes = (fixedBits_ + 3 + 7) >> 3;
    if (fixedBytes <= optimalBytes) optimalBytes = fixedBytes;
    if (storedLength + 4 <= optimalBytes && stored != nullptr) {
        StoredBlock(stored, storedLength, last);
    } else if (fixedBytes == optimalBytes) {
        bits_->Put((1u << 1) + (last ? 1u : 0u), 3);
        CompressBlock(t.fixedLiterals, t.fixedDistances);
    } else {
        bits_->Put((2u << 1) + (last ? 1u : 0u), 3);
        SendAllTrees(literalsMax_ + 1, distancesMax_ + 1, maxIndex + 1);
        CompressBlock(literals_, distances_);
    }
    InitBlock();
    if (last) bits_->Align();
}

// The block from blockStart_ to strstart_; its bytes can be stored as they
// are only while they are all still in the window.
void Deflater::FlushBlock(bool last) {
    const bool inWindow = blockStart_ >= int64_t(origin_);
    FlushBlock(inWindow ? stream_.data() + blockStart_ : nullptr, uint64_t(int64_t(strstart_) - blockStart_), last);
    blockStart_ = strstart_;
}

uint32_t Deflater::Load(std::span<const uint8_t> dictionary, std::span<const uint8_t> data) {
    // Only the last window of a longer dictionary counts.
    if (dictionary.size() > kWindowSize) dictionary = dictionary.subspan(dictionary.size() - kWindowSize);
    const size_t total = dictionary.size() + data.size();
    if (total > (1u << 30)) throw std::length_error("deflate: too much data at once");
    stream_.assign(total + kMaxMatch + 16, 0);
    if (!dictionary.empty()) std::memcpy(stream_.data(), dictionary.data(), dictionary.size());
    if (!data.empty()) std::memcpy(stream_.data() + dictionary.size(), data.data(), data.size());
    end_ = uint32_t(total);
    IndexPlaces();
    return uint32_t(dictionary.size());
}

void Deflater::Begin(uint32_t dictionarySize) {
    symbols_.assign(size_t(kBlockSymbols) * 3, 0);
    InitBlock();
    // The dictionary is in the window, hashed, before the data comes.
    origin_ = 0;
    fed_ = strstart_ = dictionarySize;
    blockStart_ = strstart_;
    lookahead_ = 0;
    matchLength_ = prevLength_ = kMinMatch - 1;
    matchStart_ = prevMatch_ = 0;
    matchAvailable_ = false;
}

uint32_t Deflater::MatchHere() {
    // The newest earlier place of the same hash, unless it is gone from the
    // window or stands at its very start (which counts as none).
    if (lookahead_ < kMinMatch || prevLength_ >= kMaxLazy) return kMinMatch - 1;
    const uint32_t slot = slot_[strstart_];
    if (slot <= first_[HashAt(&stream_[strstart_])]) return kMinMatch - 1;
    const uint32_t headIndex = slot - 1;
    if (places_[headIndex] <= origin_ || strstart_ - places_[headIndex] > kMaxDistance) return kMinMatch - 1;
    const uint32_t length = LongestMatch(headIndex);
    // A match of three so far away costs more than its literals.
    return length == kMinMatch && strstart_ - matchStart_ > kTooFar ? kMinMatch - 1 : length;
}

void Deflater::Step() {
    // Lazy matching: a match found at one place is taken only if the next
    // place does not start a longer one.
    prevLength_ = matchLength_;
    prevMatch_ = matchStart_;
    matchLength_ = MatchHere();
    if (prevLength_ >= kMinMatch && matchLength_ <= prevLength_) {
        const bool full = TallyMatch(strstart_ - 1 - prevMatch_, prevLength_ - kMinMatch);
        lookahead_ -= prevLength_ - 1;
        strstart_ += prevLength_ - 1;
        matchAvailable_ = false;
        matchLength_ = kMinMatch - 1;
        if (full) FlushBlock(false);
    } else if (matchAvailable_) {
        if (TallyLiteral(stream_[strstart_ - 1])) FlushBlock(false);
        ++strstart_;
        --lookahead_;
    } else {
        matchAvailable_ = true;
        ++strstart_;
        --lookahead_;
    }
}

void Deflater::Finish(bool last) {
    if (matchAvailable_) {
        TallyLiteral(stream_[strstart_ - 1]);
        matchAvailable_ = false;
    }
    if (last) {
        FlushBlock(true);
    } else {
        if (symbolCount_) FlushBlock(false);
        StoredBlock(nullptr, 0, false);  // ends the flush on a byte boundary
    }
}

std::vector<uint8_t> Deflater::Run(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last) {
    const uint32_t dictionarySize = Load(dictionary, data);
    std::vector<uint8_t> out;
    out.reserve(data.size() / 3 + 64);
    BitWriter bits(out);
    bits_ = &bits;
    Begin(dictionarySize);
    while (true) {
        if (lookahead_ < kMinLookahead) {
            FillWindow();
            if (lookahead_ == 0) break;
        }
        Step();
    }
    Finish(last);
    bits_ = nullptr;
    return out;
}

}  // namespace

class Level9Deflater::State : public Deflater {};

Level9Deflater::Level9Deflater() : state_(std::make_unique<State>()) {}
Level9Deflater::~Level9Deflater() = default;

std::vector<uint8_t> Level9Deflater::Deflate(std::span<const uint8_t> dictionary, std::span<const uint8_t> data,
                                             bool last) {
    return state_->Run(dictionary, data, last);
}

std::vector<uint8_t> DeflateLevel9(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last) {
    return Level9Deflater().Deflate(dictionary, data, last);
}

std::vector<uint8_t> ZlibDeflateLevel9(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last) {
    ZlibStream stream = ZlibStream::RawDeflater(9);
    if (!stream.Ready()) throw std::runtime_error("deflate cannot start");
    z_stream& z = *stream;
    if (!dictionary.empty() && deflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size())) != Z_OK)
        throw std::runtime_error("deflate refused its dictionary");

    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64);
    size_t fed = 0, produced = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    while (true) {
        stream.FeedInput(data, fed);
        if (produced == out.size()) out.resize(out.size() * 2);
        z.next_out = out.data() + produced;
        z.avail_out = uInt(std::min(out.size() - produced, kZlibMaxPiece));
        const uInt room = z.avail_out;
        const int rc = deflate(&z, fed == data.size() ? flush : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        produced += room - z.avail_out;
        if (fed == data.size() && z.avail_in == 0 && (last ? rc == Z_STREAM_END : z.avail_out != 0)) break;
    }
    out.resize(produced);
    return out;
}

}  // namespace platform
