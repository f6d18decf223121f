#include "platform/text_compare.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/ascii.h"
#include "platform/fetch_ahead.h"
#include "platform/text_codec.h"

namespace platform {

namespace {

// Base letter of the Latin-1 letters 0xE0..0xFF (after folding), for the
// primary order.
constexpr char kLatin1Base[32] = {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
                                  'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y'};

char32_t BaseLetter(char32_t folded) {
    if (folded >= 0xE0 && folded <= 0xFF && kLatin1Base[folded - 0xE0]) return char32_t(kLatin1Base[folded - 0xE0]);
    if (folded == 0xDF) return U's';
    return folded;
}

}  // namespace

char32_t FoldCase(char32_t c) {
    if (c < 0x80) return char32_t(AsciiLower(char(c)));
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return U'i';
        if (c == 0x178) return 0xFF;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2) ? c + 1 : c;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : DecodeUtf8(utf8)) AppendUtf8(out, FoldCase(c));
    return out;
}

bool TextSortsBefore(std::string_view a, std::string_view b) {
    const int c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits, or of other characters, that starts at i.
size_t RunEnd(std::string_view s, size_t i) {
    const bool digits = IsDigit(s[i]);
    while (i < s.size() && IsDigit(s[i]) == digits) ++i;
    return i;
}

// Two runs of digits by their numbers, of any length.
int CompareNumbers(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

}  // namespace

int CompareNatural(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const size_t ie = RunEnd(a, i), je = RunEnd(b, j);
        const std::string_view x = a.substr(i, ie - i), y = b.substr(j, je - j);
        const int c = IsDigit(x[0]) && IsDigit(y[0]) ? CompareNumbers(x, y) : CompareText(x, y);
        if (c != 0) return c;
        i = ie;
        j = je;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

bool NaturalSortsBefore(std::string_view a, std::string_view b) {
    const int c = CompareNatural(a, b);
    return c != 0 ? c < 0 : TextSortsBefore(a, b);
}

int CompareText(std::string_view a, std::string_view b) {
    // Fast path for plain ASCII, the common case for tags.
    bool ascii = true;
    for (char c : a) ascii &= static_cast<unsigned char>(c) < 0x80;
    for (char c : b) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const int x = static_cast<int>(FoldCase(char32_t(a[i])));
            const int y = static_cast<int>(FoldCase(char32_t(b[i])));
            if (x != y) return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    const std::u32string x = DecodeUtf8(a), y = DecodeUtf8(b);
    const size_t n = std::min(x.size(), y.size());
    int secondary = 0;
    for (size_t i = 0; i < n; ++i) {
        const char32_t fx = FoldCase(x[i]), fy = FoldCase(y[i]);
        const char32_t px = BaseLetter(fx), py = BaseLetter(fy);
        if (px != py) return px < py ? -1 : 1;
        if (secondary == 0 && fx != fy) secondary = fx < fy ? -1 : 1;
    }
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return secondary;
}

std::string CompareKey(std::string_view utf8) {
    // The base letters (the primary order), then, when they differ from them,
    // the folded letters after a zero byte (the secondary order). A key that
    // ends where another goes on sorts first, as the shorter text does.
    std::string primary, secondary;
    primary.reserve(utf8.size());
    bool ascii = true;
    for (char c : utf8) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        for (char c : utf8) primary.push_back(char(FoldCase(char32_t(c))));
        return primary;
    }
    bool differs = false;
    for (char32_t c : DecodeUtf8(utf8)) {
        const char32_t folded = FoldCase(c), base = BaseLetter(folded);
        AppendUtf8(primary, base);
        AppendUtf8(secondary, folded);
        differs |= base != folded;
    }
    if (differs) {
        primary.push_back('\0');
        primary += secondary;
    }
    return primary;
}

namespace {

// A text's place in a sort: eight bytes of its compare key, from the offset
// at which the texts of its run begin to differ, as a big-endian integer.
struct SortItem {
    uint64_t chunk;
    uint32_t index;
};

// Eight bytes of a text at a time: which hold a byte above 0x7F, which a zero byte.
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;
static_assert(std::endian::native == std::endian::little, "the chunks read eight bytes as a little-endian word");
inline uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
inline bool HasZeroByte(uint64_t w) { return ((w - kOnes) & ~w & kHighBits) != 0; }

struct TextBytes {
    bool ascii = true, zero = false;
};
TextBytes BytesOf(std::string_view t) {
    TextBytes b;
    size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) {
        const uint64_t w = Word(t.data() + i);
        b.ascii &= (w & kHighBits) == 0;
        b.zero |= HasZeroByte(w);
    }
    for (; i < t.size(); ++i) {
        b.ascii &= static_cast<unsigned char>(t[i]) < 0x80;
        b.zero |= t[i] == '\0';
    }
    return b;
}

// The compare keys of the texts: an ASCII text's key is its lower case, read
// from the text itself; any other text's key is made once.
class SortKeys {
public:
    explicit SortKeys(std::span<const std::string_view> texts) : texts_(texts), made_(texts.size()) {
        for (size_t i = 0; i < texts.size(); ++i) {
            const TextBytes bytes = BytesOf(texts[i]);
            zero_ |= bytes.zero;
            if (!bytes.ascii) {
                made_[i] = uint32_t(keys_.size() + 1);
                keys_.push_back(CompareKey(texts[i]));
            }
        }
    }
    // A text holds a zero byte: compare keys do not order these texts.
    bool zeroBytes() const { return zero_; }
    // Starts fetching the bytes of text i from `offset` on.
    void Fetch(uint32_t i, size_t offset) const {
        const std::string_view t = made_[i] ? std::string_view(keys_[made_[i] - 1]) : texts_[i];
        if (offset < t.size()) platform::Fetch(t.data() + offset);
    }
    size_t Size(uint32_t i) const { return made_[i] ? keys_[made_[i] - 1].size() : texts_[i].size(); }
    uint8_t Byte(uint32_t i, size_t at) const {
        if (made_[i]) return uint8_t(keys_[made_[i] - 1][at]);
        const char c = texts_[i][at];
        return uint8_t(AsciiLower(c));
    }
    uint64_t ChunkAt(uint32_t i, size_t offset) const {
        if (!made_[i]) {
            // An ASCII text: its next eight bytes (zeros past its end) in lower
            // case, the first of them the highest.
            const std::string_view t = texts_[i];
            char bytes[8] = {};
            if (offset < t.size()) std::memcpy(bytes, t.data() + offset, std::min<size_t>(8, t.size() - offset));
            const uint64_t w = Word(bytes);
            // Every byte is below 0x80, so these sums carry into no other byte.
            const uint64_t fromA = w + (0x80 - 'A') * kOnes, pastZ = w + (0x80 - 'Z' - 1) * kOnes;
            const uint64_t upper = fromA & ~pastZ & kHighBits;
            return __builtin_bswap64(w | (upper >> 2));
        }
        const size_t size = Size(i);
        uint64_t v = 0;
        for (size_t k = 0; k < 8; ++k) v = (v << 8) | (offset + k < size ? Byte(i, offset + k) : 0u);
        return v;
    }
    // Keys compared from `offset` on (they agree before it), then the texts.
    bool Less(uint32_t a, uint32_t b, size_t offset) const {
        const size_t sa = Size(a), sb = Size(b), n = std::min(sa, sb);
        for (size_t k = offset; k < n; ++k) {
            const uint8_t x = Byte(a, k), y = Byte(b, k);
            if (x != y) return x < y;
        }
        if (sa != sb) return sa < sb;
        return texts_[a] < texts_[b];
    }

private:
    std::span<const std::string_view> texts_;
    std::vector<uint32_t> made_;  // 1 + the place of a made key; 0: the text's lower case
    std::vector<std::string> keys_;
    bool zero_ = false;
};

// Sorts items[b, e) by their chunks: a long run a byte at a time from the
// lowest (a byte all of them share is passed over), a short one by comparison.
void SortByChunk(std::vector<SortItem>& items, size_t b, size_t e) {
    const size_t n = e - b;
    if (n < 512) {
        std::sort(items.begin() + long(b), items.begin() + long(e),
                  [](const SortItem& x, const SortItem& y) { return x.chunk < y.chunk; });
        return;
    }
    std::vector<std::array<uint32_t, 256>> counts(8);
    for (size_t i = b; i < e; ++i)
        for (size_t k = 0; k < 8; ++k) ++counts[k][(items[i].chunk >> (8 * k)) & 0xFF];
    std::vector<SortItem> buffer(n);
    SortItem* from = items.data() + b;
    SortItem* to = buffer.data();
    for (size_t k = 0; k < 8; ++k) {
        std::array<uint32_t, 256>& count = counts[k];
        if (std::any_of(count.begin(), count.end(), [n](uint32_t c) { return c == n; })) continue;
        uint32_t at = 0;
        for (uint32_t& c : count) at += std::exchange(c, at);
        for (size_t i = 0; i < n; ++i) to[count[(from[i].chunk >> (8 * k)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data() + b) std::copy(from, from + n, items.data() + b);
}

// Sorts items[b, e), whose keys agree in their first `offset` bytes. An
// integer order of the padded chunks never contradicts the order of the keys
// (a key that ends early pads with the lowest byte), so runs of equal chunks
// are sorted on at the next offset, and small or spent runs by whole keys.
void SortRun(std::vector<SortItem>& items, size_t b, size_t e, size_t offset, const SortKeys& keys) {
    constexpr size_t kSmallRun = 24;
    while (true) {
        auto whole = [&](const SortItem& x, const SortItem& y) { return keys.Less(x.index, y.index, offset); };
        if (e - b <= kSmallRun) {
            std::sort(items.begin() + long(b), items.begin() + long(e), whole);
            return;
        }
        bool longer = false;
        FetchingAhead<kTextBytesAhead>(
            e - b, [&](size_t i) { keys.Fetch(items[b + i].index, offset); },
            [&](size_t i) {
                SortItem& item = items[b + i];
                item.chunk = keys.ChunkAt(item.index, offset);
                longer |= keys.Size(item.index) > offset + 8;
            });
        if (!longer) {
            std::sort(items.begin() + long(b), items.begin() + long(e), whole);
            return;
        }
        const uint64_t first = items[b].chunk;
        const bool same = std::all_of(items.begin() + long(b), items.begin() + long(e),
                                      [&](const SortItem& it) { return it.chunk == first; });
        if (same) {  // a common part: on to the next eight bytes
            offset += 8;
            continue;
        }
        SortByChunk(items, b, e);
        for (size_t run = b; run < e;) {
            size_t end = run + 1;
            while (end < e && items[end].chunk == items[run].chunk) ++end;
            if (end - run > 1) SortRun(items, run, end, offset + 8, keys);
            run = end;
        }
        return;
    }
}

}  // namespace

std::optional<std::vector<uint32_t>> CompareKeyOrder(std::span<const std::string_view> texts) {
    // Compare keys order texts without zero bytes only.
    const SortKeys keys(texts);
    if (keys.zeroBytes()) return std::nullopt;
    std::vector<SortItem> items(texts.size());
    for (size_t i = 0; i < items.size(); ++i) items[i] = {0, uint32_t(i)};
    SortRun(items, 0, items.size(), 0, keys);
    std::vector<uint32_t> order(texts.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].index;
    return order;
}

std::vector<uint32_t> CompareTextOrder(std::span<const std::string_view> texts) {
    if (std::optional<std::vector<uint32_t>> order = CompareKeyOrder(texts)) return std::move(*order);
    // With a zero byte, the texts are compared themselves.
    std::vector<uint32_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return TextSortsBefore(texts[a], texts[b]); });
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

std::string_view TrimEnd(std::string_view s) {
    // Eight bytes at a time while all of them are blank: some texts end in
    // kilobytes of padding (an XMP packet before its end).
    size_t e = s.size();
    while (e >= 8) {
        const uint64_t w = Word(s.data() + e - 8);
        // A byte from 0x21 to 0x7F gets its top bit from the sum; one of 0x80
        // or more has it already; a blank byte has it in neither.
        if (((w + (0x7F - 0x20) * kOnes) | w) & kHighBits) break;
        e -= 8;
    }
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(0, e);
}

std::string_view Trim(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    return TrimEnd(s.substr(b));
}

}  // namespace platform
