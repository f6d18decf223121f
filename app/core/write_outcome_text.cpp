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
// path, the second %s (in the message of any other failure) what the system
// reported.
const FailureText kFailureTexts[] = {
    {WriteFailure::ReadOnly,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is read-only.")},
    {WriteFailure::ReadOnlyFolder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the folder it lies in is read-only.")},
    {WriteFailure::Vanished,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is no longer there.")},
    {WriteFailure::Damaged,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the file is damaged or is not what its name says.")},
    {WriteFailure::Encrypted,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is protected by a password.")},
    {WriteFailure::TooLarge,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the file or its new metadata is too large.")},
    {WriteFailure::DiskFull,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: there is no space left on the disk.")},
    {WriteFailure::NotSupported,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: tags cannot be written into this kind of file.")},
    {WriteFailure::NotAFile,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: it is a folder, not a file.")},
    {WriteFailure::Changed,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: another program changed the file "
                                              "after it was read. Please try again.")},
    {WriteFailure::NoMetadata,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the document has no part that could hold its tags.")},
    {WriteFailure::NoBackup,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: no backup copy could be made.")},
    {WriteFailure::Other, MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: %s")},
};

// Any other failure, when the system said nothing about it.
const char* const kUnknownReason =
    MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the reason is unknown.");

}  // namespace

const char* WriteOutcomeTemplate(WriteFailure failure) {
    for (const FailureText& t : kFailureTexts)
        if (t.failure == failure) return t.text;
    return failure == WriteFailure::None ? "" : WriteOutcomeTemplate(WriteFailure::Other);
}

const char* WriteOutcomeTemplate(const formats::WriteOutcome& outcome) {
    const char* text = WriteOutcomeTemplate(outcome.failure);
    return text == WriteOutcomeTemplate(WriteFailure::Other) && outcome.detail.empty() ? kUnknownReason : text;
}

std::string FillWriteOutcome(std::string_view Template, const formats::WriteOutcome& outcome) {
    return FillTemplate(Template, {outcome.file, outcome.detail});
}

std::string WriteOutcomeText(const formats::WriteOutcome& outcome) {
    if (outcome.ok()) return {};
    return FillWriteOutcome(WriteOutcomeTemplate(outcome), outcome);
}

}  // namespace app
