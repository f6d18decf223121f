#include "app/core/result_rows.h"

#include <algorithm>
#include <unordered_map>

#include "app/core/status_text.h"
#include "app/core/text_template.h"
#include "app/index/catalog_reads.h"
#include "formats/tag_list.h"
#include "platform/fetch_ahead.h"
#include "platform/text_compare.h"
#include "platform/text_order.h"

namespace app {

namespace {

// What the rows need of a tag: its text and its category, with their keys
// folded once for sorting the tags of many rows.
struct TagFacts {
    const std::string* tag = nullptr;  // nullptr: no tag has the ID
    std::string key;
    const std::string* category = nullptr;  // nullptr: none
    std::string categoryKey;
};

// The facts of each tag, gathered at its first use (a thread's own).
class TagFactsMemo {
public:
    const TagFacts* Of(const CatalogReads& reads, int32_t tagId) {
        auto [it, added] = facts_.try_emplace(tagId);
        TagFacts& f = it->second;
        if (added) {
            const IndexedTag indexed = reads.TagOfID(tagId);
            f.tag = indexed.tag;
            if (f.tag) f.key = platform::CompareKey(*f.tag);
            f.category = f.tag ? indexed.category : nullptr;
            if (f.category) f.categoryKey = platform::CompareKey(*f.category);
        }
        return f.tag ? &f : nullptr;
    }

private:
    std::unordered_map<int32_t, TagFacts> facts_;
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

// What a thread keeps from one stretch of paths to the next.
struct RowMaking {
    TagFactsMemo tags;
    std::vector<std::pair<const std::string*, const std::string*>> tagItems, categoryItems;
    std::vector<std::string_view> joined;
};

}  // namespace

std::vector<ResultRow> ResultRows(const Catalog& catalog, std::vector<std::string> paths) {
    const CatalogReads reads(catalog);
    const char separator = catalog.TagSeparator();
    std::vector<ResultRow> rows(paths.size());
    reads.ForEachStretchOfPaths<RowMaking>(paths, [&](RowMaking& m, DocumentsOfPaths& docs) {
        size_t doc = 0;  // among the indexed
        for (size_t i = 0; i < docs.paths.size(); ++i) {
            std::string& path = docs.paths[i];
            ResultRow& row = rows[docs.from + i];
            const size_t slash = path.find_last_of('/');
            const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
            row.Cells[colFilename] = platform::Trim(std::string_view(path).substr(nameStart));
            row.Cells[colLocation] = platform::Trim(std::string_view(path).substr(0, nameStart));
            if (docs.Indexed(i)) {
                m.tagItems.clear();
                m.categoryItems.clear();
                for (size_t p = docs.TagsBegin(doc); p < docs.tagEnds[doc]; ++p) {
                    const TagFacts* f = m.tags.Of(reads, docs.tagIds[p]);
                    if (!f) continue;
                    m.tagItems.emplace_back(f->tag, &f->key);
                    if (f->category) m.categoryItems.emplace_back(f->category, &f->categoryKey);
                }
                row.Cells[colTags] = JoinSorted(m.tagItems, separator, m.joined);
                TrimInPlace(row.Cells[colTags]);
                row.Cells[colCategories] = JoinSorted(m.categoryItems, separator, m.joined);
                TrimInPlace(row.Cells[colCategories]);
                row.Cells[colCreateDate] = docs.created[doc];
                row.Cells[colModifyDate] = docs.modified[doc];
                ++doc;
            }
            row.Path = std::move(path);
        }
    });
    return rows;
}

namespace {

// The texts of one column (their bytes are read by the sort, which fetches them ahead).
std::vector<std::string_view> CellsOfColumn(const std::vector<ResultRow>& rows, size_t column) {
    std::vector<std::string_view> texts(rows.size());
    platform::FetchingAhead<platform::kRowsAhead>(
        rows.size(), [&](size_t r) { platform::Fetch(&rows[r].Cells[column]); },
        [&](size_t r) { texts[r] = rows[r].Cells[column]; });
    return texts;
}

}  // namespace

void ResultOrder::Sort(const std::vector<ResultRow>& rows, std::vector<size_t>& order, int column, bool descending) {
    if (column < 0 || column >= kResultColumns) return;
    platform::TextRanks& ranks = ranks_[size_t(column)];
    if (ranks.rank.size() != rows.size()) {
        ranks = platform::RanksOfTexts(CellsOfColumn(rows, size_t(column)));
    }
    platform::SortByRanks(order, ranks, descending);
}

std::string FoundStatusText(std::string_view templateText, size_t count, double seconds, char decimalPoint) {
    return FillTemplate(templateText, {std::to_string(count), FormatFixed(seconds, 3, 7, decimalPoint)});
}

}  // namespace app
