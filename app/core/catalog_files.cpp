#include "app/core/catalog_files.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/core/index_compression.h"
#include "platform/file_ops.h"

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
bool LoadTableFile(Catalog& catalog, CatalogTable table, const std::string& Dir) {
    try {
        std::optional<InflatedBuffer> stream;
        {
            const auto packed = platform::ReadWholeFile(CatalogFilePath(Dir, table), kMaxFileSize);
            stream.emplace(InflateRaw(packed, kMaxStreamSize));
        }
        platform::MemoryTable loaded = ReadTableStream(table, stream->Bytes());
        stream.reset();  // freed before the lookups take their room
        catalog.Table(table) = std::move(loaded);
        catalog.PrepareLookups(table);
        return true;
    } catch (const std::exception&) {
        catalog.CreateEmptyTable(table);
        return false;
    }
}

}  // namespace

std::string CatalogFilePath(const std::string& Dir, std::string_view TableName) {
    return Dir + std::string(TableName) + ".dat";
}

std::string CatalogFilePath(const std::string& Dir, CatalogTable table) {
    return CatalogFilePath(Dir, CatalogTableName(table));
}

void SaveCatalog(const Catalog& catalog, const std::string& Dir) {
    // The four streams side by side (each thread reads one table), then deflated together.
    std::vector<std::vector<uint8_t>> streams(kCatalogTables.size());
    std::vector<std::exception_ptr> errors(kCatalogTables.size());
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < kCatalogTables.size(); ++i)
            threads.emplace_back([&, i] {
                try {
                    streams[i] = catalog.Table(kCatalogTables[i]).SaveToStream();
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            });
        for (auto& t : threads) t.join();
    }
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
    const auto packed = DeflateRaw({streams.begin(), streams.end()});
    std::vector<std::unique_ptr<platform::AtomicFileWriter>> files;
    for (size_t i = 0; i < kCatalogTables.size(); ++i) {
        const std::string path = CatalogFilePath(Dir, kCatalogTables[i]);
        // Found now rather than at the rename, when other files may be in place already.
        if (platform::PathExists(path) && !platform::FileExists(path))
            throw platform::IoError("not a regular file", path);
        auto file = std::make_unique<platform::AtomicFileWriter>(path);
        file->write(packed[i]);
        files.push_back(std::move(file));
    }
    for (auto& file : files) file->commit();
}

void LoadCatalogStream(Catalog& catalog, CatalogTable table, std::span<const uint8_t> stream) {
    catalog.Table(table) = ReadTableStream(table, stream);
    catalog.PrepareLookups(table);
}

void LoadCatalogTable(Catalog& catalog, CatalogTable table, std::span<const uint8_t> fileBytes) {
    LoadCatalogStream(catalog, table, InflateRaw(fileBytes, kMaxStreamSize).Bytes());
}

CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir) {
    // The four files side by side: each thread reads, inflates and indexes a
    // table of its own and touches no other.
    CatalogLoadResult loaded{};
    std::vector<std::thread> threads;
    for (CatalogTable table : kCatalogTables)
        threads.emplace_back([&, table] { loaded[TableIndex(table)] = LoadTableFile(catalog, table, Dir); });
    for (auto& t : threads) t.join();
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

}  // namespace app
