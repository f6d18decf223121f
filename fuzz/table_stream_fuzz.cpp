// Table streams after inflation: the first byte picks the table (TDoks,
// TGroups, TTags, TMatch), the rest is the stream. Any stream the table
// accepts must survive a save and a load unchanged; a stream that holds an
// index table is then searched, changed and saved again.

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "app/index/catalog.h"
#include "app/index/catalog_files.h"
#include "fuzz/catalog_exercise.h"
#include "platform/memory_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> stream(data + 1, size - 1);
    platform::MemoryTable any;
    try {
        any.LoadFromStream(stream);
    } catch (const platform::TableError&) {
        return 0;
    }
    const auto saved = any.SaveToStream();
    platform::MemoryTable again;
    again.LoadFromStream(saved);
    if (again.SaveToStream() != saved) std::abort();

    const app::CatalogTable table = app::kCatalogTables[data[0] % app::kCatalogTables.size()];
    app::Catalog catalog;
    try {
        app::LoadCatalogStream(catalog, table, stream);
    } catch (const std::exception&) {
        return 0;
    }
    fuzz_support::ExerciseCatalog(catalog, table);
    return 0;
}
