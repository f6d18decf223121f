/*
 * Builds the one-line status reports of tag runs and index rebuilds. Each template is marked by
 * MORVEL_TRANSLATABLE in context "app::WriteOutcome", passed through `tr`, and filled by
 * FillTemplate, whose %s take the listed values in order. Every count goes through Number, so no
 * report shows a negative number.
 */
#include "app/core/run_report.h"

#include <algorithm>

#include "app/core/text_template.h"

namespace app {

namespace {

const char* const kTagsUpdated =
    MORVEL_TRANSLATABLE("app::WriteOutcome", "Tags updated: %s file(s) changed, %s unchanged, %s failed.");
const char* const kTagUpdateCancelled = MORVEL_TRANSLATABLE(
    "app::WriteOutcome", "Tag update cancelled: %s file(s) changed, %s unchanged, %s failed, %s not reached.");
const char* const kIndexBuilt = MORVEL_TRANSLATABLE("app::WriteOutcome", "Index for %s files built in %s seconds.");
const char* const kIndexBuiltUnread =
    MORVEL_TRANSLATABLE("app::WriteOutcome", "Index for %s files built in %s seconds; %s file(s) could not be read.");
const char* const kIndexCancelled = MORVEL_TRANSLATABLE("app::WriteOutcome", "Index build cancelled after %s files.");
const char* const kIndexFailed = MORVEL_TRANSLATABLE("app::WriteOutcome", "The search index could not be built.");

// A negative count is shown as 0, for example when the counted documents exceed `Documents`.
std::string Number(long long n) { return std::to_string(std::max(n, 0LL)); }

}  // namespace

std::string TagRunReport(const TagUpdateResult& result, size_t Documents, const TranslateFn& tr) {
    // A failed document is counted once, whether or not its reason was kept.
    const long long failed = std::max<long long>(result.errors, (long long)result.failures.size());
    const long long done = (long long)result.written + result.unchanged + failed;
    if (!result.cancelled)
        return FillTemplate(tr(kTagsUpdated), {Number(result.written), Number(result.unchanged), Number(failed)});
    // Not reached is what remains of `Documents` after the counted ones: 3000 - (12 + 3 + 0) gives
    // 2985.
    return FillTemplate(tr(kTagUpdateCancelled), {Number(result.written), Number(result.unchanged), Number(failed),
                                                  Number((long long)Documents - done)});
}

std::string RebuildReport(const RebuildResult& result, RebuildEnd end, char DecimalPoint, const TranslateFn& tr) {
    switch (end) {
        case RebuildEnd::Failed: return tr(kIndexFailed);
        case RebuildEnd::Cancelled: return FillTemplate(tr(kIndexCancelled), {Number(result.Count)});
        case RebuildEnd::Built: break;
    }
    const std::string seconds = FormatSeconds(result.Seconds, DecimalPoint);
    // The plain report needs both signs of failure absent: an empty list and a zero count.
    if (result.FailedFiles.empty() && result.Failures == 0)
        return FillTemplate(tr(kIndexBuilt), {Number(result.Indexed), seconds});
    // As with tag runs, the larger of the counter and the list length is reported.
    const long long unread = std::max<long long>(result.Failures, (long long)result.FailedFiles.size());
    return FillTemplate(tr(kIndexBuiltUnread), {Number(result.Indexed), seconds, Number(unread)});
}

}  // namespace app
