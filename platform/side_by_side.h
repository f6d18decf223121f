#pragma once
// Work split into jobs that touch nothing of each other's, run side by side.

#include <cstddef>
#include <functional>
#include <span>

namespace platform {

// Runs the jobs side by side: each but the last on a thread of its own, the
// last on the calling thread, as is a job whose thread the system refuses.
// Returns when every job has ended, then throws the exception of the first
// job (in their order) that threw one.
void RunSideBySide(std::span<const std::function<void()>> jobs);
// Runs work(part, from, to) for `parts` ranges [from, to) that together
// make [0, count), of nearly equal sizes, side by side as above.
void RunInRanges(size_t count, size_t parts, const std::function<void(size_t part, size_t from, size_t to)>& work);

// Lowers the scheduling priority of the calling thread alone by `steps` (its
// nice value raised, at most to the lowest priority): for helpers that read
// while another thread takes what they read, which then keeps up with them.
// A thread cannot raise it again, so only threads that end with their work
// call it. Does nothing where the system refuses.
void LowerThisThreadsPriority(int steps);

}  // namespace platform
