#include "app/core/find_filter.h"

#include <algorithm>
#include <iterator>

#include "app/core/metadata_io.h"
#include "app/index/catalog_reads.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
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

bool HasTypeOf(std::string_view path, const std::vector<std::string>& types) {
    const std::string_view ext = platform::FileExtOf(path);
    if (ext.empty()) return false;
    const std::string_view extension = ext.substr(1);
    return std::any_of(types.begin(), types.end(), [&](const std::string& type) {
        return std::equal(extension.begin(), extension.end(), type.begin(), type.end(),
                          [](char e, char t) { return platform::AsciiUpper(e) == t; });
    });
}

bool WithinDays(const FilterChoice& choice, std::string_view createdText, std::string_view modifiedText) {
    CalendarDay created = 0, modified = 0;
    const auto c = ReadIndexDay(createdText);
    const auto m = ReadIndexDay(modifiedText);
    if (c && m) {
        created = *c;
        modified = *m;
    }
    if (choice.CreatedFrom && created < choice.CreatedFrom) return false;
    if (choice.CreatedTo && created > choice.CreatedTo) return false;
    if (choice.ModifiedFrom && modified < choice.ModifiedFrom) return false;
    if (choice.ModifiedTo && modified > choice.ModifiedTo) return false;
    return true;
}

namespace {

using Ids = std::vector<int32_t>;  // ascending, each once
using Keys = std::vector<std::string>;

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
Keys Distinct(Keys keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// OR: the documents of any of the tags or categories.
Ids DocumentsOfAnyKey(const Catalog& catalog, const Keys& tags, const Keys& categories) {
    Ids result;
    for (const auto& tag : tags) result = Unite(result, catalog.DocIDsOfTag(tag));
    for (const auto& group : categories) result = Unite(result, catalog.DocIDsOfCategory(group));
    return result;
}

// AND: the documents that carry every tag (all documents when there is
// none), of one of the types, and carrying a tag of one of the categories
// (when there is any).
Ids DocumentsOfEveryKey(const Catalog& catalog, const CatalogReads& reads, const Keys& tags, const Keys& categories,
                        const Keys& types) {
    // Every tag must be carried: one that no document carries leaves none.
    Ids result = tags.empty() ? catalog.AllDocIDs() : catalog.DocIDsOfTag(tags[0]);
    for (size_t i = 1; i < tags.size() && !result.empty(); ++i)
        result = Intersect(result, catalog.DocIDsOfTag(tags[i]));
    // A document that is gone has no path, and so no type.
    reads.KeepDocumentsByPath(result, [&](std::string_view path) { return HasTypeOf(path, types); });
    if (!categories.empty() && !result.empty()) result = Intersect(result, DocumentsOfAnyKey(catalog, {}, categories));
    return result;
}

bool HasDayBounds(const FilterChoice& choice) {
    return choice.CreatedFrom || choice.CreatedTo || choice.ModifiedFrom || choice.ModifiedTo;
}

}  // namespace

FilterOutcome FilterResults(const Catalog& catalog, const FilterChoice& choice) {
    const CatalogReads reads(catalog);
    const Keys tags = Distinct(choice.Tags);
    const Keys categories = Distinct(choice.Categories);
    Ids result = choice.LogicAnd ? DocumentsOfEveryKey(catalog, reads, tags, categories, Distinct(choice.Types))
                                 : DocumentsOfAnyKey(catalog, tags, categories);
    // A document that is gone has neither date.
    if (HasDayBounds(choice))
        reads.KeepDocumentsByDates(result, [&](std::string_view created, std::string_view modified) {
            return WithinDays(choice, created, modified);
        });

    FilterOutcome outcome;
    // AND without tags that removed nothing leaves the grid as it is.
    outcome.Show = !(choice.LogicAnd && tags.empty() && result.size() == catalog.DocumentCount());
    if (outcome.Show) outcome.Paths = reads.SortedPaths(result);
    return outcome;
}

}  // namespace app
