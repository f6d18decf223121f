#pragma once
// Small text helpers shared by the readers and writers: the prefix of a block
// of bytes, and the fixed-width digit fields of date and time texts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// True when `bytes` begins with every byte of `prefix` (NUL bytes included
// when the view holds them).
bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix);

// Reads exactly `count` decimal digits at `at` into `value`; false, with
// `value` unchanged, when the text is too short or a character there is no
// digit (no blanks, no sign).
bool ReadDigits(std::string_view text, size_t at, size_t count, int& value);

// The decimal text of `value`, with leading zeros up to `width` characters.
std::string ZeroPadded(int64_t value, size_t width);

}  // namespace platform
