// metatool read FILE [--ini CONFIG]
// metatool write FILE [--ini CONFIG] Field=value ...
//
// Reads FILE with the reader chosen by its extension and prints the record,
// one `Field=value` line per field (UTF-8; a line break as \n, a backslash
// as \\). `write` reads FILE, sets the named fields and writes it with the
// writer for its kind, then reads it back: a write whose tags do not read
// back as written (compared as the application compares tag texts) failed.
// Exit codes: 0 success, 1 failure (one line on stderr), 2 usage error or no
// reader for the extension.

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/metadata_io.h"
#include "app/core/write_outcome_text.h"
#include "formats/info.h"
#include "formats/outcome_of_exception.h"
#include "platform/ini_file.h"
#include "tools/metatool_text.h"

namespace {

using formats::Info;
using metatool::Escape;
using metatool::Unescape;

// Writes `info` into `file`, then reads it back: the write is done only when
// the file holds the tags that were written. The exit code.
int WriteAndCheck(const std::string& file, const Info& info, const platform::IniFile& ini) {
    try {
        const platform::FileOutcome outcome = app::WriteMetaData(file, info, app::RulesOf(ini).write);
        if (!outcome) {
            std::cerr << "metatool: " << app::WriteOutcomeText(outcome) << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "metatool: " << e.what() << "\n";
        return 1;
    }
    Info back;
    try {
        app::ReadMetaData(file, back, app::RulesOf(ini).read);
    } catch (const std::exception& e) {
        std::cerr << "metatool: the written file cannot be read back: " << e.what() << "\n";
        return 1;
    }
    if (!app::HoldsTheTagsWritten(back.Keywords, info.Keywords)) {
        std::cerr << "metatool: the tags read back (" << Escape(back.Keywords) << ") are not the tags written ("
                  << Escape(info.Keywords) << ")\n";
        return 1;
    }
    return 0;
}

int Usage() {
    std::cerr << "usage: metatool read FILE [--ini CONFIG] | metatool write FILE [--ini CONFIG] Field=value ...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::string file = argv[2];
    std::string iniPath;
    std::vector<std::pair<std::string, std::string>> assignments;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ini" && i + 1 < argc) {
            iniPath = argv[++i];
            continue;
        }
        const size_t eq = a.find('=');
        if (command != "write" || eq == std::string::npos) return Usage();
        assignments.emplace_back(a.substr(0, eq), Unescape(a.substr(eq + 1)));
    }
    if (command != "read" && command != "write") return Usage();

    const platform::IniFile ini = iniPath.empty() ? platform::IniFile() : platform::IniFile(iniPath);
    if (!app::HasReader(file)) {
        std::cerr << "metatool: no reader for the extension of " << file << "\n";
        return 2;
    }

    Info info;
    info.FileType = app::kNoReader;
    try {
        app::ReadMetaData(file, info, app::RulesOf(ini).read);
    } catch (const std::exception& e) {
        // A write that cannot read the document says why as the window does.
        if (command == "write")
            std::cerr << "metatool: " << app::WriteOutcomeText(formats::OutcomeOfFailedRead(file)) << "\n";
        else
            std::cerr << "metatool: " << e.what() << "\n";
        return 1;
    }

    if (command == "read") {
        std::cout << "FileType=" << info.FileType << "\n";
        for (const formats::InfoTextField& f : formats::kInfoTextFields)
            std::cout << f.Name << "=" << Escape(info.*(f.Member)) << "\n";
        return 0;
    }

    for (const auto& [name, value] : assignments) {
        bool known = false;
        for (const formats::InfoTextField& f : formats::kInfoTextFields)
            if (name == f.Name) {
                info.*(f.Member) = value;
                known = true;
            }
        if (!known) {
            std::cerr << "metatool: unknown field " << name << "\n";
            return 2;
        }
    }
    return WriteAndCheck(file, info, ini);
}
