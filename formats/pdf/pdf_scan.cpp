/*
 * Scans the raw bytes of a loaded PDF with a cursor passed by reference, which the search and
 * parse routines advance over what they have consumed. Dictionary key search and dictionary
 * skipping count "<<" and ">>" pairs and hand each "(" to PassLiteralString, so brackets inside
 * literal strings never change the depth. SearchText looks forward with memmem or backward byte by
 * byte between two bounds. The remaining helpers decode decimal numbers, hexadecimal strings and
 * big-endian fields, and write text to the atomic file writer.
 */
#include "formats/pdf/pdf_scan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "formats/format_error.h"
#include "formats/pdf/pdf_text.h"
#include "platform/safe_replace.h"

namespace formats {

namespace {

// True for the six white-space bytes and the delimiters; FindDictKey uses it so that the key /Type
// matches in "/Type /Page" but not in the longer name "/TypeX".
bool IsNameEnd(uint8_t b) {
    switch (b) {
        case ' ':
        case '\n':
        case '\r':
        case '\t':
        case '\f':
        case 0:
        case '/':
        case '[':
        case ']':
        case '<':
        case '>':
        case '(':
        case ')':
        case '{':
        case '}':
        case '%': return true;
        default: return false;
    }
}

// Steps over a literal string whose "(" is at the cursor; ends after its ")"
// or at the end of the data.
void PassLiteralString(PdfBytes d, size_t& cur) {
    // Depth starts at 0, so the opening "(" brings it to 1 and its matching ")" back to 0: for
    // "(a(b)c)" the depth runs 1, 2, 1, 0 and the cursor stops after the last ")". A backslash
    // skips the next byte, so "\)" does not close the string.
    int depth = 0;
    while (cur < d.size()) {
        const uint8_t b = d[cur++];
        if (b == '\\') {
            if (cur < d.size()) ++cur;
        } else if (b == '(') {
            ++depth;
        } else if (b == ')') {
            if (--depth <= 0) return;
        }
    }
}

// -1 marks any byte that is not a hexadecimal digit; DecodeHexBytes turns that into a FormatError.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool MatchText(PdfBytes d, size_t& cur, std::string_view text) {
    // The first test keeps `d.size() - cur` from wrapping around when the cursor lies beyond the
    // data.
    if (cur > d.size() || d.size() - cur < text.size()) return false;
    if (std::memcmp(d.data() + cur, text.data(), text.size()) != 0) return false;
    cur += text.size();
    return true;
}

bool FindDictKey(PdfBytes d, size_t& cur, std::string_view key) {
    if (key.empty()) return false;
    const uint8_t first = uint8_t(key[0]);
    // Starting on "<<" makes the depth 1 at once, so keys of that dictionary are matched while
    // those of nested dictionaries (depth 2 and more) are passed over.
    int depth = 0;
    while (cur < d.size()) {
        const uint8_t b = d[cur];
        if (b == '<') {
            if (cur + 1 < d.size() && d[cur + 1] == '<') {
                ++depth;
                cur += 2;
            } else {
                ++cur;
            }
        } else if (b == '>') {
            if (cur + 1 < d.size() && d[cur + 1] == '>') {
                // Only one byte is consumed, which leaves the cursor on the second ">" of the
                // closing pair.
                if (--depth <= 0) {
                    ++cur;
                    return false;
                }
                cur += 2;
            } else {
                ++cur;
            }
        } else if (b == '(') {
            PassLiteralString(d, cur);
        } else if (b == first && depth <= 1) {
            size_t at = cur;
            if (MatchText(d, at, key) && (at >= d.size() || IsNameEnd(d[at]))) {
                cur = at;
                return true;
            }
            ++cur;
        } else {
            ++cur;
        }
    }
    return false;
}

bool SkipDictionary(PdfBytes d, size_t& cur, size_t limit, int depth) {
    // `limit` is only compared for equality, as an early exit; the scan itself runs to the end of
    // the data.
    if (cur == limit) return true;
    while (cur < d.size()) {
        const uint8_t b = d[cur];
        // Called with depth 1 on "/A <</B 1>> >>", the depth goes 2, 1, 0 and the cursor ends
        // after the final ">>".
        if (b == '<' && cur + 1 < d.size() && d[cur + 1] == '<') {
            ++depth;
            cur += 2;
        } else if (b == '>' && cur + 1 < d.size() && d[cur + 1] == '>') {
            cur += 2;
            if (--depth == 0) return true;
            if (depth < 0) return false;
        } else if (b == '(') {
            PassLiteralString(d, cur);
        } else {
            ++cur;
        }
    }
    return false;
}

void SkipWhiteSpace(PdfBytes d, size_t& cur, size_t limit) {
    // Unlike SkipPdfSpace, tabs, form feeds, NUL bytes and comments stop the scan.
    limit = std::min(limit, d.size());
    while (cur < limit && (d[cur] == ' ' || d[cur] == '\n' || d[cur] == '\r')) ++cur;
}

bool SearchText(PdfBytes d, size_t& cur, size_t upper, std::string_view text, size_t lower, bool forward) {
    const size_t n = text.size();
    if (n == 0 || n > d.size()) {
        cur = forward ? upper : lower;
        return false;
    }
    if (forward) {
        // The match must start before `upper` and end inside the data.
        const size_t lastStart = std::min(upper == 0 ? 0 : upper - 1, d.size() - n);
        if (cur <= lastStart && upper > 0) {
            const uint8_t* begin = d.data() + cur;
            const uint8_t* stop = d.data() + lastStart + n;
            const auto* hit = static_cast<const uint8_t*>(::memmem(begin, size_t(stop - begin), text.data(), n));
            if (hit) {
                cur = size_t(hit - d.data()) + n;
                return true;
            }
        }
        cur = upper;
        return false;
    }
    // Backward: the occurrence's last byte at or before the cursor.
    if (cur >= d.size()) cur = d.size() - 1;
    // Here n is at least 1 and at most the data size, so the clamp above cannot underflow. The
    // first candidate ends on the cursor: cursor 50 and a 4-byte text try start 47 first.
    if (cur + 1 >= n) {
        for (size_t start = cur + 1 - n;; --start) {
            // Stops once a candidate starts before `lower` or its last byte is no longer strictly
            // after it.
            if (start < lower || start + n - 1 <= lower) break;
            if (std::memcmp(d.data() + start, text.data(), n) == 0) {
                cur = start + n;
                return true;
            }
            // `start` is unsigned; stopping at 0 keeps the decrement from wrapping around.
            if (start == 0) break;
        }
    }
    cur = lower;
    return false;
}

bool ParseNumber(PdfBytes d, size_t& cur, int32_t& value) {
    while (cur < d.size() && d[cur] < '0') ++cur;
    // The skip above passes every byte below '0', signs and '.' included, so "-12" reads as 12.
    if (cur >= d.size() || d[cur] > '9') return false;
    int64_t v = 0;
    const size_t from = cur;
    while (cur < d.size() && d[cur] >= '0' && d[cur] <= '9') {
        v = v * 10 + (d[cur] - '0');
        // v is at most INT32_MAX before each step, so v * 10 + 9 still fits in 64 bits; the error
        // carries the offset of the first digit.
        if (v > std::numeric_limits<int32_t>::max())
            throw FormatError("number too large for 32 bits", {}, int64_t(from));
        ++cur;
    }
    value = int32_t(v);
    return true;
}

std::string DecodeHexBytes(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    int high = -1;
    for (char c : hex) {
        // White space between digits is ignored, so "4 1" and "41" give the same byte.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0) continue;
        const int v = HexValue(c);
        if (v < 0) throw FormatError(std::string("not a hexadecimal digit in a string: '") + c + "'");
        // `high` holds the pending first digit of a pair: for "414" the pair 4, 1 gives byte 0x41
        // and the final 4 is dropped when the loop ends.
        if (high < 0) {
            high = v;
        } else {
            out.push_back(char(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// The bytes are decoded first, then PdfTextToUtf8 picks UTF-16BE by its byte-order mark or else
// PDFDocEncoding.
std::string DecodeHexUtf16(std::string_view hex) { return PdfTextToUtf8(DecodeHexBytes(hex)); }

int32_t BigEndian(const uint8_t* p, int width) {
    if (width < 1 || width > 4) return 0;
    uint32_t v = 0;
    // Bytes 01 02 with width 2 give 0x0102 = 258; a width of 4 with the top bit set comes back as
    // a negative int32_t.
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return int32_t(v);
}

void WriteStringToStream(platform::AtomicFileWriter& stream, std::string_view s) {
    // An empty string makes no write call at all.
    if (s.empty()) return;
    stream.write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

// Any value below 10 gets the "0", negative values included, so 7 is written as "07" after this
// prefix.
std::string LeadingZero(int value) { return value < 10 ? "0" : ""; }

}  // namespace formats
