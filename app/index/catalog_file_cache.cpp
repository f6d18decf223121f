/*
 * Builds a path's file identity from its stamp, with times in nanoseconds, and keeps per-table
 * bookkeeping for the cache. RememberTablesHeld records versions only for tables with an entry,
 * and HoldsUnchanged needs both the version and the on-disk identity to match for every table.
 */
#include "app/index/catalog_file_cache.h"

#include "app/index/catalog_files.h"
#include "platform/file_ops.h"

namespace app {

std::optional<FileIdentity> FileIdentityOf(const std::string& path) {
    const auto stamp = platform::RegularFileStampOf(path);
    if (!stamp) return std::nullopt;
    const platform::FileIdentity& id = stamp->identity;
    // For example, 2 seconds and 500 nanoseconds give 2'000'000'500.
    auto ns = [](int64_t seconds, int64_t nanoseconds) { return seconds * 1'000'000'000 + nanoseconds; };
    return FileIdentity{id.device, id.inode, uint64_t(id.size), ns(id.modifiedSeconds, id.modifiedNanoseconds),
                        ns(stamp->changedSeconds, stamp->changedNanoseconds)};
}

void CatalogFileCache::RememberTablesHeld(const Catalog& catalog) {
    for (CatalogTable table : kCatalogTables)
        if (entries_[size_t(table)]) held_[size_t(table)] = catalog.Table(table).Version();
}

bool CatalogFileCache::HoldsUnchanged(const Catalog& catalog, const std::string& Dir) const {
    for (CatalogTable table : kCatalogTables) {
        const size_t i = size_t(table);
        // Remember and Forget clear held_, so a file recorded since the last RememberTablesHeld
        // fails here until that call is made again.
        if (!entries_[i] || !held_[i] || *held_[i] != catalog.Table(table).Version()) return false;
        // A path that is no longer a readable regular file gives nullopt, which never equals a
        // stored identity.
        if (FileIdentityOf(CatalogFilePath(Dir, table)) != entries_[i]->identity) return false;
    }
    return true;
}

size_t CatalogFileCache::KnownPieces() const {
    size_t pieces = 0;
    for (const auto& entry : entries_)
        if (entry) pieces += entry->pieces.size();
    return pieces;
}

}  // namespace app
