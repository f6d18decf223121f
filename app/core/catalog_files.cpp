#include "app/core/catalog_files.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/index_compression.h"
#include "platform/file_ops.h"
#include "platform/side_by_side.h"

namespace app {

namespace {

constexpr uint64_t kMaxFileSize = INT32_MAX;
// No index table comes near this; a file that inflates beyond it is damaged.
constexpr uint64_t kMaxStreamSize = uint64_t(1) << 30;

size_t TableIndex(CatalogTable table) { return size_t(table); }


// The table of a stream, refused unless it holds the table's fields (a file
// of another table, or of another program).
platform::MemoryTable ReadTableStream(CatalogTable table, std::span<const uint8_t> stream) {
    platform::MemoryTable loaded;
    loaded.LoadFromStream(stream);
    Catalog reference;
    const auto& want = reference.Table(table).Fields();
    const auto& got = loaded.Fields();
    bool same = want.size() == got.size();
    for (size_t i = 0; same && i < want.size(); ++i)
        same = want[i].Name == got[i].Name && want[i].Type == got[i].Type && want[i].Size == got[i].Size;
    if (!same) throw platform::TableError(std::string("the stream does not hold the fields of ") + CatalogTableName(table));
    return loaded;
}

// Loads one table from its file; false (and the table empty) when it cannot.
// With a cache, records the file and its pieces there.
bool LoadTableFile(Catalog& catalog, CatalogTable table, const std::string& Dir, CatalogFileCache* cache) {
    const std::string path = CatalogFilePath(Dir, table);
    if (cache) cache->Forget(table);
    try {
        std::optional<InflatedBuffer> stream;
        std::optional<CatalogFileCache::Entry> entry;
        {
            const FileIdentity before = cache ? FileIdentityOf(path).value_or(FileIdentity{}) : FileIdentity{};
            const auto packed = platform::ReadWholeFile(path, kMaxFileSize);
            DeflatedPieces pieces;
            stream.emplace(InflateRaw(packed, kMaxStreamSize, cache ? &pieces : nullptr));
            // Only a file that stayed the same while it was read is known.
            if (cache && before.size == packed.size() && FileIdentityOf(path).value_or(FileIdentity{}) == before)
                entry = CatalogFileCache::Entry{before, std::move(pieces)};
        }
        platform::MemoryTable loaded = ReadTableStream(table, stream->Bytes());
        stream.reset();  // freed before the lookups take their room
        catalog.Table(table) = std::move(loaded);
        catalog.PrepareLookups(table);
        if (entry) cache->Remember(table, std::move(*entry));
        return true;
    } catch (const std::exception&) {
        catalog.CreateEmptyTable(table);
        return false;
    }
}

// The file the cache knows for a table, read, when it is still that file;
// empty otherwise. Failing to read it only costs the save its shortcut.
std::vector<uint8_t> ReadKnownFile(const CatalogFileCache::Entry& known, const std::string& path) {
    try {
        if (FileIdentityOf(path) != known.identity) return {};
        auto bytes = platform::ReadWholeFile(path, kMaxFileSize);
        if (bytes.size() == known.identity.size && FileIdentityOf(path) == known.identity) return bytes;
    } catch (const std::exception&) {
    }
    return {};
}

CatalogSaveCounts WriteCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache* cache) {
    // The four streams side by side (each thread reads one table), and
    // beside them the files the cache knows; then all deflated together.
    const size_t n = kCatalogTables.size();
    std::vector<std::vector<uint8_t>> streams(n), earlierBytes(n);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < n; ++i) {
        jobs.push_back([&, i] { streams[i] = catalog.Table(kCatalogTables[i]).SaveToStream(); });
        if (cache && cache->Of(kCatalogTables[i]))
            jobs.push_back([&, i] {
                earlierBytes[i] = ReadKnownFile(*cache->Of(kCatalogTables[i]), CatalogFilePath(Dir, kCatalogTables[i]));
            });
    }
    platform::RunSideBySide(jobs);
    std::vector<EarlierDeflate> earlier(n);
    for (size_t i = 0; i < n; ++i)
        if (!earlierBytes[i].empty()) earlier[i] = {earlierBytes[i], &cache->Of(kCatalogTables[i])->pieces};
    auto packed = DeflateRawReusing({streams.begin(), streams.end()}, earlier);
    earlierBytes.clear();
    streams.clear();

