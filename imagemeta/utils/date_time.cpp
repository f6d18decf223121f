/*
 * Converts between calendar dates and day serials, which count days from 1899-12-30 and hold the
 * time of day as the fraction, and formats or reads them by pattern. DaysFromCivil and
 * CivilFromDays map dates to day counts relative to 1970-01-01 and back; kDateSerialEpoch shifts
 * those counts to serials. The Encode functions validate before converting, and the Try forms
 * report failure instead of raising. FormatDateTime and ScanDateTime share Tokenize, so one
 * pattern writes and reads the same layout, with separators taken from the settings passed in.
 */
#include "imagemeta/utils/date_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imagemeta/utils/errors.h"
#include "platform/ascii.h"

namespace imagemeta {

namespace {

// Years divisible by 100 are leap years only when divisible by 400 as well.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1970-01-01 to the given date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // Counting years from March puts the leap day at the end of each year; January and February
    // belong to the year before.
    y -= m <= 2;
    // The adjustment makes the division round down for negative years, so a year of -1 falls in
    // era -1 and not era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of a March-based year: March 1 gives (0 + 2) / 5 + 0 = 0, January 1 gives (153 * 10 + 2)
    // / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count of 1970-01-01 from this scheme's origin; for that date y = 1969, era
    // 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 = 719468, so the result is 0.
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}

// The inverse of DaysFromCivil: it shifts the count to the March-based origin and splits it into
// 400-year eras of 146097 days.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The three divisions take out the leap days within the era, so one division by 365 gives the
    // year of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 were counted in the year before, so they add one to the year.
    y = int(yoe + era * 400 + (m <= 2));
}

// Day 0 of a date serial, 1899-12-30, in days from 1970-01-01.
const int64_t kDateSerialEpoch = DaysFromCivil(1899, 12, 30);

[[noreturn]] void BadDate(std::string_view text) {
    throw EImgMetaConversion("\"" + std::string(text) + "\" is not a valid date/time");
}

}  // namespace

// An invalid month gives 0 days, so any day fails the day range check in IsValidDate.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Years are limited to 1 through 9999, so year 0 and five-digit years are refused.
bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, DateSerial& result) {
    if (!IsValidDate(year, month, day)) return false;
    // kDateSerialEpoch is -25569, so 1970-01-01 gives 0 - (-25569) = 25569, and 1899-12-30 gives
    // 0.
    result = double(DaysFromCivil(year, month, day) - kDateSerialEpoch);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, DateSerial& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // Milliseconds over the 86400000 of a day: 12:00:00.000 gives 0.5, 06:00 gives 0.25.
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
    return true;
}

DateSerial EncodeDate(int year, int month, int day) {
    DateSerial r = 0;
    if (!TryEncodeDate(year, month, day, r)) throw EImgMetaConversion("Invalid argument to date encode");
    return r;
}

DateSerial EncodeTime(int hour, int minute, int second, int msec) {
    DateSerial r = 0;
    if (!TryEncodeTime(hour, minute, second, msec, r)) throw EImgMetaConversion("Invalid argument to time encode");
    return r;
}

// Non-finite values and values beyond 3e6 days in either direction return the default parts,
// 1899-12-30 at midnight, the date of serial 0.
DateTimeParts DecodeDateTime(DateSerial value) {
    DateTimeParts p;
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return p;
    // As in every day-serial date type: the time part of a negative value counts
    // forward from its day.
    const double days = std::trunc(value);
    // The fraction is rounded to whole milliseconds; -1.25 gives day -1 (1899-12-29) and 21600000
    // ms, which is 06:00.
    int64_t ms = std::llround(std::fabs(value - days) * 86400000.0);
    int64_t day = int64_t(days);
    // Rounding can reach a full day: 0.99999999999 gives 86400000 ms, which becomes 00:00 on day
    // 1, and for a negative value the carry moves one day further from zero.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    CivilFromDays(day + kDateSerialEpoch, p.Year, p.Month, p.Day);
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.Millisecond = int(ms % 1000);
    return p;
}

