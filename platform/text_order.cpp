#include "platform/text_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/fetch_ahead.h"
#include "platform/text_compare.h"

namespace platform {

bool KeySortsBefore(std::string_view a, std::string_view b) {
    const int c = CompareKey(a).compare(CompareKey(b));
    return c != 0 ? c < 0 : a < b;
}

std::vector<uint32_t> PlainTextOrder(std::span<const std::string_view> texts) {
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const std::string_view t : texts) keys.push_back(CompareKey(t));
    std::vector<uint32_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : texts[a] < texts[b];
    });
    return order;
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;
static_assert(std::endian::native == std::endian::little, "eight bytes are read as a little-endian word");

uint64_t LoadWord(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

bool IsAscii(std::string_view t) {
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) bits |= LoadWord(t.data() + i);
    for (; i < t.size(); ++i) bits |= uint8_t(t[i]);
    return (bits & kHighBits) == 0;
}

// Eight bytes of ASCII text (each below 0x80, so the sums carry into no
// other byte) in lower case, the first of them the highest.
uint64_t LowerWord(uint64_t w) {
    const uint64_t fromA = w + (0x80 - 'A') * kOnes, pastZ = w + (0x80 - 'Z' - 1) * kOnes;
    return __builtin_bswap64(w | ((fromA & ~pastZ & kHighBits) >> 2));
}

// The record of a text being sorted: 24 bytes of its key from the depth its
// run has reached (zero bytes past the key's end) as big-endian integers,
// the key's length and the text's place.
constexpr size_t kWords = 3, kWindow = 8 * kWords;
struct Record {
    uint64_t window[kWords];
    uint32_t size;
    uint32_t index;
};

// The compare keys of the texts: an ASCII text's key is its lower case, read
// from the text itself; any other text's key is made once.
class KeySource {
public:
    // Reads each text once, in order, into its record (the key's bytes from
    // its start); a text that is not ASCII has its key made then.
    KeySource(std::span<const std::string_view> texts, Record* records) : texts_(texts) {
        FetchingAhead<kTextBytesAhead>(
            texts.size(), [&](size_t i) { platform::Fetch(texts[i].data()); },
            [&](size_t i) {
                if (!IsAscii(texts[i])) {
                    if (made_.empty()) made_.resize(texts.size(), 0);
                    keys_.push_back(CompareKey(texts[i]));
                    made_[i] = uint32_t(keys_.size());
                }
                Fill(records[i], uint32_t(i), 0);
            });
    }
    std::string_view Text(uint32_t i) const { return texts_[i]; }
    std::string_view Key(uint32_t i) const { return Lowered(i) ? texts_[i] : std::string_view(keys_[made_[i] - 1]); }
    // Starts fetching the key's bytes from `depth` on.
    void Fetch(uint32_t i, size_t depth) const {
        const std::string_view key = Key(i);
        if (depth < key.size()) platform::Fetch(key.data() + depth);
    }
    // The record of text i with its key's bytes from `depth` on.
    void Fill(Record& r, uint32_t i, size_t depth) const {
        const std::string_view key = Key(i);
        char bytes[kWindow] = {};
        if (depth < key.size()) std::memcpy(bytes, key.data() + depth, std::min(kWindow, key.size() - depth));
        const bool lowered = Lowered(i);
        for (size_t w = 0; w < kWords; ++w) {
            const uint64_t v = LoadWord(bytes + 8 * w);
            r.window[w] = lowered ? LowerWord(v) : __builtin_bswap64(v);
        }
        r.size = uint32_t(key.size());
        r.index = i;
    }
    // The keys of a and b compared from `depth` on (they agree before it).
    int CompareFrom(uint32_t a, uint32_t b, size_t depth) const {
        const size_t sa = Key(a).size(), sb = Key(b).size(), n = std::min(sa, sb);
        Record x, y;
        for (; depth < n; depth += kWindow) {
            Fill(x, a, depth);
            Fill(y, b, depth);
            for (size_t w = 0; w < kWords; ++w)
                if (x.window[w] != y.window[w]) return x.window[w] < y.window[w] ? -1 : 1;
        }
        return sa == sb ? 0 : (sa < sb ? -1 : 1);
    }

private:
    bool Lowered(uint32_t i) const { return made_.empty() || made_[i] == 0; }

