#pragma once
// Value helpers of the image-metadata library: raw stream values, UTF-16 byte
// order, key-and-text lookup tables, text splitting, rationals, GPS degrees,
// the size of a JPEG picture and the IPTC date and time texts. No state.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imagemeta/utils/date_time.h"
#include "platform/byte_reader.h"
#include "platform/clock.h"

namespace imagemeta {

// A rational: numerator, then denominator. A denominator of 0 means no value.
struct TRationalValue {
    int32_t Numerator = 0;
    int32_t Denominator = 0;
    bool operator==(const TRationalValue&) const = default;
};

// Raw values in the machine's own order (no byte-order conversion). A read
// past the end gives zero bytes for what is missing and ends at the end.
uint8_t ReadStreamByte(platform::ByteReader& stream);
uint16_t ReadStreamWord(platform::ByteReader& stream);
uint32_t ReadStreamDWord(platform::ByteReader& stream);
void WriteStreamByte(platform::ByteWriter& stream, uint8_t value);
void WriteStreamWord(platform::ByteWriter& stream, uint16_t value);
void WriteStreamDWord(platform::ByteWriter& stream, uint32_t value);

// UTF-16 code units between big- or little-endian storage and the machine's
// order (little-endian).
std::u16string Utf16FromBigEndian(std::u16string_view text);
std::u16string Utf16ToBigEndian(std::u16string_view text);
std::u16string Utf16FromLittleEndian(std::u16string_view text);
std::u16string Utf16ToLittleEndian(std::u16string_view text);

// Lookup tables: "key:text,key:text". The comparer gets the table's
// candidate first and the searched text second.
using LookupCompare = std::function<bool(const std::string& candidate, const std::string& searched)>;
bool SameIntegerText(const std::string& a, const std::string& b);
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
// The text of the first entry whose key matches; `key` itself when none does.
std::string ValueOfLookupKey(const std::string& key, const std::string& table, const LookupCompare& compare);
// The key of the first entry whose text matches; empty when none does.
std::string KeyOfLookupValue(const std::string& text, const std::string& table, const LookupCompare& compare);

std::vector<std::string> Split(std::string_view text, std::string_view separator);
int CountChar(char ch, std::string_view text);
std::string InsertWordSpaces(std::string_view text);
// 0-based index of `pattern` in `bytes`, -1 when absent or empty.
int64_t PosInBytes(std::string_view pattern, std::span<const uint8_t> bytes);

// Raises EImgMetaRange outside the signed 32-bit range; NaN gives 1/0.
TRationalValue FloatToRational(double x, double precision);
void SplitDegrees(double x, double& degrees, double& minutes);
void SplitDegreesMinutesSeconds(double x, double& degrees, double& minutes, double& seconds);
// Degrees, minutes and seconds in up to three number groups; false for a
// malformed text and for a text without any number.
bool ParseGpsCoordinate(std::string_view text, double& value);

// Width and height from the first start-of-frame segment of the JPEG at the
// stream position; the position is restored in every case.
bool ReadJpegImageSize(platform::ByteReader& stream, int& width, int& height);

// "yyyymmdd" and "hhnnss" (anything after them ignored); 0 when invalid.
DateSerial IptcTextToDate(std::string_view text);
DateSerial IptcTextToTime(std::string_view text);
// The local zone's offset as a sign and four digits ("+0100") at the time of
// `clock`.
std::string LocalTimeZoneText(const platform::Clock& clock);

}  // namespace imagemeta
