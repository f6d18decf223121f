#include "app/core/failure_summary.h"

#include <algorithm>

#include "app/core/text_template.h"

namespace app {

namespace {

using formats::WriteFailure;

const char* const kMayBeOpenOrWriteProtected =
    MORVEL_TRANSLATABLE("app::WriteOutcome",
                        "An error occured while updating tags. %s file(s) may be opened by "
                        "another application or write-protected.");
const char* const kNotUpdated = MORVEL_TRANSLATABLE("app::WriteOutcome", "%s file(s) could not be updated.");
const char* const kMore = MORVEL_TRANSLATABLE("app::WriteOutcome", "... and %s more.");

// The reasons the sentence of kMayBeOpenOrWriteProtected names.
bool OpenElsewhereOrWriteProtected(const formats::WriteOutcome& failure) {
    switch (failure.failure) {
        case WriteFailure::ReadOnly:
        case WriteFailure::ReadOnlyFolder:
        case WriteFailure::Changed: return true;
        default: return false;
    }
}

}  // namespace

FailureSummary SummarizeFailures(int Errors, const std::vector<formats::WriteOutcome>& Failures,
                                 const TranslateFn& tr) {
    FailureSummary summary;
    if (Errors <= 0 && Failures.empty()) return summary;
    const int count = std::max<int>(Errors, int(Failures.size()));
    bool named = !Failures.empty() && size_t(count) == Failures.size();
    for (const formats::WriteOutcome& f : Failures) named = named && OpenElsewhereOrWriteProtected(f);
    summary.error = true;
    summary.text = FillTemplate(tr(named ? kMayBeOpenOrWriteProtected : kNotUpdated), {std::to_string(count)});
    const size_t shown = std::min(Failures.size(), kFailuresNamed);
    for (size_t i = 0; i < shown; ++i) summary.text += "\n" + FailureText(Failures[i], FileAction::Write, tr);
    if (shown > 0 && size_t(count) > shown)
        summary.text += "\n" + FillTemplate(tr(kMore), {std::to_string(size_t(count) - shown)});
    return summary;
}

FailureSummary SummarizeTagRun(const TagUpdateResult& result, const TranslateFn& tr) {
    return SummarizeFailures(result.Errors, result.Failures, tr);
}

}  // namespace app
