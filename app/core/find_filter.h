#pragma once
// The filter of the Find tab: tags and categories combined with AND or OR,
// document types and day ranges of the creation and modification dates.
// It works on sets of document IDs: membership is exact, whatever the texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/index/catalog.h"

namespace app {

// A calendar day as yyyymmdd (20240115); 0 is no day.
using CalendarDay = int32_t;
// The day of valid year, month and day numbers; 0 when they make no date.
CalendarDay DayOf(int year, int month, int day);
// The day of an index date "YYYY-MM-DD": year, month and day at their fixed
// places. 0 for an empty text, nullopt for a text that does not read.
std::optional<CalendarDay> ReadIndexDay(std::string_view text);

// The document types the filter offers, in box order ("PDF", "DOCX", ...).
std::vector<std::string> FilterDocumentTypes();

struct FilterChoice {
    bool LogicAnd = true;
    std::vector<std::string> Tags;        // the chosen tags (exact keys)
    std::vector<std::string> Categories;  // the checked categories (exact keys)
    std::vector<std::string> Types;       // the checked document types
    // Bounds as whole days; 0 for none.
    CalendarDay CreatedFrom = 0, CreatedTo = 0, ModifiedFrom = 0, ModifiedTo = 0;
};

struct FilterOutcome {
    std::vector<std::string> Paths;  // sorted without regard to case, ties in byte order
    // False when the grid keeps what it shows: AND without tags that removed
    // no document.
    bool Show = false;
};

// The rules for one document. Whether the extension of the path's file
// name, without its dot and in upper case (A..Z), is one of the types.
bool HasTypeOf(std::string_view path, const std::vector<std::string>& types);
// Whether the document's dates, as the index holds them, lie within the day
// bounds. A date that does not read voids both of the document's dates; a
// missing date (0) is before every lower bound and after no upper bound.
bool WithinDays(const FilterChoice& choice, std::string_view created, std::string_view modified);

// AND: the documents that carry every tag (all documents when there is none),
// of a checked type, and carrying a tag of one of the categories (when any is
// checked). OR: the documents of any tag or category, of any type. In both,
// the day bounds; a missing date fails lower bounds and passes upper ones.
FilterOutcome FilterResults(const Catalog& catalog, const FilterChoice& choice);

}  // namespace app
