#pragma once
// Works a catalog whose table came from outside: every lookup for every row,
// the maintenance operations, and a save and load that must keep the table.

#include <cstdlib>
#include <string>

#include "app/index/catalog.h"
#include "app/index/catalog_files.h"

namespace fuzz_support {

inline void ExerciseCatalog(app::Catalog& c, app::CatalogTable table) {
    using app::Catalog;
    c.Table(app::CatalogTable::TDoks).ForEachRow([&](platform::RowId r) {
        const std::string file = c.Table(app::CatalogTable::TDoks).GetText(r, Catalog::dokFile);
        c.JoinedMatches(file, false);
        c.DocIDOfFile(file);
    });
    c.Table(app::CatalogTable::TTags).ForEachRow([&](platform::RowId r) {
        const std::string tag = c.Table(app::CatalogTable::TTags).GetText(r, Catalog::tagTag);
        c.JoinedMatches(tag, true);
        c.CategoryOfIndexedTag(tag);
    });
    c.Table(app::CatalogTable::TGroups).ForEachRow([&](platform::RowId r) {
        c.FilesOfCategory(c.Table(app::CatalogTable::TGroups).GetText(r, Catalog::groupGroup));
    });
    c.Table(app::CatalogTable::TMatch).ForEachRow([&](platform::RowId r) {
        c.FileOfDocID(c.Table(app::CatalogTable::TMatch).GetInt(r, Catalog::matchFile));
        c.TagOfTagID(c.Table(app::CatalogTable::TMatch).GetInt(r, Catalog::matchTag));
    });

    const auto stream = c.Table(table).SaveToStream();
    app::Catalog back;
    app::LoadCatalogStream(back, table, stream);
    if (back.Table(table).SaveToStream() != stream) std::abort();

    // A counter read from the stream may have run out: appending then throws.
    try {
        c.SetCategoryOfTag([](const std::string& tag) { return tag.empty() ? std::string() : tag.substr(0, 1); });
        formats::Info info;
        info.Keywords = "a;b;";
        c.AddFileToCatalog("/fuzz/doc.pdf", info);
        formats::TagList tags(';');
        tags.AddDelimitedText("a;b;");
        c.RemoveTagsFromCatalog("/fuzz/doc.pdf", tags);
    } catch (const platform::TableError&) {}
}

}  // namespace fuzz_support
