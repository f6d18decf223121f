#pragma once
// The window's translation of the message templates of the core (context
// kWriteOutcomeContext): the TranslateFn the window hands to FailureText,
// SummarizeTagRun and their kin.

#include <string>

namespace app {

std::string TranslateCoreText(const char* english);

}  // namespace app
