#pragma once
// Every key of "config.ini", by section and name exactly as stored. Each
// reader passes its own default (two readers of one key may differ).

#include <string_view>

namespace platform::settings {

struct Key {
    std::string_view section;
    std::string_view name;
};

inline constexpr Key kLanguage{"Prompts", "Language"};
inline constexpr Key kConfirmDeleteTag{"Prompts", "Confirm_Delete_tag"};
inline constexpr Key kIncludeSubs{"Prompts", "Include_subs"};
inline constexpr Key kChangeModifyDate{"Prompts", "ChangeModifyDate"};
inline constexpr Key kBackup{"Prompts", "Backup"};
inline constexpr Key kXmlPrio{"Prompts", "XML_Prio"};
inline constexpr Key kSeparator{"Prompts", "Separator"};
inline constexpr Key kTheme{"Prompts", "Theme"};
inline constexpr Key kBackups{"Prompts", "Backups"};
inline constexpr Key kRootFolder{"Dateien", "Verzeichnis"};
inline constexpr Key kWidth{"Form", "Width"};
inline constexpr Key kHeight{"Form", "Height"};
inline constexpr Key kBackupPath{"Default", "BackupPath"};
inline constexpr Key kAppData{"Default", "AppData"};
inline constexpr Key kCatalogExists{"Catalog", "Exists"};

}  // namespace platform::settings
