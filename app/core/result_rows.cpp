#include "app/core/result_rows.h"

#include <algorithm>
#include <unordered_map>

#include "app/core/find_search.h"
#include "app/core/status_text.h"
#include "app/core/text_template.h"
#include "formats/tag_list.h"
#include "platform/side_by_side.h"
#include "platform/text_compare.h"

namespace app {

using platform::RowId;

namespace {

struct TagFacts {
    const std::string* tag = nullptr;
    std::string key;                     // folded once, for sorting the tags of many rows
    const std::string* category = nullptr;  // nullptr: none
    std::string categoryKey;
};

// Sorted by key, ties in byte order, exact duplicates dropped; joined.
std::string JoinSorted(std::vector<std::pair<const std::string*, const std::string*>>& items, char separator,
                       std::vector<std::string_view>& texts) {
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        const int c = a.second->compare(*b.second);
        return c != 0 ? c < 0 : *a.first < *b.first;
    });
    texts.clear();
    for (const auto& [text, key] : items)
        if (texts.empty() || texts.back() != *text) texts.push_back(*text);
    return formats::JoinDelimited(texts, separator);
}

// The text without the blanks around it; most texts have none, and keep their buffer.
void TrimInPlace(std::string& text) {
    const std::string_view trimmed = platform::Trim(text);
    if (trimmed.size() != text.size()) text = std::string(trimmed);
}

// The rows of paths[begin, end) into rows[begin, end).
void FillRows(const Catalog& catalog, std::vector<std::string>& paths, size_t begin, size_t end,
              std::vector<ResultRow>& rows) {
    const auto& doks = catalog.TDoks;
    const auto& tags = catalog.TTags;
    const auto& match = catalog.TMatch;
    const char separator = catalog.TagSeparator();

    // What the rows need of each tag, gathered at its first use.
    std::unordered_map<int32_t, TagFacts> facts;
    auto factsOf = [&](int32_t tagId) -> const TagFacts* {
        auto [it, added] = facts.try_emplace(tagId);
        TagFacts& f = it->second;
        if (added) {
            const auto row = tags.Locate(Catalog::tagID, tagId);
            if (!row) return nullptr;
            f.tag = &tags.GetText(*row, Catalog::tagTag);
            f.key = platform::CompareKey(*f.tag);
            if (!tags.IsNull(*row, Catalog::tagGroupID))
                if (const auto g = catalog.TGroups.Locate(Catalog::groupID, tags.GetInt(*row, Catalog::tagGroupID))) {
                    f.category = &catalog.TGroups.GetText(*g, Catalog::groupGroup);
                    f.categoryKey = platform::CompareKey(*f.category);
                }
        }
        return f.tag ? &f : nullptr;
    };

    std::vector<std::pair<const std::string*, const std::string*>> tagItems, categoryItems;
    std::vector<std::string_view> joined;
    // The documents are read a block at a time, one field of the whole block
    // in each pass: in a large index their rows lie far apart, and the reads
    // of one pass overlap where a row at a time would wait for each.
    constexpr size_t kBlock = 4096;
    std::vector<RowId> docRows, found, pairs;
    std::vector<int32_t> docIds, tagIds;
    std::vector<size_t> ends;
    std::vector<std::string_view> created, modified;
    for (size_t from = begin; from < end; from += kBlock) {
        const auto block = std::span(paths).subspan(from, std::min(kBlock, end - from));
        doks.LocateEach(Catalog::dokFile, block, docRows);
        found.clear();
        for (RowId r : docRows)
            if (r != platform::MemoryTable::kNoRow) found.push_back(r);
        doks.IntsOf(found, Catalog::dokID, docIds);
        doks.TextsOf(found, Catalog::dokErstelldatum, created);
        doks.TextsOf(found, Catalog::dokModdatum, modified);
        match.FindAllEach(Catalog::matchFile, docIds, pairs, ends);
        match.IntsOf(pairs, Catalog::matchTag, tagIds);

        size_t doc = 0;  // among the found
        for (size_t i = 0; i < block.size(); ++i) {
            const std::string& path = block[i];
            ResultRow& row = rows[from + i];
            const size_t slash = path.find_last_of('/');
            const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
            row.Cells[colFilename] = platform::Trim(std::string_view(path).substr(nameStart));
            row.Cells[colLocation] = platform::Trim(std::string_view(path).substr(0, nameStart));
            if (docRows[i] != platform::MemoryTable::kNoRow) {
                tagItems.clear();
                categoryItems.clear();
                for (size_t p = doc ? ends[doc - 1] : 0; p < ends[doc]; ++p) {
                    const TagFacts* f = factsOf(tagIds[p]);
                    if (!f) continue;
                    tagItems.emplace_back(f->tag, &f->key);
                    if (f->category) categoryItems.emplace_back(f->category, &f->categoryKey);
                }
                row.Cells[colTags] = JoinSorted(tagItems, separator, joined);
                TrimInPlace(row.Cells[colTags]);
                row.Cells[colCategories] = JoinSorted(categoryItems, separator, joined);
                TrimInPlace(row.Cells[colCategories]);
                row.Cells[colCreateDate] = created[doc];
                row.Cells[colModifyDate] = modified[doc];
                ++doc;
            }
            row.Path = std::move(block[i]);
        }
    }
}

}  // namespace

