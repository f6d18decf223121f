#include "imagemeta/utils/format_settings.h"

#include <mutex>

namespace imagemeta {

const FormatSettings& ExifFormatSettings() {
    static const FormatSettings settings;
    return settings;
}

namespace {

// The current snapshot; only the pointer changes, under the lock, never the
// settings it points to.
struct UserSettingsStore {
    std::mutex lock;
    std::shared_ptr<const FormatSettings> current = std::make_shared<const FormatSettings>(EnglishFormatSettings());
};

UserSettingsStore& Store() {
    static UserSettingsStore store;
    return store;
}

}  // namespace

std::shared_ptr<const FormatSettings> UserFormatSettings() {
    UserSettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    return store.current;
}

void SetUserFormatSettings(const FormatSettings& settings) {
    auto next = std::make_shared<const FormatSettings>(settings);
    UserSettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    store.current = std::move(next);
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
