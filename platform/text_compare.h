#pragma once
// Text comparison without regard to case, in a dictionary order that puts
// accented letters beside their base letters (a, ä, b ...), as a desktop
// user expects of sorted lists. Two texts compare equal exactly when their
// case-folded forms are equal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"  // LowerAscii, UpperAscii: the ASCII-only case

namespace platform {

char32_t FoldCase(char32_t cp);
std::string FoldCase(std::string_view utf8);
int CompareText(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
// The order of SortTexts: by CompareText, texts that compare equal in byte order.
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
// Sorts by CompareText, texts that compare equal in byte order. Made for
// long lists: each text's compare key is made once (an ASCII text's is read
// from the text), and the keys are ordered eight bytes at a time as integers.
void SortTexts(std::vector<std::string>& texts);
void SortTexts(std::vector<std::string_view>& texts);
// The places of the texts in that order.
std::vector<uint32_t> CompareTextOrder(std::span<const std::string_view> texts);
// The same order when no text holds a zero byte (compare keys order only
// those); nothing when one does.
std::optional<std::vector<uint32_t>> CompareKeyOrder(std::span<const std::string_view> texts);
// True when the texts are in that order already (equal texts side by side
// allowed): one look at each neighbour, past the bytes they share.
bool InTextOrder(std::span<const std::string_view> texts);
// Without leading and trailing spaces and control characters (bytes up to 0x20).
std::string_view Trim(std::string_view s);
// Without trailing spaces and control characters only.
std::string_view TrimEnd(std::string_view s);
inline std::string TrimmedCopy(std::string_view s) { return std::string(Trim(s)); }

}  // namespace platform
