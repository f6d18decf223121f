#pragma once
// The message for a write that failed: what failed, for which file, and why,
// in words a user understands.

#include <string>
#include <string_view>

#include "formats/write_outcome.h"

namespace app {

// The English template of the message for `failure`: the first "%s" stands
// for the file, a second one (only in the template of WriteFailure::Other)
// for what the system said. Empty for WriteFailure::None. The window
// translates the template and fills it with FillWriteOutcome.
const char* WriteOutcomeTemplate(formats::WriteFailure failure);

// `Template` (the one for outcome.failure, translated or not) filled with
// the outcome's file and detail.
std::string FillWriteOutcome(std::string_view Template, const formats::WriteOutcome& outcome);

// The English message for `outcome`, for example
// "\"/docs/a.pdf\" could not be written: the file is read-only."; empty when
// the write succeeded.
std::string WriteOutcomeText(const formats::WriteOutcome& outcome);

}  // namespace app