namespace {

// Zeros go in front of the whole text; a value longer than the width is never cut, and a minus
// sign is padded after, not before.
std::string Pad(int v, size_t width) {
    std::string s = std::to_string(v);
    if (s.size() < width) s.insert(s.begin(), width - s.size(), '0');
    return s;
}

// One element of a date-time pattern.
struct PatternToken {
    // Literal carries its text; the separators are filled from the settings when formatting or
    // scanning; Field carries a letter and its run length.
    enum Kind { Literal, DateSeparator, TimeSeparator, Field } kind = Literal;
    char field = 0;     // y, m, d, h, n, s, z (lower case)
    size_t length = 0;  // letters in the run
    std::string text;   // for literals
};

// Quoted text runs to the matching quote or, if unclosed, to the end of the pattern; a run of one
// field letter in any case becomes one token, so "MMMM" is a single 'm' field of length 4; any
// other character is a one-character literal.
std::vector<PatternToken> Tokenize(std::string_view pattern) {
    std::vector<PatternToken> tokens;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const char lc = platform::AsciiLower(c);
        PatternToken t;
        if (c == '"' || c == '\'') {
            const size_t end = pattern.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            t.text = std::string(pattern.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == '/' || c == ':') {
            t.kind = c == '/' ? PatternToken::DateSeparator : PatternToken::TimeSeparator;
            ++i;
        } else if (std::string_view("ymdhnsz").find(lc) != std::string_view::npos) {
            t.kind = PatternToken::Field;
            t.field = lc;
            while (i + t.length < pattern.size() && platform::AsciiLower(pattern[i + t.length]) == lc) ++t.length;
            i += t.length;
        } else {
            t.text = std::string(1, c);
            ++i;
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

}  // namespace

// Run lengths only choose between short and padded forms: "MMMM" and "dddd" still give two-digit
// numbers, and "yyy" already gives four digits.
std::string FormatDateTime(std::string_view pattern, DateSerial value, const FormatSettings& settings) {
    const DateTimeParts t = DecodeDateTime(value);
    std::string out;
    for (const PatternToken& token : Tokenize(pattern)) {
        const size_t n = token.length;
        switch (token.kind) {
            case PatternToken::Literal: out += token.text; break;
            case PatternToken::DateSeparator: out.push_back(settings.DateSeparator); break;
            case PatternToken::TimeSeparator: out.push_back(settings.TimeSeparator); break;
            case PatternToken::Field:
                switch (token.field) {
                    // Any run of one or two 'y' gives the last two digits, so a year of 2024
                    // prints as "24"; longer runs pad to four digits.
                    case 'y': out += n <= 2 ? Pad(t.Year % 100, 2) : Pad(t.Year, 4); break;
                    case 'm': out += Pad(t.Month, n >= 2 ? 2 : 1); break;
                    case 'd': out += Pad(t.Day, n >= 2 ? 2 : 1); break;
                    case 'h': out += Pad(t.Hour, n >= 2 ? 2 : 1); break;
                    case 'n': out += Pad(t.Minute, n >= 2 ? 2 : 1); break;
                    case 's': out += Pad(t.Second, n >= 2 ? 2 : 1); break;
                    // The only letter left is 'z', the millisecond.
                    default: out += Pad(t.Millisecond, n >= 3 ? 3 : 1); break;
                }
                break;
        }
    }
    return out;
}

// The defaults are the parts of serial 0, so a pattern with only time fields gives a pure time
// fraction.
DateSerial ScanDateTime(std::string_view pattern, std::string_view text, const FormatSettings& settings) {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
    bool hasDate = false;
    size_t t = 0;
    auto literal = [&](char expected) {
        if (t >= text.size() || text[t] != expected) BadDate(text);
        ++t;
    };
    // Reads one to maxDigits digits, so "5" and "05" both match "mm"; no digit at all raises the
    // error.
    auto number = [&](size_t maxDigits) {
        size_t n = 0;
        int v = 0;
        while (n < maxDigits && t < text.size() && text[t] >= '0' && text[t] <= '9') {
            v = v * 10 + (text[t++] - '0');
            ++n;
        }
        if (n == 0) BadDate(text);
        return v;
    };
    for (const PatternToken& token : Tokenize(pattern)) {
        switch (token.kind) {
            case PatternToken::Literal:
                for (char c : token.text) literal(c);
                break;
            case PatternToken::DateSeparator: literal(settings.DateSeparator); break;
            case PatternToken::TimeSeparator: literal(settings.TimeSeparator); break;
            case PatternToken::Field:
                switch (token.field) {
                    case 'y': {
                        const size_t before = t;
                        year = number(4);
                        // Only two digits read for a pattern of one or two 'y' are widened: below
                        // 50 go to the 2000s, so 49 gives 2049 and 50 gives 1950; "yyyy" reading
                        // "24" keeps year 24, which then fails validation.
                        if (t - before <= 2 && token.length <= 2) year += year < 50 ? 2000 : 1900;
                        hasDate = true;
                        break;
                    }
                    case 'm':
                        month = number(2);
                        hasDate = true;
                        break;
                    case 'd':
                        day = number(2);
                        hasDate = true;
                        break;
                    case 'h': hour = number(2); break;
                    case 'n': minute = number(2); break;
                    case 's': second = number(2); break;
                    default: msec = number(3); break;
                }
                break;
        }
    }
    while (t < text.size() && text[t] == ' ') ++t;
    // Any character left unmatched after the blanks makes the whole text invalid.
    if (t != text.size()) BadDate(text);
    DateSerial d = 0, tm = 0;
    // A date is validated only when the pattern has a date field; otherwise d stays 0.
    if (hasDate && !TryEncodeDate(year, month, day, d)) BadDate(text);
    if (!TryEncodeTime(hour, minute, second, msec, tm)) BadDate(text);
    // The time is taken away from a negative day so that it counts forward, matching
    // DecodeDateTime: day -1 at 06:00 gives -1.25.
    return d + (d < 0 ? -tm : tm);
}

}  // namespace imagemeta
