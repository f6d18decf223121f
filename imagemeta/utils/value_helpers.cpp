/*
 * Small helpers around tag values: little-endian stream access that reads zeros past the end,
 * UTF-16 byte order swapping, "key:text,key:text" lookup tables, splitting and spacing of text,
 * float-to-rational conversion, GPS degree splitting and parsing, JPEG frame size probing, and
 * IPTC date and time texts. The functions share no state; the parsers build on TryParseInt32,
 * TryParseDouble and the date encoding of date_time.h.
 */
#include "imagemeta/utils/value_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/value_text.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/text_helpers.h"

namespace imagemeta {

using platform::ByteReader;
using platform::ByteWriter;

namespace {

// Up to `n` bytes from the stream, zero-filled past its end.
uint32_t ReadRaw(ByteReader& s, size_t n) {
    // Bytes read fill the low end of the little-endian value and the rest stays zero: with only
    // 0x12 left, ReadStreamWord returns 0x0012 and the stream ends.
    uint8_t b[4] = {0, 0, 0, 0};
    const size_t avail = std::min(n, s.remaining());
    for (size_t i = 0; i < avail; ++i) b[i] = s.u8();
    return platform::LoadU32(b, platform::Endian::Little);
}

}  // namespace

uint8_t ReadStreamByte(ByteReader& stream) { return uint8_t(ReadRaw(stream, 1)); }
uint16_t ReadStreamWord(ByteReader& stream) { return uint16_t(ReadRaw(stream, 2)); }
uint32_t ReadStreamDWord(ByteReader& stream) { return ReadRaw(stream, 4); }
void WriteStreamByte(ByteWriter& stream, uint8_t value) { stream.u8(value); }
void WriteStreamWord(ByteWriter& stream, uint16_t value) { stream.u16le(value); }
void WriteStreamDWord(ByteWriter& stream, uint32_t value) { stream.u32le(value); }

namespace {

std::u16string SwapUnits(std::u16string_view text) {
    std::u16string out(text);
    // Swaps the two bytes of each unit, 0x1234 to 0x3412; the swap is its own inverse, so the From
    // and To forms are the same.
    for (char16_t& c : out) c = char16_t(((c & 0xFF) << 8) | (c >> 8));
    return out;
}

}  // namespace

std::u16string Utf16FromBigEndian(std::u16string_view text) { return SwapUnits(text); }
std::u16string Utf16ToBigEndian(std::u16string_view text) { return SwapUnits(text); }
// The little-endian forms copy the text unchanged.
std::u16string Utf16FromLittleEndian(std::u16string_view text) { return std::u16string(text); }
std::u16string Utf16ToLittleEndian(std::u16string_view text) { return std::u16string(text); }

// Compares by value, so "01", "+1" and "$1" all equal "1"; text that does not parse is never
// equal, not even to itself.
bool SameIntegerText(const std::string& a, const std::string& b) {
    int32_t x = 0, y = 0;
    return TryParseInt32(a, x) && TryParseInt32(b, y) && x == y;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return platform::LowerAscii(a) == platform::LowerAscii(b);
}

namespace {

// Walks a lookup table; `byKey` compares keys with `searched` and returns the
// text, otherwise texts are compared and the key returned.
bool WalkLookup(const std::string& searched, const std::string& table, const LookupCompare& compare, bool byKey,
                std::string& found) {
    // The table is "key:text,key:text"; with "1:On,0:Off", searching key "0" finds "Off" and
    // searching text "On" finds key "1".
    if (table.empty()) return false;
    std::string key, text;
    bool inKey = true;
    auto check = [&] {
        if (compare(byKey ? key : text, searched)) {
            found = byKey ? text : key;
            return true;
        }
        return false;
    };
    for (char c : table) {
        if (c == ':') {
            inKey = false;
            // The text is reset only at ':', so a ':' inside a text starts that text over.
            text.clear();
        } else if (c == ',') {
            if (check()) return true;
            inKey = true;
            key.clear();
        } else if (inKey) {
            key.push_back(c);
        } else {
            text.push_back(c);
        }
    }
    // The last entry has no trailing comma, so it is checked after the loop.
    return check();
}

}  // namespace

// A key with no entry comes back unchanged.
std::string ValueOfLookupKey(const std::string& key, const std::string& table, const LookupCompare& compare) {
    std::string found;
    return WalkLookup(key, table, compare, true, found) ? found : key;
}

// A text with no entry gives an empty key.
std::string KeyOfLookupValue(const std::string& text, const std::string& table, const LookupCompare& compare) {
    std::string found;
    return WalkLookup(text, table, compare, false, found) ? found : std::string();
}

// Empty text gives no parts and an empty separator the whole text; separators at either end or
// side by side give empty parts, so "a,,b," gives "a", "", "b", "".
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    if (separator.empty()) return {std::string(text)};
    std::string current;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, separator.size(), separator) == 0) {
            parts.push_back(current);
            current.clear();
            i += separator.size();
        } else {
            current.push_back(text[i++]);
        }
    }
    parts.push_back(current);
    return parts;
}

