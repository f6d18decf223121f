#pragma once

#include <array>
#include <string>

namespace app {

// The program's own version words: major, minor, release, build.
std::array<int, 4> FileVersion();
// major.minor.release, e.g. "1.0.1".
std::string GetVersionString();

}  // namespace app
