#pragma once
// Number, date and time format settings. ExifFormatSettings() are the fixed,
// locale-independent settings with which tag values are formatted and parsed;
// UserFormatSettings() are those of a value shown to the user. Both are
// fixed, so a tag turns into the same text on any thread. Nothing here reads
// the process locale.

#include <string>

namespace imagemeta {

struct FormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char ListSeparator = ',';
    char DateSeparator = '-';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongDateFormat = "yyyy-mm-dd";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
};

// Decimal separator ".", list separator ",", date separator "-", time
// separator ":", dates "yyyy-mm-dd", times "hh:nn" and "hh:nn:ss".
const FormatSettings& ExifFormatSettings();

// The settings of a value shown to the user: English (United States), in
// every interface language.
const FormatSettings& UserFormatSettings();
// English (United States) and German number and date conventions.
FormatSettings EnglishFormatSettings();
FormatSettings GermanFormatSettings();

}  // namespace imagemeta
