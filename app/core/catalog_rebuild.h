#pragma once
// Rebuilding the index from the documents below the root folder: the listing,
// the skip rules and the run, which reads the documents on several threads at
// once and records them in list order, with a progress callback and a cancel
// check so that a window can run it beside itself and show where it is.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/document_rules.h"
#include "app/core/metadata_io.h"
#include "app/index/catalog.h"
#include "formats/info.h"

namespace app {

// The files below Root with an extension that ReadMetaData reads (without
// regard to case), in subfolders too when IncludeSubs, as full paths sorted
// without regard to case. The stale temporary files of interrupted writes in
// the folders listed are removed (platform::RemoveStaleTemporaryFiles).
std::vector<std::string> ListCatalogFiles(const std::string& Root, bool IncludeSubs);

// True for a path below Root that the rebuild passes over: one in a folder
// named ".backup" (exactly so) below Root, where the backup copies lie, and an
// office lock file (a name beginning with "~$"). Root itself and the folders
// above it do not count, whatever their names.
bool SkippedByRebuild(std::string_view Root, std::string_view Path);

// What a rebuild reports while it runs. Progress and Cancelled are called on
// the thread that runs BuildCatalog, which for a window is a worker thread, not
// the window's own: Progress must post to the window, Cancelled must read a
// flag that is safe to read from there (an atomic).
struct RebuildCallbacks {
    // As each document enters the index, in list order: its path and its
    // number (1 for the first).
    std::function<void(const std::string& Path, int Count)> Progress;
    // Asked after each document, and about every 50 ms while the next one is
    // still being read. True ends the rebuild: no further document is started,
    // the documents being read are read to their end and dropped.
    std::function<bool()> Cancelled;
    // Reads the documents, with the read options of the rules passed to
    // BuildCatalog; none: FormatsIo (the session's DocumentIo in the window).
    // Called on the reading threads, several documents at once, each with a
    // fresh record of its own.
    const DocumentIo* Io = nullptr;
};

struct RebuildResult {
    int Count = 0;     // documents visited (not skipped); a cancelled run: those taken before it stopped
    int Indexed = 0;   // documents that entered the index: Count less Failures
    int Failures = 0;  // documents that could not be read or indexed
    std::vector<std::string> FailedFiles;  // in list order
    double Seconds = 0;                    // elapsed time
    bool Cancelled = false;
};

// Reading threads of a rebuild: 0 uses every core (one reader per core, and
// more, up to what the disk keeps busy, while reads wait for it: see
// platform::ReadersForFiles; at most kMaxReadersPerRebuild), 1 reads on the
// calling thread alone (the sequential rebuild).
inline constexpr int kAllCores = 0;
inline constexpr unsigned kMaxReadersPerRebuild = 64;
// The reading threads a rebuild with kAllCores starts with on this machine.
unsigned AllCoresReaders();
// How many documents `readers` reading threads may read ahead of the one the
// index takes next: wide enough that one slow document (a large file, a
// damaged one that takes long to refuse) does not hold the others up, and a
// bound on the records waiting to be taken.
size_t RebuildReadAhead(unsigned readers);

// Empties `catalog` and fills it from the documents below Root (the rules'
// includeSubfolders decides on subfolders). A document
// that cannot be read counts as failed and the rebuild goes on; an exception
// that is not a std::exception ends the rebuild and passes to the caller.
//
// Contract for a run beside the window:
// - `catalog` is a fresh catalog of the run's own, not the live index; only
//   the calling thread touches it, and its CategoryOfTag callback is called on
//   the calling thread only (give it a snapshot of the tag pool).
// - `rules` is a copy of the session's rules for the run, taken when it
//   starts; a change of the session's rules meanwhile does not reach it.
// - The rule: list the documents, skip those the rebuild passes over, read
//   each, record them. Documents are read on `Readers` threads (kAllCores:
//   from one per core on, see above) with platform::ReadInOrder and enter the
//   catalog in list order, so keys, rows and the saved index files are the
//   same, byte for byte, as those of a sequential run
//   (platform::ReadInOrderPlainly).
// - When the run completes, the caller takes the tables in on its own thread
//   (Session::installCatalog) and records [Catalog] "Exists"; when it was
//   cancelled, the caller drops the catalog and the live index stays as it was.
// - A program that rebuilds fixes the C library's heap thresholds at its start
//   (platform::FixHeapThresholds), so that many reading threads do not pile up
//   freed memory.
RebuildResult BuildCatalog(Catalog& catalog, const std::string& Root, const DocumentRules& rules,
                           const RebuildCallbacks& callbacks = {}, int Readers = kAllCores);

// Elapsed seconds for the closing status text: fixed-point with 4 decimals
// (8 significant digits), with the given decimal separator; no locale involved.
std::string FormatSeconds(double Seconds, char DecimalSeparator);

// "Index for %s files built in %s seconds." filled in (Template holds the two %s).
std::string CatalogBuiltText(int Count, double Seconds, char DecimalSeparator,
                             std::string_view Template = "Index for %s files built in %s seconds.");

}  // namespace app
