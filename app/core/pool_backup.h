#pragma once
// Pool backups: the pool written to a file of the user's choice, and a pool
// restored from such a file. The dialogs go through the Prompter; the window
// passes their (translated) titles and filter.

#include <string>

#include "app/core/pool_file.h"
#include "app/core/prompter.h"

namespace platform {
class IniFile;
}

namespace app {

struct PoolDialogTexts {
    std::string title;
    std::string filter;
};

struct PoolBackupOutcome {
    enum Kind { Cancelled, Written, Failed } kind = Cancelled;
    PoolWriteResult write;  // Failed: the file and the reason
};

// Shows the save dialog, proposing `lastFileName` (the dialog's file name
// from its last use, "" before the first). On OK writes the pool there. After
// OK and after Cancel alike, "BackupPath" becomes the folder of the dialog's
// file name, ending in '/' ("" before the first use). A target that is a
// folder or cannot be written gives Failed and changes nothing.
PoolBackupOutcome BackupPool(const TagPool& pool, platform::IniFile& ini, Prompter& prompter, std::string& lastFileName,
                             const PoolDialogTexts& texts, const std::string& programDir);

struct PoolRestoreOutcome {
    enum Kind { Cancelled, Restored, Failed } kind = Cancelled;
    std::string file;
    PoolReadError error = PoolReadError::None;
    int line = 0;
    std::string detail;
};

// Shows the open dialog, starting in "BackupPath" (or the program's folder
// when it is not set). A file read without fault replaces the pool; a
// damaged or unsuitable one leaves the pool as it was. Nothing is written:
// the restored pool reaches "keywords.dat" with its next write.
PoolRestoreOutcome RestorePool(TagPool& pool, const platform::IniFile& ini, Prompter& prompter,
                               const PoolDialogTexts& texts, const std::string& programDir);

}  // namespace app