std::vector<ResultRow> ResultRows(const Catalog& catalog, std::vector<std::string> paths) {
    return ResultRows(catalog, std::move(paths), kFindRowsForThreads);
}

std::vector<ResultRow> ResultRows(const Catalog& catalog, std::vector<std::string> paths, size_t rowsForThreads) {
    // The lookups the rows are read through, made before any thread reads them.
    const int dokFile = Catalog::dokFile, matchFile = Catalog::matchFile, tagID = Catalog::tagID,
              groupID = Catalog::groupID;
    catalog.TDoks.EnsureLookup(std::span<const int>(&dokFile, 1));
    catalog.TMatch.EnsureLookup(std::span<const int>(&matchFile, 1));
    catalog.TTags.EnsureLookup(std::span<const int>(&tagID, 1));
    catalog.TGroups.EnsureLookup(std::span<const int>(&groupID, 1));
    // Many rows of a large index are made in ranges on several threads, each
    // waiting for its own reads from all over the tables.
    std::vector<ResultRow> rows(paths.size());
    platform::RunInRanges(paths.size(), FindThreads(catalog.TDoks.RowSlots(), rowsForThreads, paths.size()),
                          [&](size_t, size_t begin, size_t end) { FillRows(catalog, paths, begin, end, rows); });
    return rows;
}

namespace {

// A row to sort: the first 16 bytes of its folded key, in an order that
// compares as the key's bytes do, and its row number. Most comparisons end
// in the prefix, without reaching into the row's key or cell.
struct SortEntry {
    uint64_t high = 0, low = 0;
    uint32_t row = 0;
};

uint64_t BigEndianPiece(const std::string& key, size_t from) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (from + i < key.size() ? uint8_t(key[from + i]) : 0u);
    return v;
}

}  // namespace

void ResultOrder::Sort(const std::vector<ResultRow>& rows, std::vector<size_t>& order, int column, bool descending) {
    if (column < 0 || column >= kResultColumns) return;
    auto& keys = keys_[size_t(column)];
    if (keys.size() != rows.size()) {
        keys.clear();
        keys.reserve(rows.size());
        for (const auto& r : rows) keys.push_back(platform::CompareKey(r.Cells[size_t(column)]));
    }
    // Keys padded with zero bytes compare as the keys do, except that a key
    // and the same key followed by zero bytes tie: the whole keys decide then.
    auto less = [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : rows[a].Cells[size_t(column)] < rows[b].Cells[size_t(column)];
    };
    auto entryLess = [&](const SortEntry& a, const SortEntry& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return less(a.row, b.row);
    };
    std::vector<SortEntry> entries;
    entries.reserve(order.size());
    for (const size_t row : order) entries.push_back({BigEndianPiece(keys[row], 0), BigEndianPiece(keys[row], 8), uint32_t(row)});
    if (descending)
        std::stable_sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) { return entryLess(b, a); });
    else
        std::stable_sort(entries.begin(), entries.end(), entryLess);
    for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].row;
}

std::string FoundStatusText(std::string_view templateText, size_t count, double seconds, char decimalPoint) {
    return FillTemplate(templateText, {std::to_string(count), FormatFixed(seconds, 3, 7, decimalPoint)});
}

}  // namespace app
