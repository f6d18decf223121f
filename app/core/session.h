#pragma once
// What lives as long as the application runs: the application-data folder,
// the settings store, the search index and the main window's globals.
// Open and Close are short sequences of named steps; Close runs every step
// whatever failed before and returns each failure with its reason.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/main_state.h"
#include "app/core/pool_file.h"
#include "app/core/tag_pool.h"
#include "app/index/catalog.h"
#include "app/index/catalog_file_cache.h"
#include "platform/ini_file.h"

namespace app {

// The files Close writes, named in its report.
enum class SessionFile { Pool, Index, Settings };

struct CloseFailure {
    SessionFile file;
    std::string path;    // the file (or, for the index, the folder) concerned
    std::string reason;  // the system's reason, untranslated
    // Not written because the file could not be read (settings) or its
    // damaged copy could not be kept (pool) at start.
    bool notReadAtStart = false;
    formats::WriteOutcome outcome;  // the cause and the file, in words a user understands
};

// A config.ini that could be read but was no settings file at start: it was
// kept as `keptCopy`, and the session goes on with the settings it could read
// in it (none when its bytes are not text), written as any others.
struct SettingsStartNotice {
    std::string file;
    std::string fault;  // where and what, in words (untranslated)
    std::string keptCopy;
};

// What the window stores at close.
struct WindowSettings {
    std::string rootFolder;
    int width = 0;
    int height = 0;
};

class Session {
public:
    // `appDataDir` empty: the per-user default folder.
    explicit Session(std::string appDataDir = {});
    // The index holds a lookup into this session's pool: no copies.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Creates the data folder, loads the index (completing a save of it that
    // was ended before its end), opens config.ini, applies the separator,
    // loads the tag pool, and removes the temporary files that writes ended
    // before their end left in the data folder. Never throws for
    // damaged files: they are reported by settingsRefused() / indexRefused().
    void Open();
    // Writes the tag pool, the index, the window settings and config.ini;
    // every step runs. A damaged index is not written until it is rebuilt:
    // the damaged files stay and are reported at the next start again.
    std::vector<CloseFailure> Close(const WindowSettings& window);
    // Whether Close has run.
    bool closed() const { return closed_; }

    const std::string& AppDataDir() const { return appDataDir_; }
    std::string SettingsPath() const { return appDataDir_ + "config.ini"; }
    platform::IniFile& Ini() { return ini_; }
    const platform::IniFile& Ini() const { return ini_; }
    Catalog& catalog() { return catalog_; }
    const Catalog& catalog() const { return catalog_; }
    MainState& State() { return state_; }
    // The tag separator in force, with which new tag texts are written and
    // the index joins its tag texts. It is held in one place, the session's
    // index, so that whoever holds the index reads the same one.
    char TagSeparator() const { return catalog_.TagSeparator(); }
    void SetTagSeparator(char separator);

    // The tag pool ("keywords.dat", else "Example.dat") and its file. The
    // index asks the pool for a tag's category.
    TagPool& pool() { return pool_; }
    PoolStore& poolStore() { return poolStore_; }
    // What went wrong with the pool file at start (one message), if anything.
    const std::optional<PoolStartNotice>& poolStartNotice() const { return poolNotice_; }
    // The folder of the program's own files, where "Example.dat" lies
    // (platform::ProgramDataDir; ends in '/').
    const std::string& ProgramDir() const { return programDir_; }
    void SetProgramDir(std::string dir) { programDir_ = std::move(dir); }

    // config.ini exists but could not be read (or, damaged, could not be
    // kept): it is not written at close.
    bool settingsRefused() const { return settingsProblem_.has_value(); }
    const std::string& settingsProblem() const { return *settingsProblem_; }
    // config.ini was damaged and kept at start, if it was.
    const std::optional<SettingsStartNotice>& settingsStartNotice() const { return settingsNotice_; }
    // The index files are not one sound set (a file missing, refused or not
    // of the set): damaged until a rebuild is installed.
    bool indexRefused() const { return indexRefused_; }
    // What the session knows of its index files since it loaded or saved
    // them: an unchanged index is saved without being compressed again.
    const CatalogFileCache& indexFiles() const { return indexFiles_; }

    // The data folder could not be made or is not writable: the pool, the
    // index and the settings cannot be saved there.
    struct DataFolderProblem {
        std::string path;
        std::string reason;  // the system's reason, untranslated
    };
    const std::optional<DataFolderProblem>& dataFolderProblem() const { return dataFolderProblem_; }

    // The root folder to start with, ending in '/': "Verzeichnis" made
    // absolute, or the user's documents folder when none is stored. A stored
    // folder that is not there gives the documents folder meanwhile (the
    // home folder when the desktop names none), and is named in `missing`;
    // it stays stored until the user chooses another root.
    struct StartRoot {
        std::string folder;
        std::string missing;
    };
    StartRoot ChooseStartRoot();
    // The user chose a root folder: it is stored at close.
    void RootChosen() { keepStoredRoot_ = false; }

    // Takes over the tables of a catalog that a rebuild filled; the catalog
    // object itself (which tabs hold by reference), its separator and its
    // category lookup stay. A damaged index is mended: the next close keeps
    // its files as "<name>.bad" and writes the rebuilt one.
    void InstallCatalog(Catalog&& rebuilt);

private:
    // The steps of Open.
    void CreateAppDataDir();
    void OpenSettings();
    void ApplySeparator();
    void LoadPool();
    void LoadIndex();
    void RemoveLeftoverFiles();
    // The steps of Close.
    void SaveIndex();
    void StoreWindowSettings(const WindowSettings& window);
    void WriteSettings();

    std::string appDataDir_;
    platform::IniFile ini_;
    Catalog catalog_;
    MainState state_;
    std::string programDir_;
    TagPool pool_;
    PoolStore poolStore_{""};
    std::optional<PoolStartNotice> poolNotice_;
    std::optional<std::string> settingsProblem_;
    std::optional<SettingsStartNotice> settingsNotice_;
    std::optional<DataFolderProblem> dataFolderProblem_;
    bool keepStoredRoot_ = false;
    bool indexRefused_ = false;
    bool indexRebuilt_ = false;
    bool closed_ = false;
    std::vector<std::string> pendingIndexFiles_;
    CatalogFileCache indexFiles_;
};

// The largest config.ini read at start.
inline constexpr uint64_t kMaxSettingsSize = 1u << 20;

// What opening config.ini found.
struct SettingsLoad {
    // There, but not readable (a folder, too large): the store is empty and
    // bound to no file.
    std::optional<std::string> problem;
    // Read, but no settings file (platform::FindIniFault): the store holds
    // the settings in their places, nothing when its bytes are not text.
    std::optional<platform::IniFault> fault;
};

// Opens config.ini at `path` into `ini` (see SettingsLoad).
SettingsLoad LoadSettingsFile(const std::string& path, platform::IniFile& ini);

}  // namespace app
