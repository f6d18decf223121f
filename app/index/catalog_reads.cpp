/*
 * Defines the readers that are not templates. SortedPaths takes the catalog's sorted rows and
 * copies their path texts one stretch at a time. ReadDocumentsOfPaths fills a DocumentsOfPaths for
 * one stretch, one field at a time, through the lookups PrepareGridLookups builds first. TagOfID
 * reads one tag and its category.
 */
#include "app/index/catalog_reads.h"

namespace app {

using platform::RowId;

std::vector<std::string> CatalogReads::SortedPaths(const std::vector<int32_t>& DocIDs) const {
    bool gone = false;
    const std::vector<RowId> rows = catalog_.SortedPathRows(DocIDs, gone);
    const platform::MemoryTable& doks = catalog_.TDoks;
    std::vector<std::string> paths(rows.size());
    // The texts of a stretch of rows stay in the caches until they are copied.
    batches_.InStretches<std::vector<std::string_view>>(
        rows.size(), [&](std::vector<std::string_view>& texts, size_t from, size_t count) {
            doks.TextsOf(std::span<const RowId>(rows).subspan(from, count), Catalog::dokFile, texts);
            // Each path is copied while the texts of rows further on are being fetched into the
            // caches.
            platform::FetchingAhead<platform::kTextBytesAhead>(
                count, [&](size_t k) { platform::Fetch(texts[k].data()); },
                [&](size_t i) { paths[from + i].assign(texts[i]); });
        });
    return paths;
}

void CatalogReads::PrepareGridLookups() const {
    const int dokFile = Catalog::dokFile, matchFile = Catalog::matchFile, tagID = Catalog::tagID,
              groupID = Catalog::groupID;
    // The lookups are built here, before any thread runs, so that the threads of
    // ForEachStretchOfPaths only read them.
    catalog_.TDoks.EnsureLookup(std::span<const int>(&dokFile, 1));
    catalog_.TMatch.EnsureLookup(std::span<const int>(&matchFile, 1));
    catalog_.TTags.EnsureLookup(std::span<const int>(&tagID, 1));
    catalog_.TGroups.EnsureLookup(std::span<const int>(&groupID, 1));
}

void CatalogReads::ReadDocumentsOfPaths(std::span<std::string> paths, size_t from, DocumentsOfPaths& out) const {
    const platform::MemoryTable& doks = catalog_.TDoks;
    const platform::MemoryTable& match = catalog_.TMatch;
    out.paths = paths;
    out.from = from;
    // rows holds kNoRow for a path that no document holds. found keeps the other rows in order, so
    // docIds, created, modified and tagEnds are indexed by the k-th found document, not by i.
    doks.LocateEach(Catalog::dokFile, paths, out.rows);
    out.found.clear();
    for (RowId r : out.rows)
        if (r != platform::MemoryTable::kNoRow) out.found.push_back(r);
    doks.IntsOf(out.found, Catalog::dokID, out.docIds);
    doks.TextsOf(out.found, Catalog::dokErstelldatum, out.created);
    doks.TextsOf(out.found, Catalog::dokModdatum, out.modified);
    // Finds every match pair of each document ID. tagEnds[k] is where the pairs of the k-th
    // document end, so the tagIds read from the pairs keep the same ranges.
    match.FindAllEach(Catalog::matchFile, out.docIds, out.pairs, out.tagEnds);
    match.IntsOf(out.pairs, Catalog::matchTag, out.tagIds);
}

IndexedTag CatalogReads::TagOfID(int32_t TagID) const {
    const platform::MemoryTable& tags = catalog_.TTags;
    const platform::MemoryTable& groups = catalog_.TGroups;
    IndexedTag found;
    const auto row = tags.Locate(Catalog::tagID, TagID);
    if (!row) return found;
    found.tag = &tags.GetText(*row, Catalog::tagTag);
    // With a null group ID, or no group row that holds it, category stays nullptr.
    if (!tags.IsNull(*row, Catalog::tagGroupID))
        if (const auto g = groups.Locate(Catalog::groupID, tags.GetInt(*row, Catalog::tagGroupID)))
            found.category = &groups.GetText(*g, Catalog::groupGroup);
    return found;
}

}  // namespace app
