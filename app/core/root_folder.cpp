/*
 * Turns a typed root folder into an absolute, cleaned path and says what it names. AbsoluteFolder
 * joins the text to `home` or `base`, splits it on '/', drops empty and "." steps, lets ".."
 * remove the step before, and rebuilds the path with '/' after each step. CheckRootFolder rejects
 * text config.ini cannot store, then classifies the result on disk.
 */
#include "app/core/root_folder.h"

#include <vector>

#include "platform/file_ops.h"
#include "platform/settings_keys.h"

namespace app {

std::string AbsoluteFolder(std::string_view text, const std::string& base, const std::string& home) {
    std::string path;
    if (text == "~" || text.starts_with("~/")) {
        // "~/docs" gives home + "//docs"; the doubled '/' is removed by the split below.
        path = home + "/" + std::string(text.substr(1));
    } else if (text.starts_with("/")) {
        path = std::string(text);
    } else {
        path = base + "/" + std::string(text);
    }
    std::vector<std::string_view> steps;
    const std::string_view all(path);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = all.find('/', pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view step = all.substr(pos, end - pos);
        pos = end + 1;
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            // A ".." at the top stays at the top: "/../a" gives "/a/".
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string out = "/";
    for (const std::string_view step : steps) {
        out += step;
        out += '/';
    }
    return out;
}

RootFolderCheck CheckRootFolder(std::string_view text, const std::string& base, const std::string& home) {
    RootFolderCheck check;
    if (text.empty()) return check;
    if (!platform::settings::IsStorableText(text)) {
        check.status = RootFolderStatus::Unstorable;
        return check;
    }
    check.folder = AbsoluteFolder(text, base, home);
    if (platform::DirectoryExists(check.folder))
        check.status = RootFolderStatus::Found;
    else if (platform::PathExists(check.folder.substr(0, check.folder.size() > 1 ? check.folder.size() - 1 : 1)))
        check.status = RootFolderStatus::NotAFolder;
    else
        check.status = RootFolderStatus::Missing;
    return check;
}

}  // namespace app
