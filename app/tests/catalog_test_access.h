#pragma once
// A catalog's tables changed behind its back, as an index file may hold what
// the catalog's operations never make (pairs whose document is gone, a path
// held twice).

#include "app/index/catalog.h"

namespace app {

struct CatalogTestAccess {
    static platform::MemoryTable& Table(Catalog& catalog, CatalogTable table) { return catalog.MutableTable(table); }
};

}  // namespace app