    std::span<const std::string_view> texts_;
    std::vector<uint32_t> made_;  // 1 + the place of a made key; 0: the text's lower case
    std::vector<std::string> keys_;
};

uint8_t ByteAt(const Record& r, size_t at) { return uint8_t(r.window[at / 8] >> (56 - 8 * (at % 8))); }

// Sorts records by their keys, then their texts, then their places (the
// order of a stable sort), and marks each place in the order whose text
// equals the one before it. A pass by bytes moves a run's records to the
// other of two arrays and back at the next (a run knows where it lies); a
// record whose place is settled goes back to the first array.
class RecordSort {
public:
    RecordSort(const KeySource& keys, std::span<Record> records)
            : keys_(keys), records_(records.data()), size_(records.size()), same_(records.size(), 0) {}

    void Sort() {
        std::vector<Run> runs = {{0, size_, 0, false, kUnknown}};
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            if (run.end - run.begin <= kSmallRun) {
                SortWhole(run);
                continue;
            }
            const size_t at = run.differAt != kUnknown ? run.differAt : FirstDifference(run);
            if (at < kWindow) {
                Partition(run, at, runs);
            } else if (Spent(run)) {
                SortWhole(run);
            } else {
                const Run deeper = {run.begin, run.end, run.depth + kWindow, run.inBuffer, kUnknown};
                Refill(deeper);
                runs.push_back(deeper);
            }
        }
    }
    // 1 where the text at that place in the order equals the one before it.
    const std::vector<uint8_t>& SameAsBefore() const { return same_; }

