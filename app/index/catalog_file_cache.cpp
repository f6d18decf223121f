#include "app/index/catalog_file_cache.h"

#include "platform/file_ops.h"

namespace app {

void CatalogFileCache::RememberTablesHeld(const Catalog& catalog) {
    for (CatalogTable table : kCatalogTables)
        if (entries_[size_t(table)]) held_[size_t(table)] = catalog.Table(table).Version();
}

bool CatalogFileCache::HoldsUnchanged(const Catalog& catalog, const std::string& Dir) const {
    for (CatalogTable table : kCatalogTables) {
        const size_t i = size_t(table);
        if (!entries_[i] || !held_[i] || *held_[i] != catalog.Table(table).Version()) return false;
        if (!platform::IdentityOf(CatalogFilePath(Dir, table)).untouchedSince(entries_[i]->identity)) return false;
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
