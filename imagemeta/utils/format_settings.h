#pragma once
// Number, date and time format settings. ExifFormatSettings() are the fixed,
// locale-independent settings with which tag values are formatted and parsed;
// UserFormatSettings() are the settings of the interface language (set by the
// application), used only where a value is shown to the user. Nothing here
// reads the process locale.
//
// The user settings are handed out as immutable snapshots: a text formatted
// on any thread uses one consistent set of separators and patterns, and
// setting new ones never changes a snapshot a reader already holds, so tags
// may be turned into text on worker threads while the window switches the
// language.

#include <memory>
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

// The settings of the interface language in force now; English (United
// States) until the application sets others. Safe from any thread.
std::shared_ptr<const FormatSettings> UserFormatSettings();
// Later calls of UserFormatSettings() get these; snapshots handed out before
// keep the old settings.
void SetUserFormatSettings(const FormatSettings& settings);
// English (United States) and German number and date conventions.
FormatSettings EnglishFormatSettings();
FormatSettings GermanFormatSettings();

}  // namespace imagemeta
