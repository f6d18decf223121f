#include "app/core/find_filter.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "app/core/catalog_rebuild.h"
#include "app/core/find_search.h"
#include "app/core/metadata_io.h"
#include "platform/file_ops.h"
#include "platform/side_by_side.h"
#include "platform/text_compare.h"
#include "platform/text_helpers.h"

namespace app {

CalendarDay DayOf(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return 0;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return 0;
    return year * 10000 + month * 100 + day;
}

std::optional<CalendarDay> ReadIndexDay(std::string_view text) {
    if (text.empty()) return 0;
    auto number = [&](size_t from, size_t count) {
        int v = -1;
        platform::ReadDigits(text, from, count, v);
        return v;
    };
    const CalendarDay day = DayOf(number(0, 4), number(5, 2), number(8, 2));
    if (day == 0) return std::nullopt;
    return day;
}

std::vector<std::string> FilterDocumentTypes() {
    std::vector<std::string> types;
    for (const ReadableExtension& r : kReadableExtensions) types.emplace_back(r.Extension);
    return types;
}

namespace {

using Ids = std::vector<int32_t>;  // ascending, each once
using platform::RowId;

Ids Unite(const Ids& a, const Ids& b) {
    Ids out;
    out.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

Ids Intersect(const Ids& a, const Ids& b) {
    Ids out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// The chosen keys without exact duplicates (keys differing in case stay apart).
std::vector<std::string> Distinct(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Whether the extension of the path's file name, without its dot and in
// upper case (A..Z), is one of the types.
bool HasTypeOf(std::string_view path, const std::vector<std::string>& types) {
    const std::string_view ext = platform::FileExtOf(path);
    if (ext.empty()) return false;
    const std::string_view extension = ext.substr(1);
    return std::any_of(types.begin(), types.end(), [&](const std::string& type) {
        return std::equal(extension.begin(), extension.end(), type.begin(), type.end(),
                          [](char e, char t) { return (e >= 'a' && e <= 'z' ? char(e - 32) : e) == t; });
    });
}

// Keeps the documents whose texts in the fields pass keep(texts): the texts
// of the first row in table order that holds the ID, empty for a document
// that is gone. The rows are found a stretch of IDs at a time, whose buffers
// stay in the caches; a long list over a large index is looked through in
// ranges on several threads (the table is only read meanwhile).
template <size_t N, class Keep>
void KeepDocuments(const platform::MemoryTable& doks, Ids& ids, const std::array<int, N>& fields,
                   size_t rowsForThreads, Keep keep) {
    constexpr size_t kStretch = 4096;
    const int idField = Catalog::dokID;
    doks.EnsureLookup(std::span<const int>(&idField, 1));  // before the threads read it
    std::vector<uint8_t> kept(ids.size());
    const size_t threads = FindThreads(doks.RowSlots(), rowsForThreads, ids.size());
    platform::RunInRanges(ids.size(), threads, [&](size_t, size_t begin, size_t end) {
        std::vector<RowId> rows;
        std::array<std::vector<std::string_view>, N> texts;
        std::array<std::string_view, N> textsOfRow;
        for (size_t from = begin; from < end; from += kStretch) {
            const size_t count = std::min(kStretch, end - from);
            doks.LocateEach(idField, std::span<const int32_t>(ids).subspan(from, count), rows);
            for (size_t f = 0; f < N; ++f) doks.TextsOf(rows, fields[f], texts[f]);
            for (size_t i = 0; i < count; ++i) {
                // The texts lie all over memory: those further on are fetched meanwhile.
                constexpr size_t kAhead = 8;
                for (size_t f = 0; f < N; ++f) {
                    if (i + kAhead < count) __builtin_prefetch(texts[f][i + kAhead].data());
                    textsOfRow[f] = texts[f][i];
                }
                kept[from + i] = keep(textsOfRow);
            }
        }
    });
    size_t next = 0;
    for (size_t i = 0; i < ids.size(); ++i)
        if (kept[i]) ids[next++] = ids[i];
    ids.resize(next);
}

}  // namespace

FilterOutcome FilterResults(const Catalog& catalog, const FilterChoice& choice) {
    return FilterResults(catalog, choice, kFindRowsForThreads);
}

FilterOutcome FilterResults(const Catalog& catalog, const FilterChoice& choice, size_t rowsForThreads) {
    const auto& doks = catalog.TDoks;
    const std::vector<std::string> tags = Distinct(choice.Tags);
    const std::vector<std::string> categories = Distinct(choice.Categories);
    Ids result;
    bool full = false;

    if (!choice.LogicAnd) {
        for (const auto& tag : tags) result = Unite(result, catalog.DocIDsOfTag(tag));
        for (const auto& group : categories) result = Unite(result, catalog.DocIDsOfCategory(group));
    } else {
        if (tags.empty()) {
            result = catalog.AllDocIDs();
            full = true;
        } else {
            // Every tag must be carried: one that no document carries leaves none.
            result = catalog.DocIDsOfTag(tags[0]);
            for (size_t i = 1; i < tags.size() && !result.empty(); ++i)
                result = Intersect(result, catalog.DocIDsOfTag(tags[i]));
        }
        const std::vector<std::string> types = Distinct(choice.Types);
        // A document that is gone has no path, and so no type.
        KeepDocuments(doks, result, std::array{int(Catalog::dokFile)}, rowsForThreads,
                      [&](const auto& path) { return HasTypeOf(path[0], types); });
        if (!categories.empty() && !result.empty()) {
            Ids ofCategories;
            for (const auto& group : categories) ofCategories = Unite(ofCategories, catalog.DocIDsOfCategory(group));
            result = Intersect(result, ofCategories);
        }
    }

    if (choice.CreatedFrom || choice.CreatedTo || choice.ModifiedFrom || choice.ModifiedTo) {
        // A document that is gone has neither date.
        KeepDocuments(doks, result, std::array{int(Catalog::dokErstelldatum), int(Catalog::dokModdatum)}, rowsForThreads,
                      [&](const auto& dates) {
            CalendarDay created = 0, modified = 0;
            const auto c = ReadIndexDay(dates[0]);
            const auto m = ReadIndexDay(dates[1]);
            // A date that does not read voids both of the document's dates.
            if (c && m) {
                created = *c;
                modified = *m;
            }
            // A missing date (0) is before every lower bound and no upper bound.
            if (choice.CreatedFrom && created < choice.CreatedFrom) return false;
            if (choice.CreatedTo && created > choice.CreatedTo) return false;
            if (choice.ModifiedFrom && modified < choice.ModifiedFrom) return false;
            if (choice.ModifiedTo && modified > choice.ModifiedTo) return false;
            return true;
        });
    }

    FilterOutcome outcome;
    // AND without tags that removed nothing leaves the grid as it is.
    outcome.Show = !(full && result.size() == doks.RecordCount());
    if (outcome.Show) outcome.Paths = PathsOfDocIDs(catalog, result, rowsForThreads);
    return outcome;
}

}  // namespace app
