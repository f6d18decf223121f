#pragma once
// Reads of many items that lie all over memory (rows of a large table, the
// bytes of their texts): while one item is read, the memory of one further
// on is fetched, so that the waits for the reads overlap instead of following
// one another. A fetch never faults and changes nothing; it only costs a
// little time where the memory was near anyway.

#include <cstddef>

namespace platform {

// How far ahead: a row's value in a column or an order (one small read each).
inline constexpr size_t kRowsAhead = 32;
// The bytes of a text, which are reached through the text itself.
inline constexpr size_t kTextBytesAhead = 8;

// Starts fetching the memory at p.
inline void Fetch(const void* p) { __builtin_prefetch(p); }

// Calls each(i) for every i below `count` in order, after fetch(i + Ahead)
// has started fetching what that item will read (through Fetch).
template <size_t Ahead, class FetchItem, class Each>
inline void FetchingAhead(size_t count, FetchItem&& fetch, Each&& each) {
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count) fetch(i + Ahead);
        each(i);
    }
}

}  // namespace platform
