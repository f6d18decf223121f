#include "app/core/write_outcome_text.h"

#include "app/core/text_template.h"

namespace app {

namespace {

using formats::WriteFailure;

struct FailureText {
    WriteFailure failure;
    const char* text;
};

// Every message of a failed write. Translators: the first %s is the file's
// path, the second %s (last line) what the system reported.
const FailureText kFailureTexts[] = {
    {WriteFailure::ReadOnly, "\"%s\" could not be written: the file is read-only."},
    {WriteFailure::Vanished, "\"%s\" could not be written: the file is no longer there."},
    {WriteFailure::Damaged, "\"%s\" could not be written: the file is damaged or is not what its name says."},
    {WriteFailure::Encrypted, "\"%s\" could not be written: the file is protected by a password."},
    {WriteFailure::TooLarge, "\"%s\" could not be written: the file or its new metadata is too large."},
    {WriteFailure::DiskFull, "\"%s\" could not be written: there is no space left on the disk."},
    {WriteFailure::NotSupported, "\"%s\" could not be written: tags cannot be written into this kind of file."},
    {WriteFailure::NotAFile, "\"%s\" could not be written: it is a folder, not a file."},
    {WriteFailure::Changed,
     "\"%s\" could not be written: another program changed the file after it was read. Please try again."},
    {WriteFailure::NoMetadata, "\"%s\" could not be written: the document has no part that could hold its tags."},
    {WriteFailure::Other, "\"%s\" could not be written: %s"},
};

}  // namespace

const char* WriteOutcomeTemplate(WriteFailure failure) {
    for (const FailureText& t : kFailureTexts)
        if (t.failure == failure) return t.text;
    return failure == WriteFailure::None ? "" : WriteOutcomeTemplate(WriteFailure::Other);
}

std::string FillWriteOutcome(std::string_view Template, const formats::WriteOutcome& outcome) {
    const std::string detail = outcome.detail.empty() ? "unknown error" : outcome.detail;
    return FillTemplate(Template, {outcome.file, detail});
}

std::string WriteOutcomeText(const formats::WriteOutcome& outcome) {
    if (outcome.ok()) return {};
    return FillWriteOutcome(WriteOutcomeTemplate(outcome.failure), outcome);
}

}  // namespace app
