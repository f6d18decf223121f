#include "app/core/catalog_files.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/core/index_compression.h"
#include "platform/file_ops.h"

namespace app {

namespace {

constexpr uint64_t kMaxFileSize = INT32_MAX;
// No index table comes near this; a file that inflates beyond it is damaged.
constexpr uint64_t kMaxStreamSize = uint64_t(1) << 30;

size_t TableIndex(CatalogTable table) { return size_t(table); }

}  // namespace

std::string CatalogFilePath(const std::string& Dir, std::string_view TableName) {
    return Dir + std::string(TableName) + ".dat";
}

std::string CatalogFilePath(const std::string& Dir, CatalogTable table) {
    return CatalogFilePath(Dir, CatalogTableName(table));
}

void SaveCatalog(const Catalog& catalog, const std::string& Dir) {
    std::vector<std::vector<uint8_t>> streams;
    for (CatalogTable table : kCatalogTables) streams.push_back(catalog.Table(table).SaveToStream());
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
    platform::MemoryTable loaded;
    loaded.LoadFromStream(stream);
    // The stream must hold this table's fields (a file of another table, or of
    // another program, is refused).
    Catalog reference;
    const auto& want = reference.Table(table).Fields();
    const auto& got = loaded.Fields();
    bool same = want.size() == got.size();
    for (size_t i = 0; same && i < want.size(); ++i)
        same = want[i].Name == got[i].Name && want[i].Type == got[i].Type && want[i].Size == got[i].Size;
    if (!same) throw platform::TableError(std::string("the stream does not hold the fields of ") + CatalogTableName(table));
    catalog.Table(table) = std::move(loaded);
    catalog.PrepareLookups(table);
}

void LoadCatalogTable(Catalog& catalog, CatalogTable table, std::span<const uint8_t> fileBytes) {
    MemoryStream packed{std::vector<uint8_t>(fileBytes.begin(), fileBytes.end()), 0};
    MemoryStream stream;
    DecompressStream(packed, int32_t(std::min<size_t>(fileBytes.size(), INT32_MAX)), stream, true, kMaxStreamSize);
    if (packed.Position != packed.Size()) throw DecompressError("data follows the compressed stream");
    LoadCatalogStream(catalog, table, stream.Data);
}

CatalogLoadResult LoadCatalog(Catalog& catalog, const std::string& Dir) {
    CatalogLoadResult loaded{};
    for (CatalogTable table : kCatalogTables) {
        try {
            const auto bytes = platform::ReadWholeFile(CatalogFilePath(Dir, table), kMaxFileSize);
            LoadCatalogTable(catalog, table, bytes);
            loaded[TableIndex(table)] = true;
        } catch (const std::exception&) {
            catalog.CreateEmptyTable(table);
        }
    }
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
