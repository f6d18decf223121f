/*
 * Converts between UTF-8, code points, UTF-16 and the ISO-8859-1 and Windows-1252 code pages.
 * NextCodePoint is the single UTF-8 decoder: IsValidUtf8 uses it directly, and the conversions
 * away from UTF-8 use it through DecodeUtf8. AppendUtf8 is the single encoder that every path
 * writing UTF-8 goes through. Bad input becomes U+FFFD rather than an error; only the two
 * conversions into single-byte pages report failure, by returning nullopt.
 */
#include "platform/text_codec.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes, which map
// to the C1 control of the same number (as the usual converters do).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence at s[i]; returns the code point (U+FFFD on error)
// and advances i by at least one byte.
char32_t NextCodePoint(std::string_view s, size_t& i, bool& ok) {
    // The caller must ensure that i < s.size().
    const auto b0 = static_cast<uint8_t>(s[i]);
    ok = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len;
    char32_t cp;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start two-, three- and four-byte sequences. A
    // stray continuation byte or a byte from 0xF8 up falls into the else branch.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ok = false;
        ++i;
        return kReplacement;
    }
    // For a sequence cut short by the end of the text, only the lead byte is consumed, so the
    // following bytes are decoded on their own.
    if (s.size() - i < size_t(len)) {
        ok = false;
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        // On a byte that is not a continuation byte, only the lead is consumed, so that byte
        // starts the next sequence.
        if ((b & 0xC0) != 0x80) {
            ok = false;
            ++i;
            return kReplacement;
        }
        // For example, C3 A4 gives cp = 0x03, then (0x03 << 6) | 0x24 = 0xE4.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length. For example, C0 80 decodes to 0, which is below 0x80, so it is
    // rejected as overlong.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ok = false;
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    bool ok = true;
    // Returns false at the first bad sequence; an empty text is valid.
    while (i < s.size()) {
        NextCodePoint(s, i, ok);
        if (!ok) return false;
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    // A text never has more code points than bytes.
    out.reserve(s.size());
    size_t i = 0;
    bool ok;
    while (i < s.size()) out.push_back(NextCodePoint(s, i, ok));
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Replacing surrogates and out-of-range values keeps the output valid UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        // For example, 0xE4 gives 0xC0 | 0x03 = C3, then 0x80 | 0x24 = A4.
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) AppendUtf8(out, c);
    return out;
}

std::string Utf16ToUtf8(std::span<const uint8_t> bytes, Endian endian) {
    std::string out;
    out.reserve(bytes.size());
    // Integer division drops an odd last byte.
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t u = LoadU16(bytes.data() + 2 * i, endian);
        // A high surrogate combines with a following low one. For example, D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < units) {
                char32_t lo = LoadU16(bytes.data() + 2 * (i + 1), endian);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    ++i;
                    continue;
                }
            }
            // For an unpaired high surrogate, the next unit is not consumed and is decoded on its
            // own.
            AppendUtf8(out, kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::vector<uint8_t> Utf8ToUtf16(std::string_view s, Endian endian, bool withBom) {
    ByteWriter w(endian);
    // 0xFEFF written in the chosen byte order comes out as FE FF or FF FE.
    if (withBom) w.u16(0xFEFF);
    for (char32_t cp : DecodeUtf8(s)) {
        // DecodeUtf8 never yields values above 0x10FFFF, so 20 bits remain after the subtraction.
        // For example, 0x1F600 - 0x10000 = 0xF600, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            w.u16(uint16_t(0xD800 + (cp >> 10)));
            w.u16(uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            w.u16(uint16_t(cp));
        }
    }
    return w.take();
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    // The extra eighth is for bytes from 0x80 up, which take two bytes each in UTF-8.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) AppendUtf8(out, static_cast<uint8_t>(c));
    return out;
}

std::optional<std::string> Utf8ToLatin1(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : DecodeUtf8(s)) {
        // Any code point above 0xFF, including U+FFFD from bad input, makes the whole conversion
        // fail.
        if (cp > 0xFF) return std::nullopt;
        out.push_back(char(cp));
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // Unassigned bytes have a 0 entry, so they fall through and map to the C1 control with the
        // same value.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : DecodeUtf8(s)) {
        // ASCII and 0xA0..0xFF mean the same in Windows-1252 and Unicode.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(char(cp));
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32; ++k) {
            // Unassigned entries are matched as 0x80 + k, so the C1 controls they decode to
            // convert back to the same byte.
            const char32_t mapped = kCp1252High[k] ? kCp1252High[k] : char32_t(0x80 + k);
            if (mapped == cp) {
                out.push_back(char(0x80 + k));
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return out;
}

std::string_view Utf8Prefix(std::string_view s, size_t maxBytes) {
    // When the whole text fits, it is returned unchanged.
    if (s.size() <= maxBytes) return s;
    // When the first byte left out continues a sequence, that sequence would be
    // cut: end before its lead byte (at most three steps back; invalid text
    // with longer runs of continuation bytes is cut where asked).
    size_t end = maxBytes;
    // For example, with "ab€c" (a b E2 82 AC c) and maxBytes 3, s[3] = 0x82 is a continuation
    // byte, so end steps back to 2 and the result is "ab". With maxBytes 5, s[5] is 'c' and the
    // result is "ab€".
    for (int step = 0; step < 3 && end > 0 && (static_cast<uint8_t>(s[end]) & 0xC0) == 0x80; ++step) --end;
    if ((static_cast<uint8_t>(s[end]) & 0xC0) == 0x80) end = maxBytes;
    return s.substr(0, end);
}

}  // namespace platform