private:
    // Below this many records a comparison sort is quicker than a pass by bytes.
    static constexpr size_t kSmallRun = 40;

    struct Run {
        size_t begin, end, depth;
        bool inBuffer;
        size_t differAt = kUnknown;  // the first byte in which its windows differ, when known
    };
    static constexpr size_t kUnknown = ~size_t(0);
    Record* First(const Run& run) const { return (run.inBuffer ? buffer_.get() : records_) + run.begin; }
    size_t Size(const Run& run) const { return run.end - run.begin; }

    // The first byte of the windows in which the run's records differ; kWindow when none.
    size_t FirstDifference(const Run& run) const {
        const Record* r = First(run);
        uint64_t differ[kWords] = {};
        for (size_t i = 1; i < Size(run); ++i) {
            uint64_t d[kWords];  // in registers: the words of one record at a time
            for (size_t w = 0; w < kWords; ++w) d[w] = r[i].window[w] ^ r[0].window[w];
            for (size_t w = 0; w < kWords; ++w) differ[w] |= d[w];
        }
        for (size_t w = 0; w < kWords; ++w)
            if (differ[w]) return 8 * w + size_t(std::countl_zero(differ[w])) / 8;
        return kWindow;
    }
    // No key of the run goes on past its window: the keys differ at most in
    // trailing zero bytes.
    bool Spent(const Run& run) const {
        return std::all_of(First(run), First(run) + Size(run),
                           [&](const Record& r) { return r.size <= run.depth + kWindow; });
    }
    // The run's windows from run.depth on, read from the keys.
    void Refill(const Run& run) {
        Record* r = First(run);
        FetchingAhead<kTextBytesAhead>(
            Size(run), [&](size_t i) { keys_.Fetch(r[i].index, run.depth); },
            [&](size_t i) { keys_.Fill(r[i], r[i].index, run.depth); });
    }
    // Distributes the run by its records' byte `at` into the other array
    // (keeping their order within each byte) and adds the groups of more
    // than one as runs, each with the first byte in which its windows differ,
    // found on the way.
    void Partition(const Run& run, size_t at, std::vector<Run>& runs) {
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<Record[]>(size_);
        const Record* from = First(run);
        const Run moved = {run.begin, run.end, run.depth, !run.inBuffer};
        Record* to = First(moved);
        std::array<size_t, 257> start{};
        for (size_t i = 0; i < Size(run); ++i) ++start[ByteAt(from[i], at) + 1u];
        for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        const std::array<size_t, 257> begin = start;
        for (size_t i = 0; i < Size(run); ++i) to[start[ByteAt(from[i], at)]++] = from[i];
        for (size_t b = 0; b < 256; ++b) {
            const Run group = {run.begin + begin[b], run.begin + begin[b + 1], run.depth, moved.inBuffer, kUnknown};
            if (Size(group) > 1) runs.push_back(group);
            // A group of one is in place: in the first array.
            if (Size(group) == 1 && moved.inBuffer) records_[group.begin] = to[begin[b]];
        }
    }
    // The keys compared in the window and past it, then the texts, then the places.
    bool Less(const Record& x, const Record& y, size_t depth) const {
        for (size_t w = 0; w < kWords; ++w)
            if (x.window[w] != y.window[w]) return x.window[w] < y.window[w];
        const size_t end = depth + kWindow;
        if (x.size > end && y.size > end) {
            if (const int c = keys_.CompareFrom(x.index, y.index, end)) return c < 0;
        } else if (x.size != y.size) {
            return x.size < y.size;
        }
        const std::string_view a = keys_.Text(x.index), b = keys_.Text(y.index);
        return a != b ? a < b : x.index < y.index;
    }
    bool SameText(const Record& x, const Record& y) const {
        if (x.size != y.size || !std::equal(x.window, x.window + kWords, y.window)) return false;
        return keys_.Text(x.index) == keys_.Text(y.index);
    }
    // The run sorted by whole comparisons (records already in order are left
    // so), in the first array.
    void SortWhole(const Run& run) {
        Record* r = First(run);
        auto less = [&](const Record& x, const Record& y) { return Less(x, y, run.depth); };
        if (!std::is_sorted(r, r + Size(run), less)) std::sort(r, r + Size(run), less);
        for (size_t i = 1; i < Size(run); ++i) same_[run.begin + i] = SameText(r[i - 1], r[i]) ? 1 : 0;
        if (run.inBuffer) std::copy(r, r + Size(run), records_ + run.begin);
    }

    const KeySource& keys_;
    Record* records_;
    size_t size_;
    std::unique_ptr<Record[]> buffer_;
    std::vector<uint8_t> same_;
};

// Calls each(place, same) for the texts in order: a text's place among
// them, and whether it equals the text before it.
template <class Each>
void ForEachInOrder(std::span<const std::string_view> texts, Each&& each) {
    const size_t n = texts.size();
    const auto records = std::make_unique_for_overwrite<Record[]>(n);
    const KeySource keys(texts, records.get());
    RecordSort sort(keys, std::span<Record>(records.get(), n));
    sort.Sort();
    const std::vector<uint8_t>& same = sort.SameAsBefore();
    for (size_t i = 0; i < n; ++i) each(records[i].index, same[i] != 0);
}

}  // namespace

std::vector<uint32_t> TextOrder(std::span<const std::string_view> texts) {
    std::vector<uint32_t> order;
    order.reserve(texts.size());
    ForEachInOrder(texts, [&](uint32_t place, bool) { order.push_back(place); });
    return order;
}

