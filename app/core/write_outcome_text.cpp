/*
 * Picks an English message template for a failed write, rename or move and fills it in. StepOf and
 * FormOf reduce the outcome and the action to a step and a form, and Find scans the one table for
 * the row matching step, failure and form. When no row matches, FailureTemplate falls back first
 * from a backup step to the write step for a vanished file, then to the step's generic "Other"
 * rows. FillFailureTemplate supplies the file and either the folder or the system's detail, and
 * FailureText translates the template before filling it.
 */
#include "app/core/write_outcome_text.h"

#include "app/core/text_template.h"

namespace app {

namespace {

using platform::FileFailure;

// The messages are chosen by what was done (a backup copy before a write
// counts as its own) and why it failed; a reason that names a folder, and one
// the system gave no words for, have forms of their own.
enum class Step { Write, Backup, Rename, Move };
// Plain has no folder in its text; Folder fills the second %s with the folder; Unknown is only for
// FileFailure::Other when the system gave no detail.
enum class Form { Plain, Folder, Unknown };

// One table row; Find returns the text of the first row whose three keys all match, and no triple
// appears twice in the table.
struct Message {
    Step step;
    FileFailure failure;
    Form form;
    const char* text;
};

// Translators: the first %s is the file; a second %s the folder in the texts
// about a folder, otherwise what the system reported.
const Message kMessages[] = {
    {Step::Write, FileFailure::ReadOnly, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is read-only.")},
    {Step::Write, FileFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the folder \"%s\" is read-only.")},
    {Step::Write, FileFailure::ReadOnlyFolder, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: its folder is read-only.")},
    {Step::Write, FileFailure::Vanished, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is no longer there.")},
    {Step::Write, FileFailure::Vanished, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the folder \"%s\" is no longer there.")},
    {Step::Write, FileFailure::Damaged, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the file is damaged or is not what its name says.")},
    {Step::Write, FileFailure::Encrypted, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the file is protected by a password.")},
    {Step::Write, FileFailure::TooLarge, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the file or its new metadata is too large.")},
    {Step::Write, FileFailure::DiskFull, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: there is no space left on the disk.")},
    {Step::Write, FileFailure::NotSupported, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: tags cannot be written into this kind of file.")},
    {Step::Write, FileFailure::NotAFile, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: it is a folder, not a file.")},
    {Step::Write, FileFailure::Changed, Form::Plain,
     MORVEL_TRANSLATABLE(
         "app::WriteOutcome",
         "\"%s\" could not be written: another program changed the file after it was read. Please try again.")},
    {Step::Write, FileFailure::NoMetadata, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be written: the document has no part that could hold its tags.")},
    {Step::Write, FileFailure::NoBackup, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: no backup copy could be made.")},
    {Step::Write, FileFailure::Unreadable, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: there is no permission to read the file.")},
    {Step::Write, FileFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: %s")},
    {Step::Write, FileFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: the reason is unknown.")},

    {Step::Backup, FileFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE(
         "app::WriteOutcome",
         "\"%s\" was not written: no backup copy could be made, since the folder \"%s\" is read-only.")},
    {Step::Backup, FileFailure::DiskFull, Form::Plain,
     MORVEL_TRANSLATABLE(
         "app::WriteOutcome",
         "\"%s\" was not written: no backup copy could be made, since there is no space left on the disk.")},
    {Step::Backup, FileFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" was not written: no backup copy could be made: %s")},
    {Step::Backup, FileFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be written: no backup copy could be made.")},

    {Step::Rename, FileFailure::ReadOnly, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: it is read-only.")},
    {Step::Rename, FileFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: the folder \"%s\" is read-only.")},
    {Step::Rename, FileFailure::Vanished, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: it is no longer there.")},
    {Step::Rename, FileFailure::Exists, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be renamed: there is already a file or folder of the new name.")},
    {Step::Rename, FileFailure::BadName, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: the new name is not allowed.")},
    {Step::Rename, FileFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: %s")},
    {Step::Rename, FileFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be renamed: the reason is unknown.")},

    {Step::Move, FileFailure::ReadOnly, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the file is read-only.")},
    {Step::Move, FileFailure::ReadOnlyFolder, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the folder \"%s\" is read-only.")},
    {Step::Move, FileFailure::Vanished, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: it is no longer there.")},
    {Step::Move, FileFailure::Vanished, Form::Folder,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the folder \"%s\" is no longer there.")},
    {Step::Move, FileFailure::Exists, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome",
                         "\"%s\" could not be moved: what has its name in the target folder cannot be replaced.")},
    {Step::Move, FileFailure::DiskFull, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: there is no space left on the disk.")},
    {Step::Move, FileFailure::TooLarge, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the file is too large.")},
    {Step::Move, FileFailure::Other, Form::Plain,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: %s")},
    {Step::Move, FileFailure::Other, Form::Unknown,
     MORVEL_TRANSLATABLE("app::WriteOutcome", "\"%s\" could not be moved: the reason is unknown.")},
};

// Rename and Move ignore backupCopy; only a write is split into Write and Backup, by
// FileOutcome::backupCopy, which marks a write whose backup copy could not be made.
Step StepOf(const platform::FileOutcome& outcome, FileAction action) {
    switch (action) {
        case FileAction::Rename: return Step::Rename;
        case FileAction::Move: return Step::Move;
        case FileAction::Write: break;
    }
    return outcome.backupCopy ? Step::Backup : Step::Write;
}

// Only a read-only or vanished folder can name the folder, and only when the outcome carries one;
// e.g. Vanished with folder "/docs" gives Folder, with an empty folder Plain.
Form FormOf(const platform::FileOutcome& outcome) {
    if (outcome.cause == FileFailure::ReadOnlyFolder || outcome.cause == FileFailure::Vanished)
        return outcome.folder.empty() ? Form::Plain : Form::Folder;
    // Other with no detail would leave the second %s empty, so it takes the Unknown form, whose
    // text says the reason is unknown.
    return outcome.cause == FileFailure::Other && outcome.detail.empty() ? Form::Unknown : Form::Plain;
}

// A linear scan of the small table; null when no row matches, which FailureTemplate answers with
// its fallbacks.
const char* Find(Step step, FileFailure failure, Form form) {
    for (const Message& m : kMessages)
        if (m.step == step && m.failure == failure && m.form == form) return m.text;
    return nullptr;
}

// The message a failure without one of its own falls back to: what the
// system said, or that the reason is unknown.
const char* Fallback(Step step, const platform::FileOutcome& outcome) {
    // Every step has both an Other Plain and an Other Unknown row, so this never yields null for
    // any of the four steps.
    return Find(step, FileFailure::Other, outcome.detail.empty() ? Form::Unknown : Form::Plain);
}

}  // namespace

// The default TranslateFn: the template comes back as it is, in English.
std::string Untranslated(const char* english) { return english; }

const char* FailureTemplate(const platform::FileOutcome& outcome, FileAction action) {
    // An empty string rather than null, so a caller can fill it without a check.
    if (outcome.ok()) return "";
    const Step step = StepOf(outcome, action);
    // The exact row first; for example Rename with ReadOnlyFolder and no folder named asks for a
    // Plain row the table lacks, and ends in the fallback below.
    if (const char* text = Find(step, outcome.cause, FormOf(outcome))) return text;
    // A document that went away while its copy was made is simply gone.
    if (step == Step::Backup && outcome.cause == FileFailure::Vanished)
        if (const char* text = Find(Step::Write, outcome.cause, FormOf(outcome))) return text;
    // Example: a backup that failed with ReadOnly has no Backup row, so it gets "was not written:
    // no backup copy could be made: %s" when the system gave a detail, else the Backup text
    // without a reason; a backup whose document vanished with folder "/docs" was already given the
    // Write row about the folder no longer being there.
    return Fallback(step, outcome);
}

// Works on a translated template too, since it reads only the outcome; the second value is the
// folder for a Folder form and the system's detail otherwise, matching the templates that hold a
// second %s: the folder forms and the Other Plain forms.
std::string FillFailureTemplate(std::string_view Template, const platform::FileOutcome& outcome) {
    const bool folder = FormOf(outcome) == Form::Folder;
    return FillTemplate(Template, {outcome.file, folder ? outcome.folder : outcome.detail});
}

std::string FailureText(const platform::FileOutcome& outcome, FileAction action, const TranslateFn& tr) {
    if (outcome.ok()) return {};
    // Translation comes before filling, so tr looks up the English template with its placeholders,
    // never the filled-in text with a path in it.
    return FillFailureTemplate(tr(FailureTemplate(outcome, action)), outcome);
}

// Still a write, so a failed backup copy gets its Backup messages.
const char* WriteOutcomeTemplate(const platform::FileOutcome& outcome) {
    return FailureTemplate(outcome, FileAction::Write);
}

std::string FillWriteOutcome(std::string_view Template, const platform::FileOutcome& outcome) {
    return FillFailureTemplate(Template, outcome);
}

// English only: FailureText's default translator is Untranslated.
std::string WriteOutcomeText(const platform::FileOutcome& outcome) { return FailureText(outcome, FileAction::Write); }

}  // namespace app
