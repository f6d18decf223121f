#pragma once
// The message of a failed write in the interface's language.

#include <QString>

#include "formats/write_outcome.h"

namespace app {

// For example "\"/data/keywords.dat\" could not be written: the file is read-only."
QString WriteOutcomeMessage(const formats::WriteOutcome& outcome);

}  // namespace app
