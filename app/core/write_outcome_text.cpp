#include "app/core/write_outcome_text.h"

#include "app/core/text_template.h"

namespace app {

namespace {

using formats::WriteFailure;

// The messages are chosen by what was done (a backup copy before a write
// counts as its own) and why it failed; a reason that names a folder, and one
// the system gave no words for, have forms of their own.
enum class Step { Write, Backup, Rename, Move };
enum class Form { Plain, Folder, Unknown };

struct Message {
    Step step;
    WriteFailure failure;
    Form form;
    const char* text;
};

// Translators: the first %s is the file; a second %s the folder in the texts
// about a folder, otherwise what the system reported.
const Message kMessages[] = {
    {Step::Write, WriteFailure::ReadOnly, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is read-only.")},
    {Step::Write, WriteFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the folder \"%s\" is read-only.")},
    {Step::Write, WriteFailure::ReadOnlyFolder, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: its folder is read-only.")},
    {Step::Write, WriteFailure::Vanished, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is no longer there.")},
    {Step::Write, WriteFailure::Vanished, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the folder \"%s\" is no longer there.")},
    {Step::Write, WriteFailure::Damaged, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the file is damaged or is not what its name says.")},
    {Step::Write, WriteFailure::Encrypted, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is protected by a password.")},
    {Step::Write, WriteFailure::TooLarge, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the file or its new metadata is too large.")},
    {Step::Write, WriteFailure::DiskFull, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: there is no space left on the disk.")},
    {Step::Write, WriteFailure::NotSupported, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: tags cannot be written into this kind of file.")},
    {Step::Write, WriteFailure::NotAFile, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: it is a folder, not a file.")},
    {Step::Write, WriteFailure::Changed, Form::Plain,
     MORVEL_TRANSLATABLE(
         "app::WriteOutcome",
         "\"%s\" could not be written: another program changed the file after it was read. Please try again.")},
    {Step::Write, WriteFailure::NoMetadata, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the document has no part that could hold its tags.")},
    {Step::Write, WriteFailure::NoBackup, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: no backup copy could be made.")},
    {Step::Write, WriteFailure::Unreadable, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: there is no permission to read the file.")},
    {Step::Write, WriteFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: %s")},
    {Step::Write, WriteFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the reason is unknown.")},

    {Step::Backup, WriteFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE(
         "app::WriteOutcome",
         "\"%s\" was not written: no backup copy could be made, since the folder \"%s\" is read-only.")},
    {Step::Backup, WriteFailure::DiskFull, Form::Plain,
     MORVEL_TRANSLATABLE(
         "app::WriteOutcome",
         "\"%s\" was not written: no backup copy could be made, since there is no space left on the disk.")},
    {Step::Backup, WriteFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" was not written: no backup copy could be made: %s")},
    {Step::Backup, WriteFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: no backup copy could be made.")},

    {Step::Rename, WriteFailure::ReadOnly, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: it is read-only.")},
    {Step::Rename, WriteFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: the folder \"%s\" is read-only.")},
    {Step::Rename, WriteFailure::Vanished, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: it is no longer there.")},
    {Step::Rename, WriteFailure::Exists, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be renamed: there is already a file or folder of the new name.")},
    {Step::Rename, WriteFailure::BadName, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: the new name is not allowed.")},
    {Step::Rename, WriteFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: %s")},
    {Step::Rename, WriteFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: the reason is unknown.")},

    {Step::Move, WriteFailure::ReadOnly, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the file is read-only.")},
    {Step::Move, WriteFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the folder \"%s\" is read-only.")},
    {Step::Move, WriteFailure::Vanished, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: it is no longer there.")},
    {Step::Move, WriteFailure::Vanished, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the folder \"%s\" is no longer there.")},
    {Step::Move, WriteFailure::Exists, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be moved: what has its name in the target folder cannot be replaced.")},
    {Step::Move, WriteFailure::DiskFull, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: there is no space left on the disk.")},
    {Step::Move, WriteFailure::TooLarge, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the file is too large.")},
    {Step::Move, WriteFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: %s")},
    {Step::Move, WriteFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the reason is unknown.")},
};

Step StepOf(const formats::WriteOutcome& outcome, FileAction action) {
    switch (action) {
        case FileAction::Rename: return Step::Rename;
        case FileAction::Move: return Step::Move;
        case FileAction::Write: break;
    }
    return outcome.backupCopy ? Step::Backup : Step::Write;
}

Form FormOf(const formats::WriteOutcome& outcome) {
    if (outcome.failure == WriteFailure::ReadOnlyFolder || outcome.failure == WriteFailure::Vanished)
        return outcome.folder.empty() ? Form::Plain : Form::Folder;
    return outcome.failure == WriteFailure::Other && outcome.detail.empty() ? Form::Unknown : Form::Plain;
}

const char* Find(Step step, WriteFailure failure, Form form) {
    for (const Message& m : kMessages)
        if (m.step == step && m.failure == failure && m.form == form) return m.text;
    return nullptr;
}

// The message a failure without one of its own falls back to: what the
// system said, or that the reason is unknown.
const char* Fallback(Step step, const formats::WriteOutcome& outcome) {
    return Find(step, WriteFailure::Other, outcome.detail.empty() ? Form::Unknown : Form::Plain);
}

}  // namespace

std::string Untranslated(const char* english) { return english; }

const char* FailureTemplate(const formats::WriteOutcome& outcome, FileAction action) {
    if (outcome.ok()) return "";
    const Step step = StepOf(outcome, action);
    if (const char* text = Find(step, outcome.failure, FormOf(outcome))) return text;
    // A document that went away while its copy was made is simply gone.
    if (step == Step::Backup && outcome.failure == WriteFailure::Vanished)
        if (const char* text = Find(Step::Write, outcome.failure, FormOf(outcome))) return text;
    return Fallback(step, outcome);
}

std::string FillFailureTemplate(std::string_view Template, const formats::WriteOutcome& outcome) {
    const bool folder = FormOf(outcome) == Form::Folder;
    return FillTemplate(Template, {outcome.file, folder ? outcome.folder : outcome.detail});
}

std::string FailureText(const formats::WriteOutcome& outcome, FileAction action, const TranslateFn& tr) {
    if (outcome.ok()) return {};
    return FillFailureTemplate(tr(FailureTemplate(outcome, action)), outcome);
}

const char* WriteOutcomeTemplate(const formats::WriteOutcome& outcome) {
    return FailureTemplate(outcome, FileAction::Write);
}

std::string FillWriteOutcome(std::string_view Template, const formats::WriteOutcome& outcome) {
    return FillFailureTemplate(Template, outcome);
}

std::string WriteOutcomeText(const formats::WriteOutcome& outcome) { return FailureText(outcome, FileAction::Write); }

}  // namespace app
