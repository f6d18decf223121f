/*
 * Works out the user's home and documents folders and the folder of the program's own files. The
 * home folder comes from the environment, else the password database. The documents folder is
 * parsed from the desktop's user-dirs.dirs text and used only if it exists. The program's files
 * are looked for first beside the executable, then under share/morvel/ of the install prefix.
 */
#include "platform/desktop_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/file_ops.h"
#include "platform/file_reading.h"

namespace platform {

std::string HomeFolder() {
    // A relative or empty HOME is passed over, so only an absolute path is used.
    if (const char* h = std::getenv("HOME"); h && *h == '/') return IncludeTrailingPathDelimiter(h);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return IncludeTrailingPathDelimiter(pw->pw_dir);
    return "/";
}

std::string DocumentsFolderOfUserDirs(std::string_view userDirs, const std::string& home) {
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    std::string found;
    size_t pos = 0;
    while (pos < userDirs.size()) {
        size_t end = userDirs.find('\n', pos);
        if (end == std::string_view::npos) end = userDirs.size();
        std::string_view line = userDirs.substr(pos, end - pos);
        // When the last line has no newline, pos becomes size + 1 and the loop ends.
        pos = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        // A quoted value; a backslash takes the next character as it is.
        if (line.empty() || line.front() != '"') return {};
        std::string value;
        size_t i = 1;
        for (; i < line.size() && line[i] != '"'; ++i) {
            // A backslash with nothing after it is kept as it is.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        // A value without a closing quote makes the whole entry malformed.
        if (i >= line.size()) return {};
        // With home "/home/u/", "$HOME/Docs" gives "/home/u/Docs", "$HOME" alone gives "/home/u/",
        // and "$HOMEX" is rejected.
        if (value.starts_with("$HOME")) {
            const std::string_view rest = std::string_view(value).substr(5);
            if (!rest.empty() && rest.front() != '/') return {};
            found = IncludeTrailingPathDelimiter(home) + std::string(rest.empty() ? rest : rest.substr(1));
        } else if (value.starts_with("/")) {
            found = value;
        } else {
            return {};
        }
        // The last entry counts, as the desktop reads the file.
    }
    return found.empty() ? found : IncludeTrailingPathDelimiter(found);
}

std::string UserDocumentsFolder() {
    const std::string home = HomeFolder();
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        config = IncludeTrailingPathDelimiter(x);
    else
        config = home + ".config/";
    try {
        // Reads at most 64 KiB of the file; a missing or unreadable file throws IoError.
        const auto bytes = ReadWholeFile(config + "user-dirs.dirs", 1u << 16);
        const std::string documents = DocumentsFolderOfUserDirs(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), home);
        if (!documents.empty() && DirectoryExists(documents)) return documents;
    } catch (const IoError&) {
        // No list of the user's folders: the home folder.
    }
    return home;
}

std::string ProgramDataDirFor(const std::string& executableDir) {
    const auto holdsOwnFiles = [](const std::string& dir) {
        return FileExists(dir + "Example.dat") || DirectoryExists(dir + "translations");
    };
    if (holdsOwnFiles(executableDir)) return executableDir;
    std::string prefix = executableDir;
    // Dropping the trailing '/' makes "/usr/bin/" give "/usr/share/morvel/"; size > 1 leaves "/"
    // intact.
    if (prefix.size() > 1) prefix.pop_back();
    const std::string installed = IncludeTrailingPathDelimiter(ExtractFileDir(prefix)) + "share/morvel/";
    if (holdsOwnFiles(installed)) return installed;
    return executableDir;
}

std::string ProgramDataDir() { return ProgramDataDirFor(ExecutableDir()); }

}  // namespace platform
