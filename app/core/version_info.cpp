/*
 * Builds the version from the platform's version macros; the text form keeps major, minor and
 * release and drops the build number.
 */
#include "app/core/version_info.h"

#include "platform/version.h"

namespace app {

std::array<int, 4> FileVersion() {
    return {MORVEL_VERSION_MAJOR, MORVEL_VERSION_MINOR, MORVEL_VERSION_PATCH, MORVEL_VERSION_BUILD};
}

std::string GetVersionString() {
    const auto v = FileVersion();
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
}

}  // namespace app
