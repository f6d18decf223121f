#pragma once
// The settings store: an INI file read whole when opened and held in memory.
// Section and key names match without regard to case. Reads and writes work
// on the copy in memory; UpdateFile writes it back (temporary file + rename).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_keys.h"

namespace platform {

class IniFile {
public:
    // Reads `fileName`; a missing or unreadable file gives an empty store.
    explicit IniFile(std::string fileName);
    // An empty store bound to no file (UpdateFile then does nothing).
    IniFile() = default;

    const std::string& FileName() const { return fileName_; }

    // Called after each write that changed a value (its owner saves the file
    // then). It belongs to the store object, not to its content: a copy of
    // the store has none, and a store assigned to this one keeps this one's.
    void SetOnChange(std::function<void()> onChange) { onChange_.call = std::move(onChange); }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal integer; a value that is not a number reads as `def`.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    // Absent or empty: `def`; otherwise true exactly when the first character is '1'.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Throws std::invalid_argument, and changes nothing, for a value that
    // the file cannot hold (settings::IsStorableText).
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // A key of settings_keys.h, read with its one default (absent or empty:
    // the default) and written with a value of its type.
    bool Read(const settings::BoolSetting& k) const { return ReadBool(S(k.section), S(k.name), k.def); }
    int32_t Read(const settings::IntSetting& k) const { return ReadInteger(S(k.section), S(k.name), k.def); }
    std::string Read(const settings::TextSetting& k) const;
    bool ValueExists(settings::Key k) const { return ValueExists(S(k.section), S(k.name)); }
    // The text stored for a key as it stands in the file; nullopt when absent.
    std::optional<std::string> Stored(settings::Key k) const;
    // Stores any text for a key, as a hand-edited file may hold it.
    void Store(settings::Key k, const std::string& text) { WriteString(S(k.section), S(k.name), text); }
    void Write(const settings::BoolSetting& k, bool value) { WriteBool(S(k.section), S(k.name), value); }
    void Write(const settings::IntSetting& k, int32_t value) { WriteInteger(S(k.section), S(k.name), value); }
    void Write(const settings::TextSetting& k, const std::string& value) {
        WriteString(S(k.section), S(k.name), value);
    }

    // Writes the whole store to its file; throws IoError on failure, and
    // (EACCES) for a file whose read-only attribute is set, which is kept.
    void UpdateFile() const;
    std::string ToText() const;
    void Parse(const std::string& text);

private:
    static std::string S(std::string_view v) { return std::string(v); }
    struct Line {
        std::string key;    // empty for a comment or blank line
        std::string value;  // the raw line for a comment
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    const std::string* Find(const std::string& section, const std::string& key) const;
    // Sets the value; false when it was that already.
    bool Assign(const std::string& section, const std::string& key, const std::string& value);

    // Not copied: a copy of the settings (a rebuild's own) never saves the file.
    struct ChangeHook {
        std::function<void()> call;
        ChangeHook() = default;
        ChangeHook(const ChangeHook&) {}
        ChangeHook& operator=(const ChangeHook&) { return *this; }
    };

    std::string fileName_;
    std::vector<Section> sections_;  // sections_[0] holds lines before the first header
    ChangeHook onChange_;
};

// Where a text stops being a settings file, and why.
struct IniFault {
    int line = 0;  // 1-based
    enum Kind {
        NotText,           // a NUL, or another control character outside a value
        NameNotText,       // a section's or a key's name that is not UTF-8
        KeyBeforeSection,  // a key before the first section
        StrayLine,         // a line that is no section, key, comment or blank line
    } kind = NotText;
};

// The first fault of a settings file's text; nullopt for a settings file:
// lines of a section's name in brackets, of a key, "=" and its value after the
// first section, comments (";" or "#") and blank lines, each ended by LF or
// CR LF. A value may hold any byte but NUL, CR and LF (a folder's name is
// stored as the file system's bytes, which need not be UTF-8).
std::optional<IniFault> FindIniFault(std::string_view text);
// The fault in words, with its line (English, for a message's detail).
std::string DescribeIniFault(const IniFault& fault);
// The lines of `text` that a settings file may hold, each where it stands:
// the sections and their keys, comments and blank lines. A key before the
// first section or after a section's name that is not text, and every line
// at fault, is left out; nothing of a text that holds a NUL (no text at all).
std::string SoundIniLines(std::string_view text);

// The per-user data folder: $XDG_DATA_HOME (or ~/.local/share), then a folder
// named after `appName`, ending in '/'. Not created here.
std::string AppDataDirFor(const std::string& appName);
// AppDataDirFor(the executable's name).
std::string DefaultAppDataDir();

}  // namespace platform
