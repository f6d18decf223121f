/*
 * In-memory settings store for INI text. The constructor reads the file whole, and Parse splits it
 * into sections of key/value lines; comments and blank lines are kept as raw lines, so ToText can
 * write the file back close to how it was. Reads go through Find and writes through Assign, and
 * both skip sections_[0]. A write that changes a value calls the owner's hook, and UpdateFile
 * later writes ToText back. Separately, ClassifyLine and ForEachIniLine judge raw text line by
 * line for FindIniFault and SoundIniLines.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "platform/ascii.h"
#include "platform/data_files.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"

namespace platform {

namespace {

// Compares LowerAscii copies, so "General" and "GENERAL" name the same section or key.
bool SameName(const std::string& a, const std::string& b) { return LowerAscii(a) == LowerAscii(b); }

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
    // Slot 0 is the nameless part before the first header, and it exists even when the read below
    // fails; Find and Assign start at 1 on that rule.
    sections_.push_back({});
    try {
        // Above 64 MiB, OpenRegularFile throws IoError (EFBIG), which is caught below like a
        // missing file.
        const auto bytes = ReadWholeFile(fileName_, 64u << 20);
        Parse(std::string(bytes.begin(), bytes.end()));
    } catch (const IoError&) {
        // Missing or unreadable: every reader gets its default.
    }
}

void IniFile::Parse(const std::string& text) {
    sections_.assign(1, {});
    size_t pos = 0;
    // A UTF-8 byte order mark is skipped and not kept, so ToText writes the file without it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Without a final LF, pos becomes text.size() + 1, which also ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = TrimmedCopy(line);
        // Checked before '=', so "[a=b]" is a header; the name is trimmed inside the brackets: "[
        // General ]" gives "General".
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections_.push_back({TrimmedCopy(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        // Blank lines, comments, lines without '=' and lines with an empty key (" = x") stay raw,
        // with an empty key, so ToText writes them back unchanged.
        const size_t eq = line.find('=');
        if (t.empty() || t[0] == ';' || t[0] == '#' || eq == std::string::npos ||
            TrimmedCopy(line.substr(0, eq)).empty()) {
            sections_.back().lines.push_back({"", line});
            continue;
        }
        // Both sides are trimmed: "  Size = 12 " gives key "Size" and value "12". Duplicate keys
        // are all kept, and Find returns the first.
        sections_.back().lines.push_back({TrimmedCopy(line.substr(0, eq)), TrimmedCopy(line.substr(eq + 1))});
    }
}

const std::string* IniFile::Find(const std::string& section, const std::string& key) const {
    // Keys before the first header are never found. Sections of the same name are searched in file
    // order.
    for (size_t s = 1; s < sections_.size(); ++s) {
        if (!SameName(sections_[s].name, section)) continue;
        for (const auto& l : sections_[s].lines)
            if (!l.key.empty() && SameName(l.key, key)) return &l.value;
    }
    return nullptr;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return Find(section, key) != nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const std::string* v = Find(section, key);
    return v ? *v : def;
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const {
    const std::string* v = Find(section, key);
    // from_chars takes no '+', so it is skipped first: "+7" reads 7. Text left over ("7x") or a
    // value out of range ("3000000000") gives def.
    if (!v || v->empty()) return def;
    const char* b = v->data();
    const char* e = b + v->size();
    if (*b == '+') ++b;
    int32_t out = 0;
    const auto r = std::from_chars(b, e, out);
    if (r.ec != std::errc() || r.ptr != e) return def;
    return out;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    const std::string* v = Find(section, key);
    if (!v || v->empty()) return def;
    // "10" and "1x" read true; "true" and "yes" read false.
    return (*v)[0] == '1';
}

std::optional<std::string> IniFile::Stored(settings::Key k) const {
    // Unlike Read(TextSetting), an empty stored value is returned as it stands, not replaced by
    // the default.
    const std::string* v = Find(S(k.section), S(k.name));
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

std::string IniFile::Read(const settings::TextSetting& k) const {
    const std::string* v = Find(S(k.section), S(k.name));
    return v && !v->empty() ? *v : S(k.def);
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // A line break would end the value and make the rest a line of its own.
    if (!settings::IsStorableText(value))
        throw std::invalid_argument("a settings value cannot hold a line break or a NUL character");
    // Only a default-constructed store has no slot 0. Without it, the first new section would land
    // at index 0, which Find skips.
    if (sections_.empty()) sections_.push_back({});
    // Writing the value a key already holds calls no hook, so no save is started.
    if (Assign(section, key, value) && onChange_.call) onChange_.call();
}

bool IniFile::Assign(const std::string& section, const std::string& key, const std::string& value) {
    for (size_t s = 1; s < sections_.size(); ++s) {
        if (!SameName(sections_[s].name, section)) continue;
        for (auto& l : sections_[s].lines)
            if (!l.key.empty() && SameName(l.key, key)) {
                // The key keeps the spelling of case it has in the file; only the value changes.
                if (l.value == value) return false;
                l.value = value;
                return true;
            }
        // New key: after the section's last key, before trailing blank lines.
        auto& lines = sections_[s].lines;
        size_t at = lines.size();
        while (at > 0 && lines[at - 1].key.empty() && TrimmedCopy(lines[at - 1].value).empty()) --at;
        lines.insert(lines.begin() + long(at), {key, value});
        return true;
    }
    // No section matched: a new one is appended at the end, with the name as given.
    sections_.push_back({section, {{key, value}}});
    return true;
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::ToText() const {
    std::string out;
    for (size_t s = 0; s < sections_.size(); ++s) {
        if (s > 0) {
            // One blank line goes before each header, unless the output is empty or already ends
            // with a blank line.
            if (!out.empty() && !(out.size() >= 2 && out.ends_with("\n\n"))) out += "\n";
            out += "[" + sections_[s].name + "]\n";
        }
        // Key lines are written as "key=value" with no spaces, so "Size = 12" comes back as
        // "Size=12".
        for (const auto& l : sections_[s].lines) out += l.key.empty() ? l.value + "\n" : l.key + "=" + l.value + "\n";
    }
    return out;
}

void IniFile::UpdateFile() const {
    // A store bound to no file, from the default constructor, writes nothing.
    if (fileName_.empty()) return;
    // A read-only file is the user's wish: it is not replaced.
    if (FileExists(fileName_) && IsReadOnly(fileName_)) throw IoError("the file is read-only", fileName_, EACCES);
    const std::string text = ToText();
    // A file that holds these lines already stays as it is.
    if (FileHoldsBytes(fileName_, text)) return;
    AtomicReplaceFile(fileName_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

namespace {

// A byte no settings file holds outside a value: a control character but TAB.
bool IsControlByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    // TAB is allowed, and DEL counts as a control byte.
    return (b < 0x20 && c != '\t') || b == 0x7F;
}

// What a line of a settings file is, read after a section (`inSection`) or
// before the first; for a fault, `fault` tells which.
enum class IniLine { Blank, Section, Key, Fault };

IniLine ClassifyLine(std::string_view line, bool inSection, IniFault::Kind& fault) {
    const size_t eq = line.find('=');
    // A value's bytes are its own (a folder's name may hold any); the rest of the line is text.
    const std::string_view outsideValue = line.substr(0, eq);
    const std::string_view t = Trim(line), key = Trim(outsideValue);
    fault = IniFault::NotText;
    if (std::any_of(outsideValue.begin(), outsideValue.end(), IsControlByte) ||
        line.find('\r') != std::string_view::npos)
        return IniLine::Fault;
    if (t.empty() || t[0] == ';' || t[0] == '#') return IniLine::Blank;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        fault = IniFault::NameNotText;
        return IsValidUtf8(t) ? IniLine::Section : IniLine::Fault;
    }
    if (eq == std::string_view::npos || key.empty()) {
        fault = IniFault::StrayLine;
        return IniLine::Fault;
    }
    // A stray line is reported as StrayLine even before the first section; only a real key gets
    // KeyBeforeSection.
    if (!inSection) {
        fault = IniFault::KeyBeforeSection;
        return IniLine::Fault;
    }
    fault = IniFault::NameNotText;
    return IsValidUtf8(key) ? IniLine::Key : IniLine::Fault;
}

// Calls `line` for each line of a settings file's text with what it is;
// stops when it returns false.
template <class F>
void ForEachIniLine(std::string_view text, F&& line) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool inSection = false;
    int lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        ++lineNo;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        if (l.ends_with('\r')) l.remove_suffix(1);
        IniFault::Kind fault;
        const IniLine kind = ClassifyLine(l, inSection, fault);
        // A section whose name is at fault holds no keys.
        if (kind == IniLine::Section || (kind == IniLine::Fault && Trim(l).starts_with('[')))
            inSection = kind == IniLine::Section;
        // Lines are numbered from 1 after the BOM is removed; a text ending in LF yields no extra
        // empty line.
        if (!line(l, kind, IniFault{lineNo, fault})) return;
    }
}

}  // namespace

std::optional<IniFault> FindIniFault(std::string_view text) {
    std::optional<IniFault> found;
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        return IniFault{int(std::count(text.begin(), text.begin() + long(nul), '\n')) + 1, IniFault::NotText};
    ForEachIniLine(text, [&](std::string_view, IniLine kind, const IniFault& fault) {
        if (kind == IniLine::Fault) found = fault;
        // Returning false once a fault is found stops the walk at the first fault.
        return !found;
    });
    return found;
}

std::string SoundIniLines(std::string_view text) {
    std::string out;
    if (text.find('\0') != std::string_view::npos) return out;
    ForEachIniLine(text, [&](std::string_view line, IniLine kind, const IniFault&) {
        // Each kept line ends with LF, so CR LF endings come out as LF.
        if (kind != IniLine::Fault) out.append(line).push_back('\n');
        return true;
    });
    return out;
}

std::string DescribeIniFault(const IniFault& fault) {
    const std::string where = " in line " + std::to_string(fault.line);
    switch (fault.kind) {
        case IniFault::NotText: return "bytes that are not text" + where;
        case IniFault::NameNotText: return "a name that is not UTF-8 text" + where;
        case IniFault::KeyBeforeSection: return "a setting before the first section" + where;
        case IniFault::StrayLine: return "a line that is no section, setting or comment" + where;
    }
    // Reached only for a kind outside the enum.
    return "not a settings file" + where;
}

std::string AppDataDirFor(const std::string& appName) {
    std::string base;
    // A relative XDG_DATA_HOME is ignored. HOME=/home/u and appName "x" give
    // "/home/u/.local/share/x/", and with neither set the folder is under /tmp.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return IncludeTrailingPathDelimiter(base) + appName + "/";
}

std::string DefaultAppDataDir() { return AppDataDirFor(ExecutableName()); }

}  // namespace platform
