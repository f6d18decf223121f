// Index files as they lie on disk: the first byte picks the table (TDoks,
// TGroups, TTags, TMatch), the rest is the file. A file that loads is then
// searched, changed and saved again.

#include <cstdint>
#include <exception>

#include "app/index/catalog.h"
#include "app/index/catalog_files.h"
#include "fuzz/catalog_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const app::CatalogTable table = app::kCatalogTables[data[0] % app::kCatalogTables.size()];
    app::Catalog catalog;
    try {
        app::LoadCatalogTable(catalog, table, {data + 1, size - 1});
    } catch (const std::exception&) {
        return 0;
    }
    fuzz_support::ExerciseCatalog(catalog, table);
    return 0;
}
