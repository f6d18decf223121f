#pragma once
// The one message at the end of a command that changed documents (a tag run,
// the metadata editor's write): how many documents failed and, for the first
// of them, which file and why. The window shows it, as an error when it says
// so, after translating its templates through the TranslateFn it passes.

#include <cstddef>
#include <string>
#include <vector>

#include "app/core/tag_pipeline.h"
#include "app/core/write_outcome_text.h"
#include "platform/file_outcome.h"

namespace app {

struct FailureSummary {
    bool error = false;  // shown as an error, with the error icon
    std::string text;    // empty: nothing to report
};

// The failures named one by one; the rest are counted.
inline constexpr size_t kFailuresNamed = 10;

// Errors documents failed; Failures says why, in order (it may hold fewer).
// A lone failure whose reason is known is the message alone: its line, which
// names the file and then the cause (FailureText of a write). Otherwise the
// message begins "%s file(s) could not be updated." and one line follows per
// failure, at most kFailuresNamed of them, then "... and %s more." for the
// others.
FailureSummary SummarizeFailures(int Errors, const std::vector<platform::FileOutcome>& Failures,
                                 const TranslateFn& tr = Untranslated);

// The message at the end of a tag run; no text when nothing failed. The
// window calls it with its translation, for example
//   const FailureSummary s = SummarizeTagRun(result, TranslateCoreText);
//   if (!s.text.empty()) s.error ? prompter.ShowError(s.text) : prompter.ShowMessage(s.text);
FailureSummary SummarizeTagRun(const TagUpdateResult& result, const TranslateFn& tr = Untranslated);

}  // namespace app
