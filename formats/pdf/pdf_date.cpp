/*
 * Parses PDF dates (D:YYYYMMDDHHmmSS with an optional zone such as +02'00') and XMP dates
 * (YYYY-MM-DDThh:mm:ss+02:00) into PdfDateParts, converts text between the two forms, and stamps a
 * DateTime in each. Fields records how far a date went: 2 with the month, 3 with the day, 5 with
 * hour and minute, 6 with seconds, and the converters write only that many parts. Text that parses
 * as neither form is returned unchanged by both converters.
 */
#include "formats/pdf/pdf_date.h"

#include <cstdlib>

#include "formats/pdf/pdf_scan.h"
#include "platform/text_helpers.h"

namespace formats {

namespace {

using platform::ReadDigits;

std::string Two(int v) { return platform::ZeroPadded(v, 2); }
std::string Four(int v) { return platform::ZeroPadded(v, 4); }

// Only a range check, not a calendar: 31 February passes, as do hour 24 and second 60; the year is
// not checked.
bool Plausible(const PdfDateParts& p) {
    return p.Month >= 1 && p.Month <= 12 && p.Day >= 1 && p.Day <= 31 && p.Hour <= 24 && p.Minute <= 59 &&
           p.Second <= 60 && p.ZoneHour <= 23 && p.ZoneMinute <= 59;
}

}  // namespace

std::optional<PdfDateParts> ParsePdfDate(std::string_view s) {
    if (s.substr(0, 2) == "D:") s.remove_prefix(2);
    PdfDateParts p;
    if (!ReadDigits(s, 0, 4, p.Year)) return std::nullopt;
    size_t at = 4;
    int* fields[] = {&p.Month, &p.Day, &p.Hour, &p.Minute, &p.Second};
    // Stops at the first pair that is not two digits; for "D:2023051" the month 05 is read, the
    // lone "1" stops the loop, and the end check then rejects the date.
    for (int i = 0; i < 5 && ReadDigits(s, at, 2, *fields[i]); ++i) {
        at += 2;
        p.Fields = i == 0 ? 2 : i == 1 ? 3 : i == 2 ? 4 : i == 3 ? 5 : 6;
    }
    // Without this bump the converters, which test for 5, would drop the hour.
    if (p.Fields == 4) p.Fields = 5;  // an hour without minutes keeps minute 0
    if (at < s.size()) {
        const char z = s[at];
        if (z == 'Z') {
            p.Zone = 'Z';
            ++at;
            // "Z00'00'" is seen in the wild: the zero offset after Z is ignored.
            while (at < s.size() && (s[at] == '0' || s[at] == '\'')) ++at;
        } else if (z == '+' || z == '-') {
            p.Zone = z;
            ++at;
            // A sign needs two hour digits; the apostrophes and the zone minutes after them are
            // optional.
            if (!ReadDigits(s, at, 2, p.ZoneHour)) return std::nullopt;
            at += 2;
            if (at < s.size() && s[at] == '\'') ++at;
            if (ReadDigits(s, at, 2, p.ZoneMinute)) at += 2;
            if (at < s.size() && s[at] == '\'') ++at;
        }
    }
    while (at < s.size() && (s[at] == ' ' || s[at] == '\0')) ++at;
    if (at != s.size() || !Plausible(p)) return std::nullopt;
    return p;
}

std::optional<PdfDateParts> ParseXmpDate(std::string_view s) {
    PdfDateParts p;
    if (!ReadDigits(s, 0, 4, p.Year)) return std::nullopt;
    size_t at = 4;
    if (at < s.size() && s[at] == '-') {
        if (!ReadDigits(s, at + 1, 2, p.Month)) return std::nullopt;
        at += 3;
        p.Fields = 2;
        if (at < s.size() && s[at] == '-') {
            if (!ReadDigits(s, at + 1, 2, p.Day)) return std::nullopt;
            at += 3;
            p.Fields = 3;
            if (at < s.size() && s[at] == 'T') {
                // The length check comes before s[at + 3] is read, so a date cut short after the
                // hour fails instead of reading past the end.
                if (!ReadDigits(s, at + 1, 2, p.Hour) || at + 3 >= s.size() || s[at + 3] != ':' ||
                    !ReadDigits(s, at + 4, 2, p.Minute))
                    return std::nullopt;
                at += 6;
                p.Fields = 5;
                if (at < s.size() && s[at] == ':') {
                    if (!ReadDigits(s, at + 1, 2, p.Second)) return std::nullopt;
                    at += 3;
                    p.Fields = 6;
                    // Fractions of a second are skipped and not kept, so converting to PDF drops
                    // them.
                    if (at < s.size() && s[at] == '.') {
                        ++at;
                        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
                    }
                }
                // A zone is read only after a time, so "2023-05-01Z" fails the end check.
                if (at < s.size()) {
                    if (s[at] == 'Z') {
                        p.Zone = 'Z';
                        ++at;
                    } else if (s[at] == '+' || s[at] == '-') {
                        p.Zone = s[at];
                        if (!ReadDigits(s, at + 1, 2, p.ZoneHour)) return std::nullopt;
                        at += 3;
                        if (at < s.size() && s[at] == ':') ++at;
                        // Unlike a PDF date, an XMP zone must have its minutes; only the colon is
                        // optional.
                        if (!ReadDigits(s, at, 2, p.ZoneMinute)) return std::nullopt;
                        at += 2;
                    }
                }
            }
        }
    }
    if (at != s.size() || !Plausible(p)) return std::nullopt;
    return p;
}

std::string ToPdfDate(std::string_view text) {
    // Text that is already a PDF date is kept as written and only gets the "D:" prefix when it
    // lacks one.
    if (ParsePdfDate(text)) {
        if (text.substr(0, 2) == "D:") return std::string(text);
        return "D:" + std::string(text);
    }
    const auto p = ParseXmpDate(text);
    if (!p) return std::string(text);
    std::string out = "D:" + Four(p->Year);
    if (p->Fields >= 2) out += Two(p->Month);
    if (p->Fields >= 3) out += Two(p->Day);
    if (p->Fields >= 5) out += Two(p->Hour) + Two(p->Minute);
    if (p->Fields >= 6) out += Two(p->Second);
    // The zone goes out only with a time: "2023-05-01T10:20+02:00" becomes
    // "D:202305011020+02'00'".
    if (p->Fields >= 5) {
        if (p->Zone == 'Z')
            out += "Z";
        else if (p->Zone)
            out += std::string(1, p->Zone) + Two(p->ZoneHour) + "'" + Two(p->ZoneMinute) + "'";
    }
    return out;
}

std::string ToXmpDate(std::string_view text) {
    if (ParseXmpDate(text)) return std::string(text);
    const auto p = ParsePdfDate(text);
    if (!p) return std::string(text);
    std::string out = Four(p->Year);
    if (p->Fields >= 2) out += "-" + Two(p->Month);
    if (p->Fields >= 3) out += "-" + Two(p->Day);
    // A PDF zone that follows only a date, as in "D:20230501Z", is dropped here, since XMP takes a
    // zone only after a time.
    if (p->Fields >= 5) {
        out += "T" + Two(p->Hour) + ":" + Two(p->Minute);
        if (p->Fields >= 6) out += ":" + Two(p->Second);
        if (p->Zone == 'Z')
            out += "Z";
        else if (p->Zone)
            out += std::string(1, p->Zone) + Two(p->ZoneHour) + ":" + Two(p->ZoneMinute);
    }
    return out;
}

namespace {

struct Zone {
    char Sign;
    int Hours, Minutes;
};

// A zero offset gets the '-' sign; -330 gives '-', 5 hours, 30 minutes.
Zone ZoneOf(int offsetMinutes) {
    const int a = std::abs(offsetMinutes);
    return {offsetMinutes > 0 ? '+' : '-', a / 60, a % 60};
}

}  // namespace

// The full form is always written, with seconds and zone, whatever the DateTime holds.
std::string PdfDateStamp(const platform::DateTime& t) {
    const Zone z = ZoneOf(t.offsetMinutes);
    return "D:" + std::to_string(t.year) + Two(t.month) + Two(t.day) + Two(t.hour) + Two(t.minute) + Two(t.second) +
           z.Sign + Two(z.Hours) + "'" + Two(z.Minutes) + "'";
}

std::string XmpDateStamp(const platform::DateTime& t) {
    const Zone z = ZoneOf(t.offsetMinutes);
    return std::to_string(t.year) + "-" + Two(t.month) + "-" + Two(t.day) + "T" + Two(t.hour) + ":" + Two(t.minute) +
           ":" + Two(t.second) + z.Sign + Two(z.Hours) + ":" + Two(z.Minutes);
}

}  // namespace formats
