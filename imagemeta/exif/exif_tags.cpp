/*
 * Converts the raw bytes of several specialised EXIF tag kinds to and from strings, dates and
 * numbers by overriding the getters and setters of their base tag classes. The text-like tags
 * (user comment, version, components configuration, XP text) read and rewrite RawData directly and
 * keep Count equal to the stored length. Date, GPS and exposure tags build on the base string or
 * float accessors and format with ExifFormatSettings or UserFormatSettings. Shutter speed and
 * aperture store APEX values but present seconds and f-numbers, converting with exp2 and log2 in
 * both directions.
 */
#include "imagemeta/exif/exif_tags.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/format_settings.h"
#include "imagemeta/utils/value_text.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"

namespace imagemeta {

namespace {

// Returns the bytes from offset from to the end as text, or an empty view when nothing lies past
// it; 10 bytes read from 8 give 2 characters.
std::string_view Tail(std::span<const uint8_t> raw, size_t from) {
    if (raw.size() <= from) return {};
    return {reinterpret_cast<const char*>(raw.data()) + from, raw.size() - from};
}

}  // namespace

// ---- TUserCommentTag ----

bool TUserCommentTag::IsJisEncoded(std::span<const uint8_t> raw) { return platform::StartsWith(raw, "JIS"); }

// The first 8 bytes are a character-code header and the text starts at offset 8.
std::string TUserCommentTag::GetAsString() const {
    static const uint8_t zeros[8] = {};
    const std::span<const uint8_t> raw(RawData);
    std::string result;
    if (platform::StartsWith(raw, "UNICODE")) {
        // Decoded with the tag's own byte order; a payload of 8 bytes or fewer leaves the result
        // empty.
        if (raw.size() > 8) result = platform::Utf16ToUtf8(raw.subspan(8), ByteOrder());
    } else if (platform::StartsWith(raw, "ASCII")) {
        // Other programs put UTF-8 or their ANSI code page behind this header.
        const std::string_view text = Tail(raw, 8);
        result = platform::IsValidUtf8(text) ? std::string(text) : platform::AnsiToUtf8(text);
    } else if (raw.size() >= 8 && std::memcmp(raw.data(), zeros, 8) == 0) {
        // An all-zero header is read as ANSI text; trailing NUL padding is trimmed below for every
        // code.
        result = platform::AnsiToUtf8(Tail(raw, 8));
    }
    // "JIS" and unknown codes read as no text.
    while (!result.empty() && result.back() == '\0') result.pop_back();
    return result;
}

// An empty string stores no bytes and Count 0 rather than a bare header.
void TUserCommentTag::SetAsString(const std::string& value) {
    TagType = ttUndefined;
    if (value.empty()) {
        RawData.clear();
        Count = 0;
        return;
    }
    // Any byte above 127, such as part of a UTF-8 multibyte sequence, selects the UNICODE header;
    // otherwise ASCII is used.
    const bool ascii = std::all_of(value.begin(), value.end(), [](char c) { return uint8_t(c) <= 127; });
    if (ascii) {
        static const char header[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
        RawData.assign(header, header + 8);
        RawData.insert(RawData.end(), value.begin(), value.end());
    } else {
        static const char header[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
        RawData.assign(header, header + 8);
        // Written in the tag's byte order, the same order GetAsString decodes with.
        const std::vector<uint8_t> units = platform::Utf8ToUtf16(value, ByteOrder());
        RawData.insert(RawData.end(), units.begin(), units.end());
    }
    // Count is the byte length including the 8-byte header.
    Count = int32_t(RawData.size());
}

// ---- TVersionTag ----

std::string TVersionTag::GetAsString() const {
    // An empty separator or a single NUL concatenates the characters.
    const bool joined = !Separator.empty() && Separator != std::string(1, '\0');
    std::string out;
    for (size_t i = 0; i < RawData.size(); ++i) {
        if (i > 0 && joined) out += Separator;
        out.push_back(char(TagType == ttByte ? RawData[i] + 48 : RawData[i]));
    }
    return out;
}

// Drops a one-character separator and, for byte type, subtracts 48, so "2.3" stores 2,3; a longer
// separator is not skipped.
void TVersionTag::SetAsString(const std::string& value) {
    RawData.clear();
    for (char c : value) {
        if (Separator.size() == 1 && c == Separator[0]) continue;
        RawData.push_back(uint8_t(TagType == ttByte ? c - 48 : c));
    }
    Count = int32_t(RawData.size());
}

// ---- TComponentsConfigTag ----

namespace {

// Indexed by the EXIF component code; code 0 has no name.
const char* const kComponentNames[] = {"", "Y", "Cb", "Cr", "R", "G", "B"};

}  // namespace

// Reads at most four bytes and skips codes outside 1..6; bytes 1,2,3,0 give "YCbCr".
std::string TComponentsConfigTag::GetAsString() const {
    std::string out;
    for (size_t i = 0; i < std::min<size_t>(4, RawData.size()); ++i)
        if (RawData[i] >= 1 && RawData[i] <= 6) out += kComponentNames[RawData[i]];
    return out;
}

// Always stores four bytes, zero-filled. A capital letter starts a new name and a space ends one,
// so "YCbCr" splits into Y, Cb, Cr and stores 1,2,3,0; unrecognised names take no slot.
void TComponentsConfigTag::SetAsString(const std::string& value) {
    RawData.assign(4, 0);
    Count = 4;
    size_t stored = 0;
    std::string pending;
    auto finish = [&] {
        if (pending.empty() || stored >= 4) {
            pending.clear();
            return;
        }
        for (uint8_t code = 1; code <= 6; ++code)
            if (pending == kComponentNames[code]) {
                RawData[stored++] = code;
                break;
            }
        pending.clear();
    };
    for (char c : value) {
        // Once four codes are stored, the rest of the input is ignored.
        if (stored >= 4) break;
        if (c >= 'A' && c <= 'Z') {
            finish();
            pending.push_back(c);
        } else if (c == ' ') {
            finish();
        } else {
            pending.push_back(c);
        }
    }
    // Flushes the last name collected.
    finish();
}

// ---- TXPTag ----

std::string TXPTag::GetAsString() const { return platform::Utf16ToUtf8(RawData, platform::Endian::Little); }

// ---- TDateTimeTag ----

DateSerial TDateTimeTag::GetAsDateTime() const {
    // Expects the fixed layout YYYY:MM:DD HH:MM:SS; a 10-character date gets midnight appended,
    // and shorter text or non-digits yield 0.
    std::string text = TStringTag::GetAsString();
    if (text.size() == 10) text += " 00:00:00";
    if (text.size() < 19) return 0;
    int parts[6];
    static const size_t at[6] = {0, 5, 8, 11, 14, 17};
    static const size_t len[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        if (!platform::ReadDigits(text, at[i], len[i], parts[i])) return 0;
    DateSerial d = 0, t = 0;
    if (!TryEncodeDate(parts[0], parts[1], parts[2], d) || !TryEncodeTime(parts[3], parts[4], parts[5], 0, t)) return 0;
    // For negative date serials the time is subtracted, so its fraction still grows the value away
    // from zero.
    return d + (d < 0 ? -t : t);
}

void TDateTimeTag::SetAsDateTime(DateSerial value) {
    const DateTimeParts p = DecodeDateTime(value);
    TStringTag::SetAsString(
        Format("%.4d:%.2d:%.2d %.2d:%.2d:%.2d", {p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second}));
}

// A tag's own FormatString wins; otherwise short date plus long time from the EXIF settings.
std::string TDateTimeTag::DisplayPattern() const {
    if (!FormatString.empty()) return FormatString;
    const FormatSettings& fs = ExifFormatSettings();
    return fs.ShortDateFormat + " " + fs.LongTimeFormat;
}

std::string TDateTimeTag::GetAsString() const {
    const DateSerial value = GetAsDateTime();
    std::string text = FormatDateTime(DisplayPattern(), value, UserFormatSettings());
    // A zero value means no valid date, so digits 1 to 9 are replaced by 0 to show a zeroed
    // placeholder.
    if (value == 0)
        for (char& c : text)
            if (c >= '1' && c <= '9') c = '0';
    return text;
}

void TDateTimeTag::SetAsString(const std::string& value) {
    SetAsDateTime(ScanDateTime(DisplayPattern(), value, UserFormatSettings()));
}

// ---- TGPSPositionTag ----

double TGPSPositionTag::GetAsFloat() const {
    // Degrees, minutes and seconds, with missing entries as 0; 48, 30, 36 give 48.51.
    const std::vector<double> v = GetAsFloatArray();
    auto at = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
    return at(0) + at(1) / 60 + at(2) / 3600;
}

std::string TGPSPositionTag::GetAsString() const {
    const std::vector<double> v = GetAsFloatArray();
    if (v.empty()) return {};
    auto at = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
    const double d = at(0), m = at(1), s = at(2);
    // The pattern receives five arguments: degrees, minutes, seconds, decimal minutes and decimal
    // degrees.
    return Format(FormatString, {d, m, s, m + s / 60, d + m / 60 + s / 3600}, ExifFormatSettings());
}

void TGPSPositionTag::SetAsFloat(double value) {
    double d = 0, m = 0, s = 0;
    SplitDegreesMinutesSeconds(value, d, m, s);
    SetAsFloatArray({d, m, s});
}

void TGPSPositionTag::SetAsString(const std::string& value) {
    // Empty input leaves the tag unchanged; unparsable input throws.
    if (value.empty()) return;
    double degrees = 0;
    if (!ParseGpsCoordinate(value, degrees))
        throw EImgMeta(Format("\"%s\" is not a valid GPS position string.", {value}));
    SetAsFloat(degrees);
}

// ---- TExposureTimeTag ----

std::string TExposureTimeTag::GetAsString() const {
    const double v = GetAsFloat();
    const FormatSettings& fs = UserFormatSettings();
    // NaN gives an empty string and zero reads as "(manual)".
    if (std::isnan(v)) return {};
    if (v == 0) return "(manual)";
    if (FormatString.empty()) {
        // Default: whole seconds from 10, one decimal from 1, otherwise a reciprocal, so 0.004
        // gives "1/250s".
        if (v >= 10) return Format("%.0fs", {v}, fs);
        if (v >= 1) return Format("%.1fs", {v}, fs);
        return Format("1/%.0fs", {1 / v}, fs);
    }
    // A pattern containing ';' holds two formats: the first gets the reciprocal for times under a
    // second, the second the plain value.
    const size_t semicolon = FormatString.find(';');
    if (semicolon == std::string::npos) return Format(FormatString, {v}, fs);
    if (v < 1) return Format(FormatString.substr(0, semicolon), {1 / v}, fs);
    return Format(FormatString.substr(semicolon + 1), {v}, fs);
}

void TExposureTimeTag::SetAsString(const std::string& value) {
    std::string collected, numerator;
    bool hasNumerator = false;
    // Keeps digits and dots, treats a comma as a decimal point and splits at '/', dropping
    // everything else; "1/250 s" gives 1 and 250.
    for (char c : value) {
        if ((c >= '0' && c <= '9') || c == '.') {
            collected.push_back(c);
        } else if (c == ',') {
            collected.push_back('.');
        } else if (c == '/') {
            numerator = collected;
            hasNumerator = true;
            collected.clear();
        }
    }
    if (hasNumerator) {
        int32_t num = 0, den = 0;
        if (!TryParseInt32(numerator, num)) throw EImgMetaConversion("\"" + numerator + "\" is an invalid integer");
        if (!TryParseInt32(collected, den)) throw EImgMetaConversion("\"" + collected + "\" is an invalid integer");
        SetAsRational({num, den});
        return;
    }
    double v = 0;
    // Unparsable decimal text stores 0.
    if (!TryParseDouble(collected, v)) v = 0;
    SetAsFloat(v);
}

// ---- TShutterSpeedTag ----

bool TShutterSpeedTag::GetRationalItem(int i, TRationalValue& value) const {
    // The stored value is APEX Tv and the time is 2^-Tv, so Tv 8 gives 1/256; an INT32_MIN
    // numerator reads 0/1 and a zero denominator 1/0.
    TRationalValue stored;
    if (!TFloatTag::GetRationalItem(i, stored)) return false;
    if (stored.Numerator == INT32_MIN) {
        value = {0, 1};
        return true;
    }
    if (stored.Denominator == 0) {
        value = {1, 0};
        return true;
    }
    const double tv = double(stored.Numerator) / double(stored.Denominator);
    value = FloatToRational(std::exp2(-tv), 1e-9);
    return true;
}

// Stores Tv = -log2(seconds); 1/256 s becomes 8.
void TShutterSpeedTag::SetFloatItem(int i, double value) { TFloatTag::SetFloatItem(i, -std::log2(value)); }

void TShutterSpeedTag::SetRationalItem(int i, TRationalValue value) {
    // Goes through SetFloatItem so the APEX conversion applies to rationals too.
    SetFloatItem(i, double(value.Numerator) / double(value.Denominator));
}

// ---- TApertureTag ----

bool TApertureTag::GetFloatItem(int i, double& value) const {
    // The stored APEX value, read past this class's own rational form.
    TRationalValue stored;
    // The f-number is 2^(Av/2), so Av 4 gives f/4; near-integer Av is rounded first and a zero
    // denominator reports no value.
    if (!TFloatTag::GetRationalItem(i, stored) || stored.Denominator == 0) return false;
    double av = double(stored.Numerator) / double(stored.Denominator);
    if (IsNearInteger(av)) av = std::round(av);
    value = std::exp2(av * 0.5);
    return true;
}

bool TApertureTag::GetRationalItem(int i, TRationalValue& value) const {
    TRationalValue stored;
    if (!TFloatTag::GetRationalItem(i, stored)) return false;
    if (stored.Denominator == 0) {
        value = {1, 0};
        return true;
    }
    const double av = double(stored.Numerator) / double(stored.Denominator);
    // The f-number is approximated as a fraction within 1e-9.
    value = FloatToRational(std::exp2(av * 0.5), 1e-9);
    return true;
}

// Stores Av = 2·log2(f-number); f/4 becomes 4.
void TApertureTag::SetFloatItem(int i, double value) { TFloatTag::SetFloatItem(i, std::log2(value) * 2); }

void TApertureTag::SetRationalItem(int i, TRationalValue value) {
    SetFloatItem(i, double(value.Numerator) / double(value.Denominator));
}

}  // namespace imagemeta
