#pragma once
// Text comparison without regard to case, in a dictionary order that puts
// accented letters beside their base letters (a, ä, b ...), as a desktop
// user expects of sorted lists. Two texts compare equal exactly when their
// case-folded forms are equal.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ascii.h"  // LowerAscii, UpperAscii: the ASCII-only case

namespace platform {

char32_t FoldCase(char32_t cp);
std::string FoldCase(std::string_view utf8);
int CompareText(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
// By CompareText, texts that compare equal in byte order.
bool TextSortsBefore(std::string_view a, std::string_view b);
// Names in the order of a desktop file manager: as CompareText, except
// that runs of digits compare by their numbers ("Year2" before "Year10").
int CompareNatural(std::string_view a, std::string_view b);
// CompareNatural; names that compare equal in TextSortsBefore's order.
bool NaturalSortsBefore(std::string_view a, std::string_view b);
// A key whose byte order is the order of CompareText (for texts without zero
// bytes): made once per text, it sorts long lists without folding at every
// comparison.
std::string CompareKey(std::string_view utf8);
// Without leading and trailing spaces and control characters (bytes up to 0x20).
std::string_view Trim(std::string_view s);
// Without trailing spaces and control characters only.
std::string_view TrimEnd(std::string_view s);
inline std::string TrimmedCopy(std::string_view s) { return std::string(Trim(s)); }

}  // namespace platform
