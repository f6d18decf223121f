#include "app/core/status_text.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace app {

std::string FormatFixed(double value, int decimals, int precision, char decimalPoint) {
    // Round to the significant digits first, then write the decimals.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, std::max(precision - 1, 0));
    double rounded = value;
    std::from_chars(buf, r.ptr, rounded);
    r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    std::string out(buf, r.ptr);
    std::replace(out.begin(), out.end(), '.', decimalPoint);
    return out;
}

std::string FillTemplate(std::string_view templateText, std::initializer_list<std::string> values) {
    const std::vector<std::string> args(values);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < templateText.size(); ++i) {
        if (templateText[i] == '%' && i + 1 < templateText.size() && templateText[i + 1] == 's' && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out.push_back(templateText[i]);
        }
    }
    return out;
}

}  // namespace app
