#pragma once
// Every key of "config.ini", by section and name exactly as stored. Each
// reader passes its default; a default that several readers share is named
// here beside its key.

#include <string_view>

namespace platform::settings {

struct Key {
    std::string_view section;
    std::string_view name;
};

inline constexpr Key kLanguage{"Prompts", "Language"};
inline constexpr Key kConfirmDeleteTag{"Prompts", "Confirm_Delete_tag"};
inline constexpr Key kIncludeSubs{"Prompts", "Include_subs"};
inline constexpr bool kIncludeSubsDefault = true;
inline constexpr Key kChangeModifyDate{"Prompts", "ChangeModifyDate"};
inline constexpr bool kChangeModifyDateDefault = true;
inline constexpr Key kBackup{"Prompts", "Backup"};
inline constexpr Key kXmlPrio{"Prompts", "XML_Prio"};
inline constexpr bool kXmlPrioDefault = true;
// 0 ",", 1 ";", 2 " " (formats::GetTagSeparator is its one reader).
inline constexpr Key kSeparator{"Prompts", "Separator"};
inline constexpr int kSeparatorDefault = 1;
inline constexpr Key kTheme{"Prompts", "Theme"};
inline constexpr Key kBackups{"Prompts", "Backups"};
inline constexpr Key kRootFolder{"Dateien", "Verzeichnis"};
inline constexpr Key kWidth{"Form", "Width"};
inline constexpr Key kHeight{"Form", "Height"};
inline constexpr Key kBackupPath{"Default", "BackupPath"};
inline constexpr Key kAppData{"Default", "AppData"};
inline constexpr Key kCatalogExists{"Catalog", "Exists"};

}  // namespace platform::settings
