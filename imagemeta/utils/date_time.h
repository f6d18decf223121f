#pragma once
// Date-time values as the image-metadata library holds them: days since
// 1899-12-30 with the time of day as the fraction (0 = no date). Formatting
// and scanning by pattern use the separators of the settings passed in, never
// the process locale.
//
// Pattern letters: yyyy/yy year, m/mm month, d/dd day, h/hh hour, n/nn
// minute, s/ss second, z/zzz millisecond; "/" is the date separator and ":"
// the time separator of the settings; text in single or double quotes and
// every other character stand for themselves. Letters are matched without
// regard to case.

#include <string>
#include <string_view>

#include "imagemeta/utils/format_settings.h"

namespace imagemeta {

using DateSerial = double;

// The day serial of the Unix epoch, 1970-01-01.
constexpr DateSerial kUnixEpochDateSerial = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
inline DateSerial DateSerialFromUnixSeconds(double seconds) { return seconds / kSecondsPerDay + kUnixEpochDateSerial; }

bool IsValidDate(int year, int month, int day);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, DateSerial& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, DateSerial& result);
// Raises EImgMetaConversion for an invalid date or time.
DateSerial EncodeDate(int year, int month, int day);
DateSerial EncodeTime(int hour, int minute, int second, int msec);

struct DateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
DateTimeParts DecodeDateTime(DateSerial value);

std::string FormatDateTime(std::string_view pattern, DateSerial value, const FormatSettings& settings);
// Reads `text` by `pattern`; raises EImgMetaConversion when it does not fit or
// names no valid date or time. Blanks after the matched text are allowed.
DateSerial ScanDateTime(std::string_view pattern, std::string_view text, const FormatSettings& settings);

}  // namespace imagemeta
