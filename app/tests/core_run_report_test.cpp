// What the status bar says a run did: a tag run's documents changed,
// unchanged, failed and (after a Cancel) not reached; a rebuild's documents
// indexed and not read, where it was cancelled, or that it failed.

#include "app/core/run_report.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TagUpdateResult TagRun(int written, int unchanged, int errors, bool cancelled, size_t reasons) {
    TagUpdateResult r;
    r.written = written;
    r.unchanged = unchanged;
    r.errors = errors;
    r.cancelled = cancelled;
    for (size_t i = 0; i < reasons; ++i)
        r.failures.push_back(platform::FileOutcome::Failed(platform::FileFailure::ReadOnly, "/d/x.pdf"));
    return r;
}

}  // namespace

TEST(RunReportText, ATagRunCountsEachDocumentOnceAndWhatACancelLeft) {
    const struct {
        TagUpdateResult result;
        size_t documents;
        const char* report;
    } cases[] = {
        {TagRun(183, 2817, 0, false, 0), 3000, "Tags updated: 183 file(s) changed, 2817 unchanged, 0 failed."},
        {TagRun(0, 0, 2, false, 2), 2, "Tags updated: 0 file(s) changed, 0 unchanged, 2 failed."},
        // A failure counted without its reason, and a reason without its count.
        {TagRun(1, 0, 3, false, 1), 4, "Tags updated: 1 file(s) changed, 0 unchanged, 3 failed."},
        {TagRun(1, 0, 0, false, 2), 3, "Tags updated: 1 file(s) changed, 0 unchanged, 2 failed."},
        {TagRun(12, 3, 1, true, 1), 3000,
         "Tag update cancelled: 12 file(s) changed, 3 unchanged, 1 failed, 2984 not reached."},
        {TagRun(0, 0, 0, true, 0), 5, "Tag update cancelled: 0 file(s) changed, 0 unchanged, 0 failed, 5 not reached."},
    };
    for (const auto& c : cases) EXPECT_EQ(TagRunReport(c.result, c.documents), c.report);
    // In the interface language, through the window's translation.
    EXPECT_EQ(TagRunReport(TagRun(1, 2, 0, false, 0), 3, [](const char*) { return std::string("%s/%s/%s"); }), "1/2/0");
}

TEST(RunReportText, ARebuildSaysWhatItIndexedWhereItWasCancelledOrThatItFailed) {
    RebuildResult r;
    r.Count = 5;
    r.Indexed = 5;
    r.Seconds = 1.5;
    EXPECT_EQ(RebuildReport(r, RebuildEnd::Built, ','), "Index for 5 files built in 1,5000 seconds.");
    r.Indexed = 3;
    r.Failures = 2;
    r.FailedFiles = {"/d/a.docx", "/d/b.odt"};
    EXPECT_EQ(RebuildReport(r, RebuildEnd::Built, '.'),
              "Index for 3 files built in 1.5000 seconds; 2 file(s) could not be read.");
    EXPECT_EQ(RebuildReport(r, RebuildEnd::Cancelled, '.'), "Index build cancelled after 5 files.");
    EXPECT_EQ(RebuildReport(r, RebuildEnd::Failed, '.'), "The search index could not be built.");
}
