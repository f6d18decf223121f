/*
 * Builds the end-of-command failure message from an error count and the recorded outcomes, naming
 * at most kFailuresNamed files and counting the rest.
 */
#include "app/core/failure_summary.h"

#include <algorithm>

#include "app/core/text_template.h"

namespace app {

namespace {

const char* const kNotUpdated = MORVEL_TRANSLATABLE("app::WriteOutcome", "%s file(s) could not be updated.");
const char* const kMore = MORVEL_TRANSLATABLE("app::WriteOutcome", "... and %s more.");

}  // namespace

FailureSummary SummarizeFailures(int Errors, const std::vector<platform::FileOutcome>& Failures,
                                 const TranslateFn& tr) {
    FailureSummary summary;
    if (Errors <= 0 && Failures.empty()) return summary;
    // The count is the larger of the two, since Failures may hold fewer entries than Errors. For
    // example, Errors 12 with 12 failures gives the header, ten lines and "... and 2 more."
    const int count = std::max<int>(Errors, int(Failures.size()));
    summary.error = true;
    // One failure is its own message, cause and all; several are counted
    // first. No sentence guesses at a cause before the causes themselves.
    const bool single = count == 1 && Failures.size() == 1;
    if (!single) summary.text = FillTemplate(tr(kNotUpdated), {std::to_string(count)});
    const size_t shown = std::min(Failures.size(), kFailuresNamed);
    for (size_t i = 0; i < shown; ++i) {
        if (!summary.text.empty()) summary.text += "\n";
        summary.text += FailureText(Failures[i], FileAction::Write, tr);
    }
    // With no failures recorded, shown is 0 and only the header appears; for example, Errors 3
    // gives "3 file(s) could not be updated."
    if (shown > 0 && size_t(count) > shown)
        summary.text += "\n" + FillTemplate(tr(kMore), {std::to_string(size_t(count) - shown)});
    return summary;
}

FailureSummary SummarizeTagRun(const TagUpdateResult& result, const TranslateFn& tr) {
    return SummarizeFailures(result.errors, result.failures, tr);
}

}  // namespace app