int CountChar(char ch, std::string_view text) {
    int n = 0;
    for (char c : text) n += c == ch;
    return n;
}

// A space goes before a capital or '/' unless both neighbours are capitals or a blank is next to
// it, so acronyms stay whole: "ISOSpeed" becomes "ISO Speed". The end of text counts as a capital,
// so a trailing acronym is not split.
std::string InsertWordSpaces(std::string_view text) {
    if (text.size() < 3) return std::string(text);
    auto capital = [](char c) { return (c >= 'A' && c <= 'Z') || c == '/' || c == '\0'; };
    std::string out(1, text[0]);
    for (size_t i = 1; i < text.size(); ++i) {
        const char prev = text[i - 1];
        const char cur = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (capital(cur) && !(capital(prev) && capital(next)) && prev != ' ' && cur != ' ' && next != ' ')
            out.push_back(' ');
        out.push_back(cur);
    }
    return out;
}

// Returns the first offset where the pattern's bytes occur, or -1; an empty pattern never matches.
int64_t PosInBytes(std::string_view pattern, std::span<const uint8_t> bytes) {
    if (pattern.empty() || bytes.size() < pattern.size()) return -1;
    for (size_t i = 0; i + pattern.size() <= bytes.size(); ++i)
        if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + long(i),
                       [](char a, uint8_t b) { return uint8_t(a) == b; }))
            return int64_t(i);
    return -1;
}

// NaN gives 1/0 and values outside the signed 32-bit range raise EImgMetaRange. A zero precision,
// or one finer than sixteen digits of x, becomes |x| / 1e16, and no precision goes below 2^-31.
// Values this small become 0/1 below 2^-32 and ±1/2147483647 otherwise.
TRationalValue FloatToRational(double x, double precision) {
    constexpr double kMax = 2147483647.0;
    constexpr double kMin = -2147483648.0;
    if (std::isnan(x)) return {1, 0};
    if (x > kMax || x < kMin) throw EImgMetaRange(kRangeCheckErrorText);
    const double minPrecision = std::ldexp(1.0, -31);
    precision = std::fabs(precision);
    if (precision == 0 || std::fabs(x) / precision > 1e15) precision = std::fabs(x) / 1e16;
    if (precision < minPrecision) precision = minPrecision;
    if (std::fabs(x) <= minPrecision) {
        if (std::fabs(x) < std::ldexp(1.0, -32)) return {0, 1};
        return {x < 0 ? -1 : 1, 2147483647};
    }
    // Continued fractions; the convergents are kept within the signed 32-bit
    // range for negative values too.
    int64_t h = 1, hPrev = 0, k = 0, kPrev = 1;
    double y = x;
    double a = std::floor(x);
    for (int guard = 0; guard < 64; ++guard) {
        const int64_t hNew = int64_t(a) * h + hPrev;
        const int64_t kNew = int64_t(a) * k + kPrev;
        hPrev = h;
        h = hNew;
        kPrev = k;
        k = kNew;
        if (std::fabs(double(h) / double(k) - x) < precision) break;
        const double r = y - a;
        // A remainder of almost zero means the fraction is exact; the huge y then fails the range
        // check and ends the loop.
        y = std::fabs(r) < 1e-30 ? 1e30 : 1 / r;
        // The loop stops before a convergent could leave the signed 32-bit range, so the last one
        // kept always fits.
        if (std::fabs(double(h) * y + double(hPrev)) > kMax || std::fabs(double(k) * y + double(kPrev)) > kMax ||
            y > kMax)
            break;
        a = std::floor(y);
    }
    return {int32_t(h), int32_t(k)};
}

// The sign is dropped: -12.5 gives 12 degrees and 30 minutes.
void SplitDegrees(double x, double& degrees, double& minutes) {
    const double v = std::fabs(x);
    degrees = std::trunc(v);
    minutes = (v - degrees) * 60;
}

// 48.1425 gives 48 degrees, 8 minutes and about 33 seconds, subject to float rounding.
void SplitDegreesMinutesSeconds(double x, double& degrees, double& minutes, double& seconds) {
    SplitDegrees(x, degrees, minutes);
    const double m = std::trunc(minutes);
    seconds = (minutes - m) * 60;
    minutes = m;
}

