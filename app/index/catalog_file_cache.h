#pragma once
// What this process knows of the index files on disk since it last loaded or
// saved them: for each table, the file's identity and where the compressed
// pieces of its stream lie. A save takes an unchanged piece over from the
// file instead of deflating it again; each piece taken is inflated first and
// must give exactly the new bytes, so knowledge that has gone stale costs
// time, never a wrong index.
//
// It belongs to whoever owns the folder's index (the session), not to the
// tables: those move between catalogs. Loading the four tables side by side,
// each thread writes only its own table's entry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/index/catalog.h"
#include "app/index/index_compression.h"
#include "platform/file_identity.h"

namespace app {

// Pieces of the last save with the cache: taken over from the files on disk
// or deflated anew. A save that found the files already holding the tables
// keeps them as they are, takes every piece over and writes no file.
struct CatalogSaveCounts {
    size_t reusedPieces = 0;
    size_t deflatedPieces = 0;
    size_t filesWritten = 0;
};

class CatalogFileCache {
public:
    struct Entry {
        // Which file the path named when it was looked at: a file replaced or
        // written since has another identity (a rename brings another inode,
        // a write another change time: compared with untouchedSince).
        platform::FileIdentity identity;
        DeflatedPieces pieces;
    };

    const std::optional<Entry>& Of(CatalogTable table) const { return entries_[size_t(table)]; }
    void Remember(CatalogTable table, Entry entry) {
        entries_[size_t(table)] = std::move(entry);
        held_[size_t(table)].reset();
    }
    void Forget(CatalogTable table) {
        entries_[size_t(table)].reset();
        held_[size_t(table)].reset();
    }

    // Records that each file the cache knows holds its table of `catalog` as
    // the table is now (right after the files were loaded into it or saved
    // from it): until the table changes, its file need not be written again.
    void RememberTablesHeld(const Catalog& catalog);
    // True when all four files are known, are still the files known, and
    // hold their tables of `catalog` as the tables are now.
    bool HoldsUnchanged(const Catalog& catalog, const std::string& Dir) const;
    // The pieces of the four files known, for the counts of a save that kept them.
    size_t KnownPieces() const;

    const CatalogSaveCounts& LastSave() const { return lastSave_; }
    void SetLastSave(const CatalogSaveCounts& counts) { lastSave_ = counts; }

private:
    std::array<std::optional<Entry>, kCatalogTables.size()> entries_;
    // The version of the table each known file holds, when that is known.
    std::array<std::optional<platform::TableVersion>, kCatalogTables.size()> held_;
    CatalogSaveCounts lastSave_;
};

}  // namespace app
