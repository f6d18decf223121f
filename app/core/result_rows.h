#pragma once
// The rows of the Find tab's result grid, their order when a column title is
// clicked, and the status text of a search.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/index/catalog.h"
#include "platform/text_order.h"

namespace app {

enum ResultColumn { colFilename, colLocation, colCategories, colTags, colCreateDate, colModifyDate };
inline constexpr int kResultColumns = 6;

struct ResultRow {
    // The document's full path exactly as indexed: what opening, the folder
    // and navigating use (the cells are trimmed for display).
    std::string Path;
    // File name; folder with its trailing "/"; the categories of its indexed
    // tags and the tags, each joined with the tag separator; the creation and
    // modification dates of the index ("" when it has none).
    std::array<std::string, kResultColumns> Cells;
};

// One row per path, in order. Tags and categories are listed sorted without
// regard to case, only exact duplicates dropped. The paths move into the rows.
std::vector<ResultRow> ResultRows(const Catalog& catalog, std::vector<std::string> paths);

// The rows' order by one column, without regard to case (ties in byte
// order): platform's text order. At a column's first sort each row is given
// its text's rank; a sort then orders the rows by those ranks.
class ResultOrder {
public:
    // Forgets the ranks (new rows).
    void Reset() { ranks_ = {}; }
    // Sorts `order` (row numbers into `rows`) by the column; rows that tie
    // keep their order.
    void Sort(const std::vector<ResultRow>& rows, std::vector<size_t>& order, int column, bool descending);

private:
    std::array<platform::TextRanks, kResultColumns> ranks_;
};

// The status text of a search: `templateText` is "%s document(s) found in %s
// seconds." (or its translation); the first %s becomes the count, the second
// the seconds with 3 decimals (precision 7).
std::string FoundStatusText(std::string_view templateText, size_t count, double seconds, char decimalPoint);

}  // namespace app