// Up to three numbers are read, separated by any characters other than digits, signs, points and
// commas, with a comma taken as decimal point: "48° 8' 12.5\"" gives 48 + 8/60 + 12.5/3600.
bool ParseGpsCoordinate(std::string_view text, double& value) {
    value = std::numeric_limits<double>::quiet_NaN();
    if (text.empty()) return false;
    auto numberChar = [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.'; };
    double parts[3] = {0, 0, 0};
    int found = 0;
    size_t i = 0;
    for (int g = 0; g < 3; ++g) {
        while (i < text.size() && !numberChar(text[i])) ++i;
        std::string run;
        while (i < text.size() && numberChar(text[i])) run.push_back(text[i] == ',' ? '.' : text[i]), ++i;
        if (run.empty()) break;
        if (!TryParseDouble(run, parts[g])) return false;
        ++found;
    }
    // A text without any number names no position.
    if (found == 0) return false;
    const double deg = parts[0], min = parts[1], sec = parts[2];
    // Only the degrees may carry a sign.
    if (min < 0 || sec < 0) return false;
    auto hasFraction = [](double v) { return v - std::trunc(v) > 0; };
    // Only the last nonzero part may have a fraction: "48.5 8" fails, while "48 8.5" and "48.5"
    // are accepted.
    if (sec != 0) {
        if (hasFraction(deg) || hasFraction(min)) return false;
    } else if (min != 0) {
        if (hasFraction(deg)) return false;
    }
    // Minutes or seconds of 60 or more fail, but the degrees are still written to value.
    if (min >= 60 || sec >= 60) {
        value = deg;
        return false;
    }
    // The sign of the degrees is dropped, so "-48 30" gives 48.5.
    value = std::fabs(deg) + min / 60 + sec / 3600;
    return true;
}

// Walks the segments from SOI until a SOF0 to SOF3 frame header; every outcome, found or not, puts
// the stream back where it started.
bool ReadJpegImageSize(ByteReader& stream, int& width, int& height) {
    width = 0;
    height = 0;
    const size_t start = stream.pos();
    auto done = [&](bool ok) {
        stream.seek(start);
        return ok;
    };
    if (stream.remaining() < 2) return done(false);
    if (stream.u8() != 0xFF || stream.u8() != 0xD8) return done(false);
    bool previousFF = true;
    while (!stream.atEnd() && previousFF) {
        if (stream.remaining() < 4) return done(false);
        const uint8_t prefix = stream.u8();
        const uint8_t marker = stream.u8();
        // A segment's length counts its own two bytes, so the next segment begins at lengthAt +
        // length.
        const size_t lengthAt = stream.pos();
        const uint16_t length = stream.u16be();
        previousFF = prefix == 0xFF;
        // A frame header holds a precision byte, then the height, then the width.
        if (marker >= 0xC0 && marker <= 0xC3 && length >= 4) {
            if (stream.remaining() < 5) return done(false);
            stream.skip(1);
            const int h = stream.u16be();
            const int w = stream.u16be();
            stream.seek(start);
            width = w;
            height = h;
            return true;
        }
        if (marker == 0xD9) return done(false);
        if (!stream.contains(lengthAt, length)) return done(false);
        stream.seek(lengthAt + length);
    }
    return done(false);
}

namespace {

using platform::ReadDigits;

}  // namespace

// Reads year, month and day from the first eight characters; any later characters are ignored, and
// an invalid date gives 0, the serial that means no date.
DateSerial IptcTextToDate(std::string_view text) {
    int y = 0, m = 0, d = 0;
    if (text.size() < 8 || !ReadDigits(text, 0, 4, y) || !ReadDigits(text, 4, 2, m) || !ReadDigits(text, 6, 2, d))
        return 0;
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return 0;
    DateSerial result = 0;
    // A year the date type cannot hold (such as 0000) is no valid date either.
    return TryEncodeDate(y, m, d, result) ? result : 0;
}

// Reads hour, minute and second from the first six characters; an invalid time gives 0, the same
// value as midnight.
DateSerial IptcTextToTime(std::string_view text) {
    int h = 0, n = 0, s = 0;
    if (text.size() < 6 || !ReadDigits(text, 0, 2, h) || !ReadDigits(text, 2, 2, n) || !ReadDigits(text, 4, 2, s))
        return 0;
    DateSerial result = 0;
    return TryEncodeTime(h, n, s, 0, result) ? result : 0;
}

std::string LocalTimeZoneText(const platform::Clock& clock) {
    const int offset = clock.localOffsetMinutes(clock.now());
    const int a = std::abs(offset);
    // The offset in minutes becomes a sign and hours and minutes: -330 gives "-0530", 60 gives
    // "+0100" and 0 gives "+0000".
    return (offset >= 0 ? "+" : "-") + Format("%.2d%.2d", {a / 60, a % 60});
}

}  // namespace imagemeta
