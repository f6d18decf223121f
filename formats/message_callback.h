#pragma once
// formats/ shows no messages itself: a writer that has one for the user hands
// its text to a callback that the caller passes in (the window shows it in a
// message box, metatool prints it).

#include <functional>
#include <string>

namespace formats {

using MessageCallback = std::function<void(const std::string& text)>;

}  // namespace formats
