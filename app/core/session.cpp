#include "app/core/session.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/core/catalog_files.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"

namespace app {

namespace settings = platform::settings;

namespace {

// Runs one step of Close; a failure is recorded, with the file `fileOf`
// names for it, and the next step runs.
template <class F, class FileOf>
void RunStep(std::vector<CloseFailure>& failures, SessionFile file, const std::string& path, F&& step, FileOf&& fileOf) {
    try {
        step();
    } catch (const std::exception& e) {
        failures.push_back({file, path, e.what(), false, DataFileWriteOutcome(e, fileOf(e))});
    } catch (...) {
        failures.push_back({file, path, "unknown error", false,
                            formats::WriteOutcome::Failed(formats::WriteFailure::Other, path)});
    }
}

template <class F>
void RunStep(std::vector<CloseFailure>& failures, SessionFile file, const std::string& path, F&& step) {
    RunStep(failures, file, path, std::forward<F>(step), [&](const std::exception&) { return path; });
}

// The index file a failure of the index's save names, else the folder.
std::string IndexFileOf(const std::exception& e, const std::string& dir) {
    if (const auto* io = dynamic_cast<const platform::IoError*>(&e)) {
        std::vector<std::string> files = {IndexSetPath(dir)};
        for (CatalogTable table : kCatalogTables) files.push_back(CatalogFilePath(dir, table));
        if (std::find(files.begin(), files.end(), io->path()) != files.end()) return io->path();
    }
    return dir;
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
    folderLock_ = std::make_unique<DataFolderLock>(appDataDir_);
    OpenSettings();
    ApplySeparator();
    LoadPool();
    LoadIndex();
    RemoveLeftoverFiles();
}

std::vector<CloseFailure> Session::Close(const WindowSettings& window) {
    closed_ = true;
    std::vector<CloseFailure> failures;
    if (const PoolWriteResult written = poolStore_.Save(pool_); written.blocked) {
        failures.push_back({SessionFile::Pool, poolStore_.path(), "the damaged file there could not be kept at start",
                            true, formats::WriteOutcome::Failed(formats::WriteFailure::Other, poolStore_.path())});
    } else if (!written.ok) {
        failures.push_back({SessionFile::Pool, written.file, written.reason, false, written.outcome});
    }
    RunStep(failures, SessionFile::Index, appDataDir_, [&] { SaveIndex(); },
            [&](const std::exception& e) { return IndexFileOf(e, appDataDir_); });
    RunStep(failures, SessionFile::Settings, SettingsPath(), [&] { StoreWindowSettings(window); });
    if (settingsRefused()) {
        failures.push_back({SessionFile::Settings, SettingsPath(), settingsProblem(), true,
                            formats::WriteOutcome::Failed(formats::WriteFailure::Other, SettingsPath())});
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
    const IndexLoad loaded = LoadIndexFiles(catalog_, appDataDir_, &indexFiles_);
    indexRefused_ = loaded.damaged;
    indexRebuilt_ = false;
    pendingIndexFiles_ = loaded.pendingFiles;
}

void Session::RemoveLeftoverFiles() {
    // Only while no other session holds the folder: its writes may be under way.
    if (!folderLock_ || !folderLock_->held()) return;
    std::vector<std::string> own = {SettingsPath(), poolStore_.path(), IndexSetPath(appDataDir_)};
    for (CatalogTable table : kCatalogTables) own.push_back(CatalogFilePath(appDataDir_, table));
    for (std::string& path : own) path = platform::ExtractFileName(path);
    RemoveLeftoverTemporaryFiles(appDataDir_, own, pendingIndexFiles_);
}

void Session::LoadPool() { poolNotice_ = poolStore_.LoadAtStart(pool_, ini_, programDir_); }

void Session::SaveIndex() {
    // A damaged index stays as it is, and is reported again, until a rebuild mends it.
    if (indexRefused_ && !indexRebuilt_) return;
    if (indexRefused_) KeepDamagedIndexFiles(appDataDir_);
    SaveCatalog(catalog_, appDataDir_, indexFiles_);
    indexRefused_ = false;
}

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
    indexRebuilt_ = true;
}

}  // namespace app
