#pragma once
// Long lists of texts put in order by their compare keys (CompareKey), texts
// whose keys are equal in byte order, equal texts in the order they are
// given: the order of the Find grid's columns, of the index's paths and of a
// folder's names. The engine (TextOrder, RanksOfTexts) gives exactly what the
// plain version (PlainTextOrder, a std::stable_sort with the same comparison)
// gives, which stays beside it as its reference and the oracle of its test.
//
// Why an engine: 100,000 texts and their keys fit in the processor's caches,
// 1,000,000 do not, and a comparison sort that reaches into every text at
// each comparison then waits on memory at each. The engine reads every text
// once, in the order given, into a compact record (the first 24 bytes of its
// key, its key's length and its place), sorts those records byte by byte
// from the most significant (each pass reads and writes them in sequence)
// and goes back to the texts only where records agree in all 24 bytes.
// Texts that repeat much are told apart once each (a table of their
// copies), and only the distinct ones are ordered.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The comparison: compare keys, then bytes.
bool KeySortsBefore(std::string_view a, std::string_view b);

// The places of the texts in that order (a stable sort): the reference.
std::vector<uint32_t> PlainTextOrder(std::span<const std::string_view> texts);

// The same order, made for long lists.
std::vector<uint32_t> TextOrder(std::span<const std::string_view> texts);

// Each text's rank in that order, equal texts sharing one: 0 .. count - 1.
struct TextRanks {
    std::vector<uint32_t> rank;
    uint32_t count = 0;
};
// A sample decides whether the texts repeat much (a column of folders or dates).
TextRanks RanksOfTexts(std::span<const std::string_view> texts);

// Sorts `items` (places into `ranks.rank`) by their ranks, the highest first
// when `descending`; items of one rank keep their order.
void SortByRanks(std::vector<size_t>& items, const TextRanks& ranks, bool descending);

// The order of TextSortsBefore (CompareText, then bytes), which is the order
// above for texts without zero bytes: the places of the texts in it, and the
// texts sorted.
std::vector<uint32_t> CompareTextOrder(std::span<const std::string_view> texts);
void SortTexts(std::vector<std::string>& texts);
void SortTexts(std::vector<std::string_view>& texts);
// True when the texts are in that order already (equal texts side by side
// allowed): one look at each neighbour, past the bytes they share.
bool InTextOrder(std::span<const std::string_view> texts);

}  // namespace platform
