#include "app/core/session.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "app/core/catalog_files.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"

namespace app {

namespace settings = platform::settings;

namespace {

// Runs one step of Close; a failure is recorded and the next step runs.
template <class F>
void RunStep(std::vector<CloseFailure>& failures, SessionFile file, const std::string& path, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        failures.push_back({file, path, e.what()});
    } catch (...) {
        failures.push_back({file, path, "unknown error"});
    }
}

}  // namespace

Session::Session(std::string appDataDir) {
    appDataDir_ = appDataDir.empty() ? platform::DefaultAppDataDir()
                                     : platform::IncludeTrailingPathDelimiter(appDataDir);
    programDir_ = platform::ExecutableDir();
    poolStore_ = PoolStore(appDataDir_);
    catalog_.SetCategoryOfTag([this](const std::string& tag) { return pool_.CategoryOfTag(tag); });
}

void Session::Open() {
    state_.ClipboardTags.clear();
    state_.CutFiles.clear();
    CreateAppDataDir();
    OpenSettings();
    ApplySeparator();
    LoadPool();
    LoadIndex();
}

std::vector<CloseFailure> Session::Close(const WindowSettings& window) {
    std::vector<CloseFailure> failures;
    RunStep(failures, SessionFile::Pool, poolStore_.path(), [&] { SavePool(); });
    RunStep(failures, SessionFile::Index, appDataDir_, [&] { SaveIndex(); });
    RunStep(failures, SessionFile::Settings, SettingsPath(), [&] { StoreWindowSettings(window); });
    if (settingsRefused()) {
        failures.push_back({SessionFile::Settings, SettingsPath(), settingsProblem(), true});
    } else {
        RunStep(failures, SessionFile::Settings, SettingsPath(), [&] { WriteSettings(); });
    }
    return failures;
}

void Session::CreateAppDataDir() { platform::ForceDirectories(appDataDir_); }

void Session::OpenSettings() {
    const std::string path = SettingsPath();
    settingsProblem_.reset();
    if (platform::PathExists(path)) {
        // A file that is there but cannot be read is never written over:
        // the user's settings in it would be lost.
        try {
            if (!platform::FileExists(path)) throw platform::IoError("not a file", path);
            const int64_t size = platform::FileSizeOf(path);
            if (size < 0 || uint64_t(size) > kMaxSettingsSize) throw platform::IoError("too large", path);
            const auto bytes = platform::ReadWholeFile(path, kMaxSettingsSize);
            if (std::find(bytes.begin(), bytes.end(), uint8_t(0)) != bytes.end())
                throw platform::IoError("not a settings file", path);
        } catch (const std::exception& e) {
            settingsProblem_ = e.what();
        }
    }
    ini_ = settingsProblem_ ? platform::IniFile() : platform::IniFile(path);
}

void Session::ApplySeparator() {
    SetTagSeparator(formats::GetTagSeparator(ini_));
}

void Session::SetTagSeparator(char separator) { catalog_.SetTagSeparator(separator); }

void Session::LoadIndex() {
    const CatalogLoadResult loaded = LoadCatalog(catalog_, appDataDir_, indexFiles_);
    indexRefused_ = false;
    for (size_t i = 0; i < CatalogTableNames.size(); ++i)
        if (!loaded[i] && platform::PathExists(CatalogFilePath(appDataDir_, kCatalogTables[i])))
            indexRefused_ = true;
}

void Session::LoadPool() { poolNotice_ = poolStore_.LoadAtStart(pool_, ini_, programDir_); }

void Session::SavePool() {
    const PoolWriteResult written = poolStore_.Save(pool_);
    if (written.blocked) throw std::runtime_error("not written: the damaged file there could not be kept at start");
    if (!written.ok) throw std::runtime_error(written.reason);
}

void Session::SaveIndex() { SaveCatalog(catalog_, appDataDir_, indexFiles_); }

void Session::StoreWindowSettings(const WindowSettings& window) {
    ini_.WriteString(settings::kRootFolder, window.rootFolder);
    ini_.WriteInteger(settings::kWidth, window.width);
    ini_.WriteInteger(settings::kHeight, window.height);
}

void Session::WriteSettings() { ini_.UpdateFile(); }

std::string Session::StartRoot() const {
    const std::string root =
        platform::IncludeTrailingPathDelimiter(ini_.ReadString(settings::kRootFolder, platform::ExecutableDir()));
    if (platform::DirectoryExists(root)) return root;
    const char* home = std::getenv("HOME");
    if (home && *home && platform::DirectoryExists(home)) return platform::IncludeTrailingPathDelimiter(home);
    return "/";
}

void Session::InstallCatalog(Catalog&& rebuilt) {
    catalog_.TakeTables(std::move(rebuilt));
}

}  // namespace app