    std::vector<std::unique_ptr<platform::AtomicFileWriter>> files;
    CatalogSaveCounts counts;
    for (size_t i = 0; i < n; ++i) {
        const std::string path = CatalogFilePath(Dir, kCatalogTables[i]);
        // Found now rather than at the rename, when other files may be in place already.
        if (platform::PathExists(path) && !platform::FileExists(path))
            throw platform::IoError("not a regular file", path);
        auto file = std::make_unique<platform::AtomicFileWriter>(path);
        file->write(packed[i].packed);
        files.push_back(std::move(file));
        counts.reusedPieces += packed[i].reused;
        counts.deflatedPieces += packed[i].deflated;
        ++counts.filesWritten;
    }
    // From the first rename on, the files on disk are no longer the ones known.
    if (cache)
        for (CatalogTable table : kCatalogTables) cache->Forget(table);
    for (auto& file : files) file->commit();
    if (cache) {
        for (size_t i = 0; i < n; ++i)
            if (const auto identity = FileIdentityOf(CatalogFilePath(Dir, kCatalogTables[i]));
                identity && identity->size == packed[i].packed.size())
                cache->Remember(kCatalogTables[i], {*identity, std::move(packed[i].pieces)});
        cache->SetLastSave(counts);
    }
    return counts;
}

}  // namespace

std::string CatalogFilePath(const std::string& Dir, std::string_view TableName) {
    return Dir + std::string(TableName) + ".dat";
}

std::string CatalogFilePath(const std::string& Dir, CatalogTable table) {
    return CatalogFilePath(Dir, CatalogTableName(table));
}

void SaveCatalog(const Catalog& catalog, const std::string& Dir) { WriteCatalog(catalog, Dir, nullptr); }

CatalogSaveCounts SaveCatalog(const Catalog& catalog, const std::string& Dir, CatalogFileCache& cache) {
    return WriteCatalog(catalog, Dir, &cache);
}

void LoadCatalogStream(Catalog& catalog, CatalogTable table, std::span<const uint8_t> stream) {
    catalog.Table(table) = ReadTableStream(table, stream);
    catalog.PrepareLookups(table);
}

void LoadCatalogTable(Catalog& catalog, CatalogTable table, std::span<const uint8_t> fileBytes) {
    LoadCatalogStream(catalog, table, InflateRaw(fileBytes, kMaxStreamSize).Bytes());
}

namespace {

CatalogLoadResult ReadCatalog(Catalog& catalog, const std::string& Dir, CatalogFileCache* cache) {
    // The four files side by side: each thread reads, inflates and indexes a
    // table of its own (and writes its own entry of the cache) and touches no other.
    CatalogLoadResult loaded{};
    std::vector<std::function<void()>> jobs;
    for (CatalogTable table : kCatalogTables)
        jobs.push_back([&, table] { loaded[TableIndex(table)] = LoadTableFile(catalog, table, Dir, cache); });
    platform::RunSideBySide(jobs);
    // Keys of a table that starts empty are given anew: rows that point into it
    // would point at other rows.
    if (!loaded[TableIndex(CatalogTable::TDoks)] || !loaded[TableIndex(CatalogTable::TTags)]) {
        catalog.CreateEmptyTable(CatalogTable::TMatch);
        loaded[TableIndex(CatalogTable::TMatch)] = false;
    }
    if (!loaded[TableIndex(CatalogTable::TGroups)]) {
        auto& tags = catalog.TTags;
        for (platform::RowId r : tags.Rows())
            if (!tags.IsNull(r, Catalog::tagGroupID)) tags.SetField(r, Catalog::tagGroupID, platform::FieldValue{});
    }
    return loaded;
}

}  // namespace

CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir) { return ReadCatalog(catalog, Dir, nullptr); }

CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir, CatalogFileCache& cache) {
    return ReadCatalog(catalog, Dir, &cache);
}

}  // namespace app
