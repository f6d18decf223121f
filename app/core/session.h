#pragma once
// What lives as long as the application runs: the application-data folder,
// the settings store, the search index and the main window's globals.
// open() and close() are short sequences of named steps; close() runs every step
// whatever failed before and returns each failure with its reason.
//
// Nothing a user changes waits for the close: a changed setting is written
// to config.ini at once, and every change of the index goes into its journal
// (app/index/catalog_journal.h), which the next start replays. The index
// knows the root folder it was built for; a start whose root is another
// shows no index until one is built for it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/document_rules.h"
#include "app/core/main_state.h"
#include "app/core/metadata_io.h"
#include "app/core/pool_file.h"
#include "app/core/tag_pool.h"
#include "app/index/catalog.h"
#include "app/index/catalog_file_cache.h"
#include "app/index/catalog_files.h"
#include "app/index/catalog_journal.h"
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
    platform::FileOutcome outcome;  // the cause and the file, in words a user understands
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
    // was ended before its end) and replays its journal, opens config.ini,
    // applies the separator, reads again the documents that a run cut off
    // may have changed without the index's knowing, loads the tag pool (the
    // index's categories follow it), and removes the temporary files that
    // writes ended before their end left in the data folder. Never throws for
    // damaged files: they are reported by settingsRefused() / indexRefused().
    void open();
    // Writes the tag pool, the index, the window settings and config.ini;
    // every step runs. A damaged index is not written until it is rebuilt:
    // the damaged files stay and are reported at the next start again.
    std::vector<CloseFailure> close(const WindowSettings& window);
    // Called after each step of the close that changes what lies on the
    // disk (the index's steps included), with its name: a test ends the process there.
    void setCloseStepHook(SaveStepHook hook) { closeStep_ = std::move(hook); }
    // Whether close() has run.
    bool closed() const { return closed_; }

    const std::string& appDataDir() const { return appDataDir_; }
    std::string settingsPath() const { return appDataDir_ + "config.ini"; }
    platform::IniFile& ini() { return ini_; }
    const platform::IniFile& ini() const { return ini_; }
    Catalog& catalog() { return catalog_; }
    const Catalog& catalog() const { return catalog_; }
    MainState& state() { return state_; }

    // The rules by which documents are read, written and backed up, made
    // from config.ini at open(). They change only through the setters below,
    // each of which stores its key at once.
    const DocumentRules& rules() const { return rules_; }
    // The tag separator in force: documents are read and new tag texts
    // joined with it, and the index joins its tag texts with it (the index
    // is told by this setter alone). One of formats::kTagSeparators.
    char tagSeparator() const { return rules_.separator(); }
    void setTagSeparator(char separator);
    void setXmlPriority(bool on);
    void setChangeModifyDate(bool on);
    void setBackupCopies(bool on);
    void setOlderCopies(int count);
    void setIncludeSubfolders(bool on);

    // How the session's documents are read and written: the formats
    // (FormatsIo), or what a test put in their place. Every road that reads
    // or writes a document for the window takes this one.
    const DocumentIo& documents() const { return *io_; }
    void replaceDocumentIo(std::unique_ptr<DocumentIo> io) {
        ownIo_ = std::move(io);
        io_ = ownIo_.get();
    }

    // The tag pool ("keywords.dat", else "Example.dat") and its file. The
    // index asks the pool for a tag's category.
    TagPool& pool() { return pool_; }
    PoolStore& poolStore() { return poolStore_; }
    // What went wrong with the pool file at start (one message), if anything.
    const std::optional<PoolStartNotice>& poolStartNotice() const { return poolNotice_; }
    // The folder of the program's own files, where "Example.dat" lies
    // (platform::ProgramDataDir; ends in '/').
    const std::string& programDir() const { return programDir_; }
    void setProgramDir(std::string dir) { programDir_ = std::move(dir); }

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
    // When the index is not this root's, none is shown: the index is empty
    // and indexNeedsBuild() is true; while the stored root is missing, the
    // index files are the stored root's and stay untouched (the index shown
    // is empty, and nothing of it is saved) until the user chooses a root.
    StartRoot chooseStartRoot();
    // The user chose a root folder: it is stored at once (and at close).
    void rootChosen(const std::string& folder);

    // The root folder the index was built for, ending in '/'; "" when not
    // known (no index yet, or files an earlier version wrote).
    const std::string& indexRoot() const { return indexRoot_; }
    // The start's root has no index of its own: one is to be built.
    bool indexNeedsBuild() const { return indexNeedsBuild_; }
    // How many documents the start read again because a run that changed
    // them was cut off (the index was brought up to date with them).
    size_t indexBroughtUpToDate() const { return indexBroughtUpToDate_; }

    // Takes over the tables of a catalog that a rebuild filled for `root`;
    // the catalog object itself (which tabs hold by reference), its separator
    // and its category lookup stay, and the categories are the pool's as it
    // is now. Saved at once; a damaged index is mended: its files are kept as
    // "<name>.bad". A failed save is the close's to retry and report.
    void installCatalog(Catalog&& rebuilt, std::string root = {});

private:
    // The steps of Open.
    void createAppDataDir();
    void openSettings();
    void applyRules();
    void loadPool();
    void loadIndex();
    void bringIndexUpToDate();
    void removeLeftoverFiles();
    // config.ini written after a change of a setting.
    void saveChangedSettings();
    // The index shown is not the root's: empty from now on.
    void showNoIndex();
    void step(std::string_view name) const {
        if (closeStep_) closeStep_(name);
    }
    // The steps of Close.
    void saveIndex();
    void storeWindowSettings(const WindowSettings& window);
    void writeSettings();

    std::string appDataDir_;
    platform::IniFile ini_;
    DocumentRules rules_;
    std::unique_ptr<DocumentIo> ownIo_;  // a test's
    const DocumentIo* io_ = &FormatsIo();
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
    CatalogJournal journal_;
    // The root the index in memory was built for, and the one its files and
    // journal name ("" when not known).
    std::string indexRoot_, savedIndexRoot_;
    bool indexNeedsBuild_ = false;
    // The index files are the missing stored root's: left as they are.
    bool indexParked_ = false;
    std::vector<std::string> indexInDoubt_;
    size_t indexBroughtUpToDate_ = 0;
    bool saveSettingsOnChange_ = true;
    SaveStepHook closeStep_;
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
