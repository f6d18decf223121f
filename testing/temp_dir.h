#pragma once
// Test support: a fresh temporary folder removed at the end of the test,
// fixture access and running external tools.

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_moves.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"

namespace testing_support {

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        path_ = platform::MakeUniqueDirectory(base && *base ? base : "/tmp", "morvel-test-");
    }
    // A folder inside `parent` (another file system, for instance).
    explicit TempDir(const std::string& parent) : path_(platform::MakeUniqueDirectory(parent, "morvel-test-")) {}
    ~TempDir() {
        try {
            platform::RemoveTree(path_);
        } catch (...) {}
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) { return platform::ReadWholeFile(path); }

inline std::string ReadText(const std::string& path) {
    const auto b = platform::ReadWholeFile(path);
    return {b.begin(), b.end()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& data) {
    platform::AtomicReplaceFile(path, data);
}

inline void WriteText(const std::string& path, const std::string& text) {
    platform::AtomicReplaceFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Copies a fixture from a test-data folder into `dir` and returns the copy's path.
inline std::string CopyFixture(const std::string& dataDir, const std::string& name, const TempDir& dir,
                               const std::string& as = "") {
    const std::string to = dir.file(as.empty() ? name : as);
    platform::CopyFileKeepTimes(dataDir + "/" + name, to);
    return to;
}

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout (and stderr when merged)
};

// Runs a shell command and captures its standard output.
inline CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool HaveTool(const std::string& tool) {
    return RunCommand("command -v " + tool + " >/dev/null 2>&1 && echo yes").output.find("yes") == 0;
}

// Single-quotes a text for the shell.
inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

}  // namespace testing_support
