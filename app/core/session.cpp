#include "app/core/session.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/core/backup_copies.h"
#include "app/core/metadata_io.h"
#include "app/core/root_folder.h"
#include "app/index/catalog_files.h"
#include "formats/outcome_of_exception.h"
#include "platform/data_files.h"
#include "platform/desktop_folders.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"
#include "platform/settings_keys.h"

namespace app {

namespace settings = platform::settings;

namespace {

// Runs one step of Close; a failure is recorded, with the file `fileOf`
// names for it, and the next step runs.
template <class F, class FileOf>
void RunStep(std::vector<CloseFailure>& failures, SessionFile file, const std::string& path, F&& step,
             FileOf&& fileOf) {
    try {
        step();
    } catch (const std::exception& e) {
        failures.push_back({file, path, e.what(), false, formats::OutcomeOfException(fileOf(e))});
    } catch (...) {
        failures.push_back(
            {file, path, "unknown error", false, platform::FileOutcome::Failed(platform::FileFailure::Other, path)});
    }
}

template <class F>
void RunStep(std::vector<CloseFailure>& failures, SessionFile file, const std::string& path, F&& step) {
    RunStep(failures, file, path, std::forward<F>(step), [&](const std::exception&) { return path; });
}

// The index file a failure of the index's save concerns: the file itself, or
// the one whose temporary file failed; the first file the save writes when
// the folder refused; else the folder.
std::string IndexFileOf(const std::exception& e, const std::string& dir) {
    const auto* io = dynamic_cast<const platform::IoError*>(&e);
    if (!io) return dir;
    std::vector<std::string> files;
    for (CatalogTable table : kCatalogTables) files.push_back(CatalogFilePath(dir, table));
    files.push_back(IndexSetPath(dir));
    const std::string name = platform::ExtractFileName(io->path());
    for (const std::string& file : files) {
        const std::string own = platform::ExtractFileName(file);
        if (io->path() == file || (platform::IsTemporaryFileName(name) && name.starts_with("." + own + ".")))
            return file;
    }
    return platform::DirectoryExists(io->path()) ? files.front() : dir;
}

}  // namespace

Session::Session(std::string appDataDir) {
    appDataDir_ =
        appDataDir.empty() ? platform::DefaultAppDataDir() : platform::IncludeTrailingPathDelimiter(appDataDir);
    programDir_ = platform::ProgramDataDir();
    poolStore_ = PoolStore(appDataDir_);
    catalog_.SetCategoryOfTag([this](const std::string& tag) { return pool_.categoryOfTag(tag); });
    // A tag moved to another category, or out of the pool, is found by its
    // new category at once.
    pool_.setOnChange([this] { catalog_.SyncTagCategories(); });
    ini_.SetOnChange([this] { saveChangedSettings(); });
    catalog_.SetJournal(&journal_);
    applyRules();
}

void Session::open() {
    state_.ClipboardTags.clear();
    state_.CutFiles.clear();
    createAppDataDir();
    // First, as it completes a save of the index that was ended before its
    // end, before anything else writes in the folder.
    loadIndex();
    openSettings();
    applyRules();
    bringIndexUpToDate();
    loadPool();
    catalog_.SyncTagCategories();
    removeLeftoverFiles();
}

std::vector<CloseFailure> Session::close(const WindowSettings& window) {
    closed_ = true;
    // The window's settings go into the file once, with the close's last step.
    saveSettingsOnChange_ = false;
    std::vector<CloseFailure> failures;
    if (const PoolWriteResult written = poolStore_.save(pool_); written.blocked) {
        failures.push_back({SessionFile::Pool, poolStore_.path(), "the damaged file there could not be kept at start",
                            true, platform::FileOutcome::Failed(platform::FileFailure::Other, poolStore_.path())});
    } else if (!written.ok) {
        failures.push_back({SessionFile::Pool, written.file, written.reason, false, written.outcome});
    }
    step("pool written");
    RunStep(
        failures, SessionFile::Index, appDataDir_, [&] { saveIndex(); },
        [&](const std::exception& e) { return IndexFileOf(e, appDataDir_); });
    RunStep(failures, SessionFile::Settings, settingsPath(), [&] { storeWindowSettings(window); });
    if (settingsRefused()) {
        failures.push_back({SessionFile::Settings, settingsPath(), settingsProblem(), true,
                            platform::FileOutcome::Failed(platform::FileFailure::Other, settingsPath())});
    } else {
        RunStep(failures, SessionFile::Settings, settingsPath(), [&] { writeSettings(); });
        step("settings written");
    }
    return failures;
}

void Session::createAppDataDir() {
    dataFolderProblem_.reset();
    int error = 0;
    try {
        platform::ForceDirectories(appDataDir_);
    } catch (const platform::IoError& e) {
        error = e.error() ? e.error() : EIO;
    }
    if (!error && !platform::DirectoryExists(appDataDir_)) error = ENOTDIR;  // a file in its place
    if (!error) error = platform::FolderWriteError(appDataDir_);
    if (error) dataFolderProblem_ = DataFolderProblem{appDataDir_, std::strerror(error)};
}

void Session::openSettings() {
    SettingsLoad load = LoadSettingsFile(settingsPath(), ini_);
    settingsProblem_ = std::move(load.problem);
    settingsNotice_.reset();
    if (!load.fault) return;
    // A damaged file is kept before anything can write over it; one that
    // cannot be kept is never written.
    const std::string fault = platform::DescribeIniFault(*load.fault);
    try {
        settingsNotice_ = SettingsStartNotice{settingsPath(), fault, platform::KeepDamagedCopy(settingsPath())};
    } catch (const std::exception&) {
        settingsProblem_ = "not a settings file: " + fault;
        ini_ = platform::IniFile();
    }
}

void Session::saveChangedSettings() {
    if (!saveSettingsOnChange_ || settingsRefused()) return;
    try {
        ini_.UpdateFile();
    } catch (const std::exception&) {
        // The close writes the file again and says why it cannot.
    }
}

SettingsLoad LoadSettingsFile(const std::string& path, platform::IniFile& ini) {
    SettingsLoad load;
    std::string text;
    if (platform::PathExists(path)) {
        // A file that is there but cannot be read is never written over:
        // the user's settings in it would be lost.
        try {
            if (!platform::FileExists(path)) throw platform::IoError("not a file", path);
            const int64_t size = platform::FileSizeOf(path);
            if (size < 0 || uint64_t(size) > kMaxSettingsSize) throw platform::IoError("too large", path);
            const auto bytes = platform::ReadWholeFile(path, kMaxSettingsSize);
            text.assign(bytes.begin(), bytes.end());
        } catch (const std::exception& e) {
            load.problem = e.what();
        }
    }
    if (load.problem) {
        ini = platform::IniFile();
        return load;
    }
    load.fault = platform::FindIniFault(text);
    ini = platform::IniFile(path);
    ini.Parse(load.fault ? platform::SoundIniLines(text) : text);
    return load;
}

void Session::applyRules() {
    rules_ = RulesOf(ini_);
    catalog_.SetTagSeparator(rules_.separator());
}

void Session::setTagSeparator(char separator) {
    const int stored = SeparatorIndexOf(separator);
    if (stored < 0) throw std::invalid_argument("no tag separator: '" + std::string(1, separator) + "'");
    rules_.read.Separator = separator;
    catalog_.SetTagSeparator(separator);
    ini_.Write(settings::kSeparator, stored);
}

void Session::setXmlPriority(bool on) {
    rules_.read.XmlPrio = on;
    ini_.Write(settings::kXmlPrio, on);
}

void Session::setChangeModifyDate(bool on) {
    rules_.write.ChangeModifyDate = on;
    ini_.Write(settings::kChangeModifyDate, on);
}

void Session::setBackupCopies(bool on) {
    rules_.backup.makeCopy = on;
    ini_.Write(settings::kBackup, on);
}

void Session::setOlderCopies(int count) {
    rules_.backup.olderCopies = std::clamp(count, 0, kMaxBackupGenerations);
    ini_.Write(settings::kBackups, count);
}

void Session::setIncludeSubfolders(bool on) {
    rules_.includeSubfolders = on;
    ini_.Write(settings::kIncludeSubs, on);
}

void Session::loadIndex() {
    const IndexLoad loaded = LoadIndexFiles(catalog_, appDataDir_, &indexFiles_);
    indexRefused_ = loaded.damaged;
    indexRebuilt_ = false;
    pendingIndexFiles_ = loaded.pendingFiles;
    // Tables that all came from their files are what the files hold.
    if (!loaded.damaged && std::all_of(loaded.tables.begin(), loaded.tables.end(), [](bool b) { return b; }))
        indexFiles_.RememberTablesHeld(catalog_);

    // What the session before changed since the files were saved.
    const std::string set = IndexSetIdentity(appDataDir_);
    JournalReplay replay;
    try {
        replay = ReplayCatalogJournal(catalog_, appDataDir_, set);
    } catch (const std::exception&) {
        replay = {};  // the root is then not known: the index is built anew
    }
    indexRoot_ = savedIndexRoot_ = replay.belongs ? replay.root : std::string();
    indexInDoubt_ = std::move(replay.inDoubt);
    if (dataFolderProblem_) return;
    try {
        if (replay.belongs)
            journal_.Continue(appDataDir_, replay.soundLength, replay.records > 0);
        else
            journal_.Start(appDataDir_, set, "");
    } catch (const std::exception&) {
        // Without a journal the close's save holds the session's changes.
    }
}

void Session::bringIndexUpToDate() {
    indexBroughtUpToDate_ = 0;
    if (indexInDoubt_.empty()) return;
    const std::vector<std::string> paths = std::move(indexInDoubt_);
    indexInDoubt_.clear();
    CatalogChangeRun run(catalog_, paths);
    const formats::ReadOptions options = rules_.read;
    for (const std::string& path : paths) {
        run.AboutToChange({path});
        formats::Info info;
        info.FileType = kNoReader;
        try {
            if (platform::FileExists(path)) io_->Read(path, info, options);
        } catch (const std::exception&) {
            info.FileType = kNoReader;
        }
        // What cannot be read is not in the index, as after a rebuild.
        if (info.FileType != kNoReader)
            catalog_.ReindexDocument(path, info);
        else
            catalog_.RemoveDocument(path);
    }
    indexBroughtUpToDate_ = paths.size();
}

void Session::removeLeftoverFiles() {
    // A file the index's set file still names (which could not be renamed
    // into place) is not one to remove.
    if (pendingIndexFiles_.empty()) platform::RemoveStaleTemporaryFiles(appDataDir_);
}

void Session::loadPool() { poolNotice_ = poolStore_.loadAtStart(pool_, ini_, programDir_); }

void Session::saveIndex() {
    // The missing root's index files stay as they are.
    if (indexParked_) return;
    // A damaged index stays as it is, and is reported again, until a rebuild mends it.
    if (indexRefused_ && !indexRebuilt_) return;
    // A session that changed nothing of the index since it was loaded or
    // last saved keeps the files as they are: they hold it already.
    if (!indexRefused_ && savedIndexRoot_ == indexRoot_ && indexFiles_.HoldsUnchanged(catalog_, appDataDir_)) {
        indexFiles_.SetLastSave({indexFiles_.KnownPieces(), 0, 0});
        // Records that changed nothing need not be replayed again.
        if (journal_.holdsRecords() && !dataFolderProblem_) {
            try {
                journal_.Start(appDataDir_, IndexSetIdentity(appDataDir_), indexRoot_);
            } catch (const std::exception&) {}
        }
        return;
    }
    // A start that finds the set this save places knows by this record that
    // the set holds everything the journal recorded, and for which root.
    journal_.SavingFor(indexRoot_);
    if (indexRefused_) KeepDamagedIndexFiles(appDataDir_);
    SaveCatalog(catalog_, appDataDir_, &indexFiles_, closeStep_);
    indexFiles_.RememberTablesHeld(catalog_);
    indexRefused_ = false;
    savedIndexRoot_ = indexRoot_;
    try {
        journal_.Start(appDataDir_, IndexSetIdentity(appDataDir_), indexRoot_);
    } catch (const std::exception&) {
        // The next start knows the set by the record above.
    }
    step("journal started");
}

void Session::storeWindowSettings(const WindowSettings& window) {
    // A root whose name the file cannot hold keeps the one stored before;
    // the size is stored all the same.
    const bool storeRoot = !keepStoredRoot_ && settings::IsStorableText(window.rootFolder);
    if (storeRoot) ini_.Write(settings::kRootFolder, window.rootFolder);
    ini_.Write(settings::kWidth, window.width);
    ini_.Write(settings::kHeight, window.height);
    if (!keepStoredRoot_ && !storeRoot)
        throw std::invalid_argument("the root folder's name holds a line break and cannot be stored");
}

void Session::writeSettings() { ini_.UpdateFile(); }

Session::StartRoot Session::chooseStartRoot() {
    keepStoredRoot_ = false;
    const auto orTop = [](const std::string& folder) { return platform::DirectoryExists(folder) ? folder : "/"; };
    const std::string home = platform::HomeFolder();
    const std::string stored = ini_.Read(settings::kRootFolder);
    StartRoot start;
    if (stored.empty()) {
        start = {orTop(platform::UserDocumentsFolder()), {}};
    } else if (const RootFolderCheck check = CheckRootFolder(stored, home, home);
               check.status == RootFolderStatus::Found) {
        // A relative folder stored by an older version is taken from the home folder.
        start = {check.folder, {}};
    } else {
        keepStoredRoot_ = true;
        // Meanwhile the desktop's documents folder (the home folder where it names none).
        start = {orTop(platform::UserDocumentsFolder()), stored};
    }
    // The index shown is the root's own, or none.
    indexNeedsBuild_ = false;
    if (indexRoot_ != start.folder) {
        showNoIndex();
        if (keepStoredRoot_) {
            indexParked_ = true;
            catalog_.SetJournal(nullptr);
        } else {
            indexNeedsBuild_ = true;
        }
    }
    return start;
}

void Session::showNoIndex() {
    catalog_.Clear();
    catalog_.PreparePathOrder();
    indexRoot_.clear();
}

void Session::rootChosen(const std::string& folder) {
    keepStoredRoot_ = false;
    if (indexParked_) {
        indexParked_ = false;
        catalog_.SetJournal(&journal_);
    }
    if (settings::IsStorableText(folder)) ini_.Write(settings::kRootFolder, folder);
}

void Session::installCatalog(Catalog&& rebuilt, std::string root) {
    catalog_.TakeTables(std::move(rebuilt));
    indexRebuilt_ = true;
    indexRoot_ = std::move(root);
    indexNeedsBuild_ = false;
    if (indexParked_) {
        indexParked_ = false;
        catalog_.SetJournal(&journal_);
    }
    catalog_.SyncTagCategories();
    // A rebuild is a change of the whole index: saved now, so that no crash
    // undoes it. A failure is the close's to retry and report.
    try {
        saveIndex();
    } catch (const std::exception&) {}
}

}  // namespace app
