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

using TDateTime = double;

bool IsValidDate(int year, int month, int day);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Raises EConvertError for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
TDateTimeParts DecodeDateTime(TDateTime value);

std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings);
// Reads `text` by `pattern`; raises EConvertError when it does not fit or
// names no valid date or time. Blanks after the matched text are allowed.
TDateTime ScanDateTime(std::string_view pattern, std::string_view text, const TFormatSettings& settings);

}  // namespace imagemeta
