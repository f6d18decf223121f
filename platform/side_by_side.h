#pragma once
// Work split into jobs that touch nothing of each other's, run side by side.

#include <functional>
#include <span>

namespace platform {

// Runs the jobs side by side: each but the last on a thread of its own, the
// last on the calling thread, as is a job whose thread the system refuses.
// Returns when every job has ended, then throws the exception of the first
// job (in their order) that threw one.
void RunSideBySide(std::span<const std::function<void()>> jobs);

}  // namespace platform
