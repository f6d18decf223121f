#include "platform/text_compare.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/ascii.h"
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

// Eight bytes of a text at a time.
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;
static_assert(std::endian::native == std::endian::little, "eight bytes are read as a little-endian word");
inline uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

}  // namespace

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
