#include "imagemeta/utils/format_settings.h"

namespace imagemeta {

const TFormatSettings& ExifFormatSettings() {
    static const TFormatSettings settings;
    return settings;
}

namespace {

TFormatSettings& UserSettingsStore() {
    static TFormatSettings settings = EnglishFormatSettings();
    return settings;
}

}  // namespace

const TFormatSettings& UserFormatSettings() { return UserSettingsStore(); }

void SetUserFormatSettings(const TFormatSettings& settings) { UserSettingsStore() = settings; }

TFormatSettings EnglishFormatSettings() {
    TFormatSettings s;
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

TFormatSettings GermanFormatSettings() {
    TFormatSettings s;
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
