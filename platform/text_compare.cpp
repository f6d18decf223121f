#include "platform/text_compare.h"

#include "platform/text_codec.h"

namespace platform {

namespace {

// Base letter of the Latin-1 letters 0xE0..0xFF (after folding), for the
// primary order.
constexpr char kLatin1Base[32] = {
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y'};

char32_t BaseLetter(char32_t folded) {
    if (folded >= 0xE0 && folded <= 0xFF && kLatin1Base[folded - 0xE0]) return char32_t(kLatin1Base[folded - 0xE0]);
    if (folded == 0xDF) return U's';
    return folded;
}

}  // namespace

char32_t FoldCase(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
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

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

}  // namespace platform
