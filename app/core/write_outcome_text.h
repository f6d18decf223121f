#pragma once
// The message for a write, rename or move that failed: what failed, for
// which file, and why, in words a user understands. Each message is one
// whole sentence (a template the window translates), chosen by what was done
// and why it failed.

#include <functional>
#include <string>
#include <string_view>

#include "platform/file_outcome.h"

namespace app {

// The translation context of the templates below: the window translates a
// template with QCoreApplication::translate(kWriteOutcomeContext, ...).
inline constexpr char kWriteOutcomeContext[] = "app::WriteOutcome";

// Turns an English template of the core into the interface language (the
// window's translation in kWriteOutcomeContext). Untranslated keeps English.
using TranslateFn = std::function<std::string(const char* english)>;
std::string Untranslated(const char* english);

// What was done to the file when it failed. A write whose backup copy could
// not be made (FileOutcome::backupCopy) has messages of its own.
enum class FileAction { Write, Rename, Move };

// The English template of the message, for example
// "\"%s\" could not be moved: the folder \"%s\" is read-only.": the first
// "%s" is the file, a second one the folder concerned or, for a failure
// without words of its own, what the system said. Empty for no failure.
const char* FailureTemplate(const platform::FileOutcome& outcome, FileAction action);
// `Template` (the one for `outcome`, translated or not) filled in.
std::string FillFailureTemplate(std::string_view Template, const platform::FileOutcome& outcome);

// The message for `outcome`, translated with `tr`, for example
// "\"/docs/a.pdf\" could not be written: the folder \"/docs\" is read-only.";
// empty when nothing failed.
std::string FailureText(const platform::FileOutcome& outcome, FileAction action, const TranslateFn& tr = Untranslated);

// The same for a write: the template, the template filled in, and the
// English message.
const char* WriteOutcomeTemplate(const platform::FileOutcome& outcome);
std::string FillWriteOutcome(std::string_view Template, const platform::FileOutcome& outcome);
std::string WriteOutcomeText(const platform::FileOutcome& outcome);

}  // namespace app
