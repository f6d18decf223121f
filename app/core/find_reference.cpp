/*
 * Evaluates the Find tab's search, filter and result rows one document at a time. EveryDocument
 * loads each indexed document's path, tags and tag categories, and the rules test those vectors
 * with linear lookups. SearchTagOneByOne and FilterResultsOneByOne sort and deduplicate their
 * paths with SortUniqueTexts, and ResultRowOf fills one row's cells from the catalog.
 */
#include "app/core/find_reference.h"

#include <algorithm>

#include "app/core/find_search.h"
#include "formats/tag_list.h"
#include "platform/text_compare.h"

namespace app {

namespace {

// An indexed document as the rules see it.
struct Document {
    std::string path;
    std::vector<std::string> tags;        // as recorded
    std::vector<std::string> categories;  // of its tags that have one
};

std::vector<Document> EveryDocument(const Catalog& catalog) {
    std::vector<Document> documents;
    for (const int32_t id : catalog.AllDocIDs()) {
        Document d;
        d.path = catalog.FileOfDocID(id);
        d.tags = catalog.TagsOfDocument(d.path);
        // A category is added once per tag that has one, so it can repeat; HoldsAny only needs it
        // to be present.
        for (const std::string& tag : d.tags)
            if (std::string category = catalog.CategoryOfIndexedTag(tag); !category.empty())
                d.categories.push_back(std::move(category));
        documents.push_back(std::move(d));
    }
    return documents;
}

// True only when some wanted text occurs exactly in held; an empty wanted gives false.
bool HoldsAny(const std::vector<std::string>& held, const std::vector<std::string>& wanted) {
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const std::string& w) { return std::count(held.begin(), held.end(), w) > 0; });
}

// An empty wanted gives true, which is how AND with no tags passes every document.
bool HoldsAll(const std::vector<std::string>& held, const std::vector<std::string>& wanted) {
    return std::all_of(wanted.begin(), wanted.end(),
                       [&](const std::string& w) { return std::count(held.begin(), held.end(), w) > 0; });
}

// Sorted without regard to case, exact duplicates dropped, joined, trimmed.
std::string SortedCell(std::vector<std::string> texts, char separator) {
    SortUniqueTexts(texts);
    return std::string(platform::Trim(formats::JoinDelimited(texts, separator)));
}

}  // namespace

std::vector<std::string> SearchTagOneByOne(const Catalog& catalog, const std::string& S) {
    std::vector<std::string> paths;
    if (S.empty()) return paths;
    for (const Document& d : EveryDocument(catalog))
        if (HoldsAny(d.tags, {S}) || d.path.find(S) != std::string::npos) paths.push_back(d.path);
    SortUniqueTexts(paths);
    return paths;
}

FilterOutcome FilterResultsOneByOne(const Catalog& catalog, const FilterChoice& choice) {
    FilterOutcome outcome;
    size_t passed = 0;
    for (const Document& d : EveryDocument(catalog)) {
        bool passes;
        if (choice.LogicAnd) {
            // HasTypeOf is false when no types are checked, so AND with no types passes no
            // document.
            passes = HoldsAll(d.tags, choice.Tags) && HasTypeOf(d.path, choice.Types) &&
                     (choice.Categories.empty() || HoldsAny(d.categories, choice.Categories));
        } else {
            // With neither tags nor categories chosen, OR passes nothing.
            passes = HoldsAny(d.tags, choice.Tags) || HoldsAny(d.categories, choice.Categories);
        }
        const Catalog::DocumentDates dates = catalog.DatesOfDocument(d.path);
        if (!passes || !WithinDays(choice, dates.Created, dates.Modified)) continue;
        // passed is counted before SortUniqueTexts, for the comparison with DocumentCount.
        ++passed;
        outcome.Paths.push_back(d.path);
    }
    SortUniqueTexts(outcome.Paths);
    // AND without tags that removed no document leaves the grid as it is.
    outcome.Show = !(choice.LogicAnd && choice.Tags.empty() && passed == catalog.DocumentCount());
    // When the grid keeps its contents the paths are dropped, as FilterResults leaves Paths empty
    // in that case.
    if (!outcome.Show) outcome.Paths.clear();
    return outcome;
}

ResultRow ResultRowOf(const Catalog& catalog, const std::string& path) {
    ResultRow row;
    row.Path = path;
    const size_t slash = path.find_last_of('/');
    // "/docs/a.pdf" gives Filename "a.pdf" and Location "/docs/"; a path without a slash is all
    // file name, with an empty location.
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    row.Cells[colFilename] = platform::Trim(std::string_view(path).substr(nameStart));
    row.Cells[colLocation] = platform::Trim(std::string_view(path).substr(0, nameStart));
    // A path the index does not know keeps only its name and location cells.
    if (catalog.DocIDOfFile(path) == -1) return row;
    const std::vector<std::string> tags = catalog.TagsOfDocument(path);
    std::vector<std::string> categories;
    for (const std::string& tag : tags)
        if (std::string category = catalog.CategoryOfIndexedTag(tag); !category.empty())
            categories.push_back(std::move(category));
    row.Cells[colTags] = SortedCell(tags, catalog.TagSeparator());
    row.Cells[colCategories] = SortedCell(categories, catalog.TagSeparator());
    const Catalog::DocumentDates dates = catalog.DatesOfDocument(path);
    row.Cells[colCreateDate] = dates.Created;
    row.Cells[colModifyDate] = dates.Modified;
    return row;
}

}  // namespace app
