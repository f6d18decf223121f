#pragma once
// A metadata record that carries only a tag text, for index tests.

#include <string>

#include "formats/info.h"

namespace app::testing {

inline formats::Info Tagged(const std::string& keywords) {
    formats::Info info;
    info.Keywords = keywords;
    return info;
}

}  // namespace app::testing
