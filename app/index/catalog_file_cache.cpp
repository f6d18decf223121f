#include "app/index/catalog_file_cache.h"

#include <sys/stat.h>

#include "app/index/catalog_files.h"

namespace app {

std::optional<FileIdentity> FileIdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

void CatalogFileCache::RememberTablesHeld(const Catalog& catalog) {
    for (CatalogTable table : kCatalogTables)
        if (entries_[size_t(table)]) held_[size_t(table)] = catalog.Table(table).Version();
}

bool CatalogFileCache::HoldsUnchanged(const Catalog& catalog, const std::string& Dir) const {
    for (CatalogTable table : kCatalogTables) {
        const size_t i = size_t(table);
        if (!entries_[i] || !held_[i] || *held_[i] != catalog.Table(table).Version()) return false;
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
