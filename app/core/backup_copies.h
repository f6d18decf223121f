#pragma once
// Backup copies of a document, made right before it is rewritten, in the
// folder ".backup" beside it (the dot hides it; the folder tree and the index
// rebuild pass it over). Generation 0 is the newest copy; "Backups" older
// generations stay beside it.

#include <string>

#include "formats/write_outcome.h"

namespace platform { class IniFile; }

namespace app {

// The most generations besides generation 0: with more, the copies of two
// documents could share a name ("a1.pdf" generation 0 is "a10.pdf", and so
// would be "a.pdf" generation 10).
inline constexpr int kMaxBackupGenerations = 5;

// The backup folder of a document: its folder followed by ".backup".
std::string BackupFolderOf(const std::string& FileName);
// The copy of generation k: the backup folder, '/', the file name without its
// extension, k in decimal, the extension with its dot.
std::string BackupCopyPath(const std::string& FileName, int k);
// [Prompts] "Backups" (default 0), held to 0..kMaxBackupGenerations.
int BackupGenerations(const platform::IniFile& Ini);

// Makes generation 0 of the document when [Prompts] "Backup" (default true)
// is on: the older generations move one up by rename (the oldest kept one is
// replaced), and a copy with the document's mode and modification time is
// renamed in as generation 0. True when the document may now be written: the
// copy was made, backups are off, or the file does not exist (there is
// nothing to keep). False when a copy was wanted and could not be made; the
// document must then not be written, and `why` (when given) says why, with
// backupCopy set.
bool BackupFile(const std::string& FileName, const platform::IniFile& Ini, formats::WriteOutcome* why = nullptr);

}  // namespace app
