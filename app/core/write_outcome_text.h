#pragma once
// The message for a write that failed: what failed, for which file, and why,
// in words a user understands.

#include <string>
#include <string_view>

#include "formats/write_outcome.h"

namespace app {

// The translation context of the templates below: the window translates a
// template with QCoreApplication::translate(kWriteOutcomeContext, ...).
inline constexpr char kWriteOutcomeContext[] = "app::WriteOutcome";

// The English template of the message for `failure`: the first "%s" stands
// for the file, a second one (only in the template of WriteFailure::Other)
// for what the system said. Empty for WriteFailure::None.
const char* WriteOutcomeTemplate(formats::WriteFailure failure);
// The template for `outcome`: as above, except that a failure the system
// said nothing about gets a template without the second "%s". The window
// translates it and fills it with FillWriteOutcome.
const char* WriteOutcomeTemplate(const formats::WriteOutcome& outcome);

// `Template` (the one for `outcome`, translated or not) filled with
// the outcome's file and detail.
std::string FillWriteOutcome(std::string_view Template, const formats::WriteOutcome& outcome);

// The English message for `outcome`, for example
// "\"/docs/a.pdf\" could not be written: the file is read-only."; empty when
// the write succeeded.
std::string WriteOutcomeText(const formats::WriteOutcome& outcome);

}  // namespace app
