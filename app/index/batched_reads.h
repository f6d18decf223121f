#pragma once
// How the Find tab reads many documents of the index at once, decided in one
// place: in stretches of a few thousand items, whose buffers stay in the
// caches; with the memory of items further on fetched while one is read
// (platform/fetch_ahead.h); and, over an index too large for the caches, in
// ranges on several threads, each waiting for its own reads while the tables
// are only read. The readers of catalog_reads.h go through it; the rules of
// the Find tab see none of it.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/side_by_side.h"

namespace app {

class BatchedReads {
public:
    // An index of fewer rows than this lies in the caches: its reads run on
    // the calling thread, sooner than several threads start.
    static constexpr size_t kRowsForThreads = 256 * 1024;
    // The items read together.
    static constexpr size_t kStretch = 4096;

    // Reads over an index of `rows` rows, on threads from `rowsForThreads` rows on.
    BatchedReads(size_t rows, size_t rowsForThreads) : rows_(rows), rowsForThreads_(rowsForThreads) {}

    // The threads for `items` pieces of work (rows, documents, paths): one
    // below rowsForThreads rows, otherwise one for every rowsForThreads / 64
    // items, at most one per core and eight.
    size_t Threads(size_t items) const;

    // Runs work(state, from, to) for ranges [from, to) that together make
    // [0, items), one per thread; each thread's state starts as State{}.
    // Returns the states in the order of the ranges.
    template <class State, class Work>
    std::vector<State> InRanges(size_t items, Work&& work) const {
        std::vector<State> states(Threads(items));
        platform::RunInRanges(items, states.size(),
                              [&](size_t part, size_t from, size_t to) { work(states[part], from, to); });
        return states;
    }

    // The same, the ranges cut into stretches of at most kStretch items:
    // work(state, from, count) for each, a thread's stretches in order.
    template <class State, class Work>
    std::vector<State> InStretches(size_t items, Work&& work) const {
        return InRanges<State>(items, [&](State& state, size_t begin, size_t end) {
            for (size_t from = begin; from < end; from += kStretch) work(state, from, std::min(kStretch, end - from));
        });
    }

private:
    size_t rows_;
    size_t rowsForThreads_;
};

}  // namespace app
