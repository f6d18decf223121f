#pragma once
// Dates of PDF files: the "D:" form of Info dictionaries and the ISO 8601
// form of XMP, conversion between them, and the stamps the writer sets.

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace formats {

struct PdfDateParts {
    int Year = 0, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    int Fields = 1;  // 1 year only, 2 with month, 3 with day, 5 with time, 6 with seconds
    char Zone = 0;   // 0 none, 'Z', '+' or '-'
    int ZoneHour = 0, ZoneMinute = 0;
};

// "D:YYYYMMDDHHmmSSOHH'mm'" (every part after the year optional; "D:" too).
std::optional<PdfDateParts> ParsePdfDate(std::string_view text);
// "YYYY-MM-DDThh:mm:ss.sTZD" (every part after the year optional).
std::optional<PdfDateParts> ParseXmpDate(std::string_view text);

// A date in either notation in the "D:" form; other texts come back unchanged.
std::string ToPdfDate(std::string_view text);
// A date in either notation in the ISO form; other texts come back unchanged.
std::string ToXmpDate(std::string_view text);

// Local time with its zone: "D:20240102030405+05'30'"; at UTC "-00'00'".
std::string PdfDateStamp(const platform::DateTime& local);
// The same instant in the ISO form: "2024-01-02T03:04:05+05:30".
std::string XmpDateStamp(const platform::DateTime& local);

}  // namespace formats