namespace {

// The ranks of texts that are mostly distinct: their places in the order.
TextRanks RanksInOrder(std::span<const std::string_view> texts) {
    TextRanks ranks;
    ranks.rank.resize(texts.size());
    uint32_t rank = 0;
    bool first = true;
    ForEachInOrder(texts, [&](uint32_t place, bool same) {
        if (!first && !same) ++rank;
        first = false;
        ranks.rank[place] = rank;
    });
    ranks.count = texts.empty() ? 0 : rank + 1;
    return ranks;
}

// Distinct texts, each with its number in the order found: an open table
// of slots (a text's hash, number and where its copy lies) in one array and
// copies of the texts in one string, so that a look-up reads two places near
// one another rather than a text that lies anywhere among the others.
class DistinctTexts {
public:
    static uint64_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text) | 1; }  // 0: empty
    void FetchSlot(uint64_t hash) const {
        if (!slots_.empty()) Fetch(&slots_[hash & (slots_.size() - 1)]);
    }
    uint32_t NumberOf(std::string_view text, uint64_t hash) {
        if (2 * (Count() + 1) > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.hash == hash && Copy(slot) == text) return slot.number;
            if (slot.hash != 0) continue;
            slot = {hash, copies_.size(), uint32_t(text.size()), uint32_t(once_.size())};
            copies_ += text;
            once_.push_back(slot);
            return slot.number;
        }
    }
    uint32_t Count() const { return uint32_t(once_.size()); }
    // The distinct texts by their numbers.
    std::vector<std::string_view> Texts() const {
        std::vector<std::string_view> texts;
        texts.reserve(once_.size());
        for (const Slot& s : once_) texts.push_back(Copy(s));
        return texts;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        size_t begin = 0;
        uint32_t size = 0, number = 0;
    };
    std::string_view Copy(const Slot& s) const { return std::string_view(copies_).substr(s.begin, s.size); }
    void Grow() {
        slots_.assign(std::max<size_t>(1024, 2 * slots_.size()), Slot{});
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : once_) {
            size_t at = s.hash & mask;
            while (slots_[at].hash != 0) at = (at + 1) & mask;
            slots_[at] = s;
        }
    }

    std::vector<Slot> slots_, once_;
    std::string copies_;
};

// The ranks of texts that repeat much: each distinct text is found once and
// only those are ordered. A text's bytes are fetched two steps ahead of its
// look-up, its slot one step: its hash is made between the two.
TextRanks RanksOfDistinct(std::span<const std::string_view> texts) {
    constexpr size_t kAhead = 8;
    DistinctTexts distinct;
    TextRanks ranks;
    ranks.rank.resize(texts.size());
    std::array<uint64_t, kAhead> hashes{};
    auto hashAhead = [&](size_t i) {
        if (i + 2 * kAhead < texts.size()) Fetch(texts[i + 2 * kAhead].data());
        if (i >= texts.size()) return;
        hashes[i % kAhead] = DistinctTexts::Hash(texts[i]);
        distinct.FetchSlot(hashes[i % kAhead]);
    };
    for (size_t i = 0; i < kAhead; ++i) hashAhead(i);
    for (size_t i = 0; i < texts.size(); ++i) {
        const uint64_t hash = hashes[i % kAhead];
        hashAhead(i + kAhead);
        ranks.rank[i] = distinct.NumberOf(texts[i], hash);
    }
    const std::vector<uint32_t> order = TextOrder(distinct.Texts());
    std::vector<uint32_t> rankOf(order.size());
    for (size_t i = 0; i < order.size(); ++i) rankOf[order[i]] = uint32_t(i);
    for (uint32_t& r : ranks.rank) r = rankOf[r];
    ranks.count = uint32_t(order.size());
    return ranks;
}

// A sample of the texts tells whether they repeat much.
bool RepeatMuch(std::span<const std::string_view> texts) {
    std::unordered_set<std::string_view> sample;
    const size_t step = std::max<size_t>(1, texts.size() / 2048);
    size_t sampled = 0;
    for (size_t i = 0; i < texts.size(); i += step, ++sampled) sample.insert(texts[i]);
    return sample.size() * 10 < sampled * 9;
}

}  // namespace

TextRanks RanksOfTexts(std::span<const std::string_view> texts) {
    return RepeatMuch(texts) ? RanksOfDistinct(texts) : RanksInOrder(texts);
}

