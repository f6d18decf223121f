/*
 * Builds the fixed format setting sets. The Exif set is the struct's defaults and the user set a
 * copy of the English set; both are function-local statics built on first call, which the language
 * initializes exactly once even with concurrent callers, and are returned by reference. The
 * English and German functions return a fresh copy on each call, which callers may change.
 */
#include "imagemeta/utils/format_settings.h"

namespace imagemeta {

const FormatSettings& ExifFormatSettings() {
    static const FormatSettings settings;
    return settings;
}

const FormatSettings& UserFormatSettings() {
    static const FormatSettings settings = EnglishFormatSettings();
    return settings;
}

FormatSettings EnglishFormatSettings() {
    FormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.ListSeparator = ',';
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "M/d/yyyy";
    s.LongDateFormat = "dddd, MMMM d, yyyy";
    s.ShortTimeFormat = "h:nn";
    s.LongTimeFormat = "h:nn:ss";
    return s;
}

FormatSettings GermanFormatSettings() {
    FormatSettings s;
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    s.ListSeparator = ';';
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "dd.MM.yyyy";
    s.LongDateFormat = "dddd, d. MMMM yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    return s;
}

}  // namespace imagemeta
