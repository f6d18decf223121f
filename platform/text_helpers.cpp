/*
 * Implements the prefix test and the fixed-width digit fields declared in the header; each
 * function stands alone, with no shared state.
 */
#include "platform/text_helpers.h"

#include <cstring>

namespace platform {

bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool ReadDigits(std::string_view text, size_t at, size_t count, int& value) {
    // Written as count > size - at so at + count cannot overflow; at most nine digits keep v below
    // 1,000,000,000, within int.
    if (at > text.size() || count > text.size() - at || count > 9) return false;
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    value = v;
    return true;
}

std::string ZeroPadded(int64_t value, size_t width) {
    std::string s = std::to_string(value);
    // Text already as wide as width or wider stays as is: 1234 at width 2 gives "1234".
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

}  // namespace platform
