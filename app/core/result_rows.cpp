#include "app/core/result_rows.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/core/status_text.h"
#include "app/core/text_template.h"
#include "app/index/catalog_reads.h"
#include "formats/tag_list.h"
#include "platform/fetch_ahead.h"
#include "platform/text_compare.h"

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

// The first 16 bytes of a folded key in an order that compares as the key's
// bytes do (padded with zero bytes: a key and the same key followed by zero
// bytes tie, and the whole keys decide), with the row it belongs to.
struct KeyPrefix {
    uint64_t high = 0, low = 0;
    uint32_t row = 0;
};

uint64_t BigEndianPiece(const std::string& key, size_t from) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (from + i < key.size() ? uint8_t(key[from + i]) : 0u);
    return v;
}

// Each row's place among the column's distinct texts, ordered by their folded
// keys, then in byte order; returns the number of distinct texts.
//
// A column whose texts repeat much (folders, categories, dates) is folded
// once per distinct text, and only those are sorted. One whose texts are
// mostly distinct (file names, tag lists) is sorted row by row on the keys'
// first bytes held beside the row numbers, the whole keys compared only
// where those tie.
size_t PlacesOfRows(const std::vector<ResultRow>& rows, size_t column, std::vector<uint32_t>& place) {
    auto text = [&](size_t r) -> const std::string& { return rows[r].Cells[column]; };
    place.assign(rows.size(), 0);
    if (rows.empty()) return 0;
    // A sample tells which kind of column this is.
    std::unordered_set<std::string_view> sample;
    const size_t step = std::max<size_t>(1, rows.size() / 2048);
    size_t sampled = 0;
    for (size_t r = 0; r < rows.size(); r += step, ++sampled) sample.insert(text(r));
    const bool repeats = sample.size() * 10 < sampled * 9;

    if (repeats) {
        std::unordered_map<std::string_view, uint32_t> distinct;
        std::vector<std::string_view> texts;
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto [at, added] = distinct.try_emplace(text(r), uint32_t(texts.size()));
            if (added) texts.push_back(text(r));
            place[r] = at->second;
        }
        std::vector<std::string> keys;
        keys.reserve(texts.size());
        for (const std::string_view t : texts) keys.push_back(platform::CompareKey(std::string(t)));
        std::vector<uint32_t> byKey(texts.size());
        for (uint32_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
        std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) {
            const int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : texts[a] < texts[b];
        });
        std::vector<uint32_t> rankOf(texts.size());
        for (uint32_t i = 0; i < byKey.size(); ++i) rankOf[byKey[i]] = i;
        for (uint32_t& p : place) p = rankOf[p];
        return texts.size();
    }

    // Texts without zero bytes: the order of CompareText, which folds only as
    // many bytes of each text as it takes to tell the rows apart (an ASCII
    // text is read as it is, in lower case).
    {
        std::vector<std::string_view> texts(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) texts[r] = text(r);
        if (const std::optional<std::vector<uint32_t>> sorted = platform::CompareKeyOrder(texts)) {
            const std::vector<uint32_t>& in = *sorted;
            uint32_t rank = 0;
            // Neighbours in the order lie anywhere in memory: their bytes are fetched ahead.
            platform::FetchingAhead<platform::kTextBytesAhead>(
                in.size(), [&](size_t i) { platform::Fetch(texts[in[i]].data()); },
                [&](size_t i) {
                    if (i > 0 && texts[in[i]] != texts[in[i - 1]]) ++rank;
                    place[in[i]] = rank;
                });
            return size_t(rank) + 1;
        }
    }

    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) keys.push_back(platform::CompareKey(text(r)));
    std::vector<KeyPrefix> entries(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) entries[r].row = uint32_t(r);
    // Sorted 16 bytes of the keys at a time: a run of rows whose keys agree
    // so far is sorted on the next 16 bytes, until the run is one row or its
    // keys end, where the whole keys and then the texts decide.
    auto byPrefix = [](const KeyPrefix& a, const KeyPrefix& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    };
    auto whole = [&](const KeyPrefix& a, const KeyPrefix& b) {
        const int c = keys[a.row].compare(keys[b.row]);
        return c != 0 ? c < 0 : text(a.row) < text(b.row);
    };
    struct Run {
        size_t begin, end, depth;
    };
    std::vector<Run> runs = {{0, entries.size(), 0}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        bool keysGoOn = false;
        for (size_t i = run.begin; i < run.end; ++i) {
            const std::string& key = keys[entries[i].row];
            entries[i].high = BigEndianPiece(key, run.depth);
            entries[i].low = BigEndianPiece(key, run.depth + 8);
            keysGoOn = keysGoOn || key.size() > run.depth + 16;
        }
        if (!keysGoOn) {
            std::sort(entries.begin() + long(run.begin), entries.begin() + long(run.end), whole);
            continue;
        }
        std::sort(entries.begin() + long(run.begin), entries.begin() + long(run.end), byPrefix);
        for (size_t i = run.begin; i < run.end;) {
            size_t j = i + 1;
            while (j < run.end && entries[j].high == entries[i].high && entries[j].low == entries[i].low) ++j;
            if (j - i > 1) runs.push_back({i, j, run.depth + 16});
            i = j;
        }
    }
    uint32_t rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && text(entries[i].row) != text(entries[i - 1].row)) ++rank;
        place[entries[i].row] = rank;
    }
    return size_t(rank) + 1;
}

}  // namespace

void ResultOrder::Sort(const std::vector<ResultRow>& rows, std::vector<size_t>& order, int column, bool descending) {
    if (column < 0 || column >= kResultColumns) return;
    std::vector<uint32_t>& rank = ranks_[size_t(column)];
    if (rank.size() != rows.size()) distinctTexts_[size_t(column)] = PlacesOfRows(rows, size_t(column), rank);
    // A stable counting sort by the rows' places: rows of one text keep their order.
    const size_t places = distinctTexts_[size_t(column)];
    std::vector<size_t> start(places + 1, 0);
    auto placeOf = [&](size_t row) { return descending ? places - 1 - rank[row] : size_t(rank[row]); };
    for (const size_t row : order) ++start[placeOf(row) + 1];
    for (size_t i = 1; i <= places; ++i) start[i] += start[i - 1];
    std::vector<size_t> sorted(order.size());
    for (const size_t row : order) sorted[start[placeOf(row)]++] = row;
    order = std::move(sorted);
}

std::string FoundStatusText(std::string_view templateText, size_t count, double seconds, char decimalPoint) {
    return FillTemplate(templateText, {std::to_string(count), FormatFixed(seconds, 3, 7, decimalPoint)});
}

}  // namespace app