namespace {

// Ranks that are all distinct, of items that are all the texts: each item's
// place is its rank. False (items unchanged) where that is not so.
bool PlaceByDistinctRanks(std::vector<size_t>& items, const TextRanks& ranks, bool descending) {
    const size_t n = items.size();
    if (ranks.count != n || ranks.rank.size() != n) return false;
    std::vector<size_t> placed(n);
    std::vector<bool> taken(n);  // an item named twice leaves another out
    for (const size_t item : items) {
        const size_t at = descending ? n - 1 - ranks.rank[item] : ranks.rank[item];
        if (taken[at]) return false;
        taken[at] = true;
        placed[at] = item;
    }
    items = std::move(placed);
    return true;
}

}  // namespace

void SortByRanks(std::vector<size_t>& items, const TextRanks& ranks, bool descending) {
    if (ranks.count < 2 || PlaceByDistinctRanks(items, ranks, descending)) return;
    // A stable sort by ranks, digit by digit from the lowest, each pass a
    // counting sort over few enough counters to stay in the caches. Between
    // passes an item travels with its rank in one word (the item in the low half).
    const int bits = std::bit_width(ranks.count - 1u);
    const int passes = (bits + 7) / 8, digit = (bits + passes - 1) / passes;
    const uint64_t mask = (uint64_t(1) << digit) - 1;
    auto rankOf = [&](size_t item) -> uint64_t {
        const uint32_t rank = ranks.rank[item];
        return descending ? ranks.count - 1 - rank : rank;
    };
    std::vector<uint64_t> keyed(items.size()), spare;
    std::vector<size_t> start(size_t(mask) + 2);
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = 32 + pass * digit;
        auto digitOf = [&](uint64_t key) { return size_t((key >> shift) & mask); };
        std::fill(start.begin(), start.end(), 0);
        if (pass == 0) {
            for (const size_t item : items) ++start[digitOf(rankOf(item) << 32) + 1];
        } else {
            for (const uint64_t k : keyed) ++start[digitOf(k) + 1];
        }
        for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        if (pass == 0) {
            for (const size_t item : items) {
                const uint64_t k = rankOf(item) << 32 | uint32_t(item);
                keyed[start[digitOf(k)]++] = k;
            }
        } else if (pass + 1 < passes) {
            spare.resize(keyed.size());
            for (const uint64_t k : keyed) spare[start[digitOf(k)]++] = k;
            keyed.swap(spare);
        } else {
            for (const uint64_t k : keyed) items[start[digitOf(k)]++] = size_t(uint32_t(k));
            return;
        }
    }
    for (size_t i = 0; i < items.size(); ++i) items[i] = size_t(uint32_t(keyed[i]));
}

std::vector<uint32_t> CompareTextOrder(std::span<const std::string_view> texts) {
    const bool zeroBytes =
        std::any_of(texts.begin(), texts.end(), [](std::string_view t) { return t.find('\0') != t.npos; });
    if (!zeroBytes) return TextOrder(texts);
    // Compare keys do not order texts with zero bytes as CompareText does.
    std::vector<uint32_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return TextSortsBefore(texts[a], texts[b]); });
    return order;
}

bool InTextOrder(std::span<const std::string_view> texts) {
    for (size_t i = 1; i < texts.size(); ++i) {
        const std::string_view a = texts[i - 1], b = texts[i];
        // Bytes both begin with decide nothing: the comparison starts after
        // the last ASCII character of those, where no character of several
        // bytes can have begun.
        const auto end = a.begin() + long(std::min(a.size(), b.size()));
        size_t same = size_t(std::mismatch(a.begin(), end, b.begin()).first - a.begin());
        while (same > 0 && static_cast<unsigned char>(a[same - 1]) >= 0x80) --same;
        if (TextSortsBefore(b.substr(same), a.substr(same))) return false;
    }
    return true;
}

void SortTexts(std::vector<std::string_view>& texts) {
    const auto order = CompareTextOrder(texts);
    std::vector<std::string_view> sorted;
    sorted.reserve(texts.size());
    for (uint32_t i : order) sorted.push_back(texts[i]);
    texts = std::move(sorted);
}

void SortTexts(std::vector<std::string>& texts) {
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const auto order = CompareTextOrder(views);
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (uint32_t i : order) sorted.push_back(std::move(texts[i]));
    texts = std::move(sorted);
}

}  // namespace platform
