#pragma once
// The limits every reading of an office package keeps, whether through the
// zip library (office_package.h) or straight from the central directory
// (plain_package.h): how much a part and a whole package may unpack to, and
// which entry names are safe to unpack.

#include <cstdint>
#include <string_view>

namespace formats {

// The most a metadata part (or any entry read into memory) may unpack to.
inline constexpr uint64_t kMaxPartSize = 16u << 20;
// A package may unpack to at most this many bytes, or to kMaxExpansion times
// its own size when that is more; beyond both it counts as a zip bomb.
inline constexpr uint64_t kMaxUnpackedSize = uint64_t(1) << 30;
inline constexpr uint64_t kMaxExpansion = 100;

// True when an entry name stays inside the folder it would be unpacked to:
// not empty, not absolute (no leading '/' or '\', no drive letter) and no
// ".." piece between '/' or '\' separators.
bool IsSafeEntryName(std::string_view name);

}  // namespace formats
