#pragma once
// Every key of "config.ini": its section and name exactly as stored, its type
// and its one default. Every read and write of a key goes through this table
// (IniFile::Read and IniFile::Write), so the Options tab, the routines that
// obey an option and the file agree on what an absent key means.
//
// A key that is absent, or present with an empty value, reads as its default.

#include <array>
#include <cstdint>
#include <string_view>

namespace platform::settings {

struct Key {
    std::string_view section;
    std::string_view name;
};

struct BoolSetting : Key {
    bool def;
};
struct IntSetting : Key {
    int32_t def;
};
struct TextSetting : Key {
    std::string_view def;
};

// "de" or "en".
inline constexpr TextSetting kLanguage{{"Prompts", "Language"}, "en"};
inline constexpr BoolSetting kConfirmDeleteTag{{"Prompts", "Confirm_Delete_tag"}, true};
inline constexpr BoolSetting kIncludeSubs{{"Prompts", "Include_subs"}, true};
inline constexpr BoolSetting kChangeModifyDate{{"Prompts", "ChangeModifyDate"}, true};
// On unless the user turns it off: a copy of each document before it is
// rewritten protects the user's files.
inline constexpr BoolSetting kBackup{{"Prompts", "Backup"}, true};
inline constexpr BoolSetting kXmlPrio{{"Prompts", "XML_Prio"}, true};
// 0 ",", 1 ";", 2 " ".
inline constexpr IntSetting kSeparator{{"Prompts", "Separator"}, 1};
// 1 dark, any other value light (the platform's own look).
inline constexpr IntSetting kTheme{{"Prompts", "Theme"}, 0};
// Older backup copies kept besides the newest, 0 to 5.
inline constexpr IntSetting kBackups{{"Prompts", "Backups"}, 0};
// The root folder; empty: the user's documents folder.
inline constexpr TextSetting kRootFolder{{"Dateien", "Verzeichnis"}, ""};
// The main window's size; the defaults are its designed size.
inline constexpr IntSetting kWidth{{"Form", "Width"}, 1233};
inline constexpr IntSetting kHeight{{"Form", "Height"}, 709};
// The folder of the last pool backup; empty: the program's own folder.
inline constexpr TextSetting kBackupPath{{"Default", "BackupPath"}, ""};
// Where office documents are unpacked; empty: the application-data folder.
inline constexpr TextSetting kAppData{{"Default", "AppData"}, ""};
inline constexpr BoolSetting kCatalogExists{{"Catalog", "Exists"}, false};

inline constexpr std::array kBoolSettings{kConfirmDeleteTag, kIncludeSubs, kChangeModifyDate,
                                          kBackup,           kXmlPrio,     kCatalogExists};
inline constexpr std::array kIntSettings{kSeparator, kTheme, kBackups, kWidth, kHeight};
inline constexpr std::array kTextSettings{kLanguage, kRootFolder, kBackupPath, kAppData};

// A text the file can hold as a value: no line break (CR, LF) and no NUL,
// which would end the value and start a line of their own.
constexpr bool IsStorableText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace platform::settings
