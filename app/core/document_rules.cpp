/*
 * Turns config.ini values into DocumentRules. It maps the stored Separator number to its character
 * and holds the backup-generation count within range.
 */
#include "app/core/document_rules.h"

#include <algorithm>

#include "formats/tag_list.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"

namespace app {

namespace settings = platform::settings;

// Ensures that the stored default index picks formats::kDefaultTagSeparator out of kTagSeparators.
static_assert(formats::kTagSeparators[settings::kSeparator.def] == formats::kDefaultTagSeparator,
              "the stored default names the default separator");

char SeparatorOfStoredValue(int32_t stored) {
    // Only indexes 0 to 2 are read from kTagSeparators. For example, a stored 5 gives '\0', which
    // RulesOf replaces with the default.
    return stored >= 0 && stored <= 2 ? formats::kTagSeparators[stored] : '\0';
}

int SeparatorIndexOf(char separator) {
    for (int i = 0; i < 3; ++i)
        if (formats::kTagSeparators[i] == separator) return i;
    return -1;
}

DocumentRules RulesOf(const platform::IniFile& ini) {
    DocumentRules rules;
    const char separator = SeparatorOfStoredValue(ini.Read(settings::kSeparator));
    rules.read.Separator = separator ? separator : formats::kDefaultTagSeparator;
    rules.read.XmlPrio = ini.Read(settings::kXmlPrio);
    rules.read.ReadAll = true;
    rules.write.ChangeModifyDate = ini.Read(settings::kChangeModifyDate);
    rules.backup.makeCopy = ini.Read(settings::kBackup);
    // A stored count below 0 becomes 0, and one above kMaxBackupGenerations becomes that maximum.
    rules.backup.olderCopies = std::clamp(ini.Read(settings::kBackups), 0, kMaxBackupGenerations);
    rules.includeSubfolders = ini.Read(settings::kIncludeSubs);
    return rules;
}

}  // namespace app
