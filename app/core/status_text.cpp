/*
 * Writes a double for status texts: rounded to significant digits via a scientific round trip,
 * then fixed decimals with the caller's decimal point.
 */
#include "app/core/status_text.h"

#include <algorithm>
#include <charconv>

namespace app {

std::string FormatFixed(double value, int decimals, int precision, char decimalPoint) {
    // Round to the significant digits first, then write the decimals.
    char buf[400];
    // Precision minus one fraction digits give `precision` significant digits: 12.345 at precision
    // 3 prints 1.23e+01, read back as 12.3.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, std::max(precision - 1, 0));
    double rounded = value;
    std::from_chars(buf, r.ptr, rounded);
    r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    std::string out(buf, r.ptr);
    std::replace(out.begin(), out.end(), '.', decimalPoint);
    return out;
}

}  // namespace app
