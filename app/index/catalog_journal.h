#pragma once
// The index's journal "Index.log", beside the index files: every change a
// session made to the index since the index files were last saved, so that a
// session ended without its close (a crash, a kill, a power cut) loses none
// of it. The next start loads the files, then replays the journal on them.
//
// The journal begins with the identity of the index set it belongs to (the
// set file's size and checksum) and the root folder that index was built
// for; a save of the whole index starts a new journal. Its records, each
// framed with its length and checksum:
// - what one document is in the index after a change (its dates and tags),
//   that a document moved, and that one left the index;
// - the start of a run that changes documents (a tag run, a move, a rename,
//   an editor save), with every path it may change, flushed to the disk
//   before the first document is touched; before each document, the paths
//   it is about to change; the run's end, flushed;
// - the start of a save of the whole index, with its root, flushed: a start
//   that finds a set other than the journal's knows by it that the save
//   placed that set, which holds everything recorded before it.
// Each record reaches the file (the system's cache) at once, so a process
// that is killed loses none; a run's start and end are flushed to the disk.
//
// A run whose end is not there was cut off: the documents it was about to
// change and has no record of are "in doubt" (a document written, its record
// not yet), and the start reads them again. When the machine went down
// meanwhile (another boot), records that were not flushed may be missing,
// and every path of the run is in doubt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/index/catalog.h"

namespace app {

// Dir + "Index.log".
std::string CatalogJournalPath(const std::string& Dir);

// What names the set of index files in Dir: the size and checksum of its set
// file; "none" without one (no index yet, or the files of an earlier version,
// which wrote none); "" when it cannot be read, which names no set.
std::string IndexSetIdentity(const std::string& Dir);

// What a start made of the journal in Dir.
struct JournalReplay {
    // The journal belongs to the index files loaded (or tells that its save
    // placed them): `root` is the index's root folder, its records replayed.
    bool belongs = false;
    std::string root;     // "" when not known
    size_t records = 0;   // after its head, replayed or not
    size_t replayed = 0;  // changes of the index among them
    // Paths a run that was cut off may have changed without its record: to
    // be read again.
    std::vector<std::string> inDoubt;
    // The length of the journal's sound records; what follows (a record cut
    // off) is cut away before anything is appended.
    uint64_t soundLength = 0;
};

// Replays the journal of Dir on `catalog` (loaded from the index files of
// Dir, whose set is `setIdentity`). A missing, damaged or hostile journal
// replays nothing and is not "belongs"; a record cut off ends it. The
// catalog's own journal records nothing meanwhile. `thisBoot`: the machine's
// boot as a run's start records it (by default this one's).
JournalReplay ReplayCatalogJournal(Catalog& catalog, const std::string& Dir, const std::string& setIdentity,
                                   const std::optional<std::string>& thisBoot = std::nullopt);
// The boot of the machine that a run's start records; "" when unknown.
std::string MachineBootId();

// Appends to the journal of a folder. A failure to write it stops the
// journal (failure() says why); the index and the documents go on as before,
// and the next save of the whole index holds the changes. A catalog records
// in it through CatalogRecorder (Catalog::SetJournal).
class CatalogJournal final : public CatalogRecorder {
public:
    CatalogJournal() = default;
    ~CatalogJournal() override;
    CatalogJournal(const CatalogJournal&) = delete;
    CatalogJournal& operator=(const CatalogJournal&) = delete;

    // A new, empty journal of Dir for the set `setIdentity`, built for
    // `root`: written beside the old one and renamed over it. Throws
    // platform::IoError (the journal then records nothing).
    void Start(const std::string& Dir, const std::string& setIdentity, const std::string& root);
    // Goes on with the journal of Dir after its first `soundLength` bytes
    // (`holdsRecords`: there are records after its head).
    void Continue(const std::string& Dir, uint64_t soundLength, bool holdsRecords);
    // Records nothing from now on.
    void Stop();
    bool recording() const override { return fd_ >= 0; }
    // Records follow the head (the journal is not the empty one of its set).
    bool holdsRecords() const { return holdsRecords_; }
    const std::string& failure() const { return failure_; }

    // A run of changes to documents: its paths, flushed. Runs may nest; the
    // outermost one's end ends the run.
    void BeginRun(const std::vector<std::string>& paths) override;
    void AboutToChange(const std::vector<std::string>& paths) override;
    void EndRun() override;
    // The index's record of a document after a change; a document moved;
    // a document no longer in the index.
    void Document(const std::string& path, const DocumentEntry& entry) override;
    void Moved(const std::string& from, const std::string& to) override;
    void Removed(const std::string& path) override;
    // A save of the whole index for `root` begins (flushed).
    void SavingFor(const std::string& root);

private:
    void Append(const std::string& payload);
    void AppendPaths(char kind, const std::string& head, const std::vector<std::string>& paths);
    void Flush();
    void Fail(const std::string& why);

    int fd_ = -1;
    std::string path_;
    std::string failure_;
    int runDepth_ = 0;
    bool holdsRecords_ = false;
};

// One run of changes to documents in the journal of the catalog's index (if
// it has one): begun with the paths it may change, ended when it goes out of scope.
class CatalogChangeRun {
public:
    CatalogChangeRun(const Catalog& catalog, const std::vector<std::string>& paths);
    ~CatalogChangeRun();
    CatalogChangeRun(const CatalogChangeRun&) = delete;
    CatalogChangeRun& operator=(const CatalogChangeRun&) = delete;
    // Before a document is touched: the paths the step may change.
    void AboutToChange(const std::vector<std::string>& paths);

private:
    CatalogRecorder* journal_;
};

}  // namespace app
