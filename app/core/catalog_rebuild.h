#pragma once
// Rebuilding the index from the documents below the root folder: the listing,
// the skip rules and the loop, with a progress callback and a cancel check so
// that a window can show the current document and stay responsive.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/catalog.h"
#include "formats/info.h"

namespace platform { class IniFile; }

namespace app {

// The files below Root with an extension that ReadMetaData reads (without
// regard to case), in subfolders too when IncludeSubs, as full paths sorted
// without regard to case.
std::vector<std::string> ListCatalogFiles(const std::string& Root, bool IncludeSubs);

// True for a path the rebuild passes over: one that contains ".backup"
// anywhere, and an office lock file (a name beginning with "~$").
bool SkippedByRebuild(const std::string& Path);

struct RebuildCallbacks {
    // Before a document is read: its path and its number (1 for the first).
    std::function<void(const std::string& Path, int Count)> Progress;
    // After each document; true ends the rebuild there.
    std::function<bool()> Cancelled;
    // Reads a document; by default ReadMetaData with the settings passed to BuildCatalog.
    std::function<void(const std::string& Path, formats::Info& Info)> ReadDocument;
};

struct RebuildResult {
    int Count = 0;      // documents visited (not skipped)
    int Failures = 0;   // documents that could not be read or indexed
    std::vector<std::string> FailedFiles;
    double Seconds = 0; // elapsed time
    bool Cancelled = false;
};

// Empties the index and fills it again from the documents below Root
// ([Prompts] "Include_subs", default true, decides on subfolders). A document
// that cannot be read counts as failed and the rebuild goes on. When it runs
// to its end, [Catalog] "Exists" := true is written into Ini.
RebuildResult BuildCatalog(Catalog& catalog, const std::string& Root, platform::IniFile& Ini,
                           const RebuildCallbacks& callbacks = {});

// Elapsed seconds for the closing status text: fixed-point with 4 decimals
// (8 significant digits), with the given decimal separator; no locale involved.
std::string FormatSeconds(double Seconds, char DecimalSeparator);

// "Index for %s files built in %s seconds." filled in (Template holds the two %s).
std::string CatalogBuiltText(int Count, double Seconds, char DecimalSeparator,
                             std::string_view Template = "Index for %s files built in %s seconds.");

}  // namespace app
