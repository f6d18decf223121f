#pragma once
// The rules by which the application reads, writes and backs up documents,
// made from config.ini's [Prompts] keys in this one place. The session holds
// the rules in force and changes them only through its own setters (which
// store the key at once); a run beside the window takes a copy.

#include <cstdint>

#include "app/core/backup_copies.h"
#include "formats/options.h"

namespace platform {
class IniFile;
}

namespace app {

struct DocumentRules {
    // The tag separator ("Separator") with which tag texts are read and
    // joined, XML_Prio, and everything read.
    formats::ReadOptions read;
    // "ChangeModifyDate".
    formats::WriteOptions write;
    BackupPolicy backup;
    // "Include_subs": a rebuild of the index lists the subfolders too.
    bool includeSubfolders = true;

    char separator() const { return read.Separator; }
};

// The separator a stored "Separator" value names (0 ',', 1 ';', 2 ' '); '\0'
// for any other value.
char SeparatorOfStoredValue(int32_t stored);
// The stored value of a separator (0, 1 or 2); -1 for any other character.
int SeparatorIndexOf(char separator);

// The rules the settings give; a stored separator that names none gives
// formats::kDefaultTagSeparator, a number of copies is held to its range.
DocumentRules RulesOf(const platform::IniFile& ini);

}  // namespace app
