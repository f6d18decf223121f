#pragma once
// The order of a table's texts (the document paths of the index), kept beside
// the table: each row's rank among the distinct texts sorted as SortTexts
// sorts them (without regard to case, ties in byte order); rows with the same
// text share a rank. Rows found by a query are sorted and their duplicates
// dropped by rank alone, without reading a text, so that a large index sorts
// its answers as quickly, per row, as a small one.
//
// The order follows the table's version: it serves only while the table is
// as it was when the order was last brought up to date (Fits). The owner
// keeps it up to date row by row (Withdraw before a row's text goes or
// changes, Insert after a row gained its text, then Sync), or lets it go out
// of date and builds it again.

#include <cstdint>
#include <vector>

#include "platform/memory_table.h"

namespace app {

class PathOrder {
public:
    // Ranks for every live row of the table's text field; fits the table as it is.
    void Build(const platform::MemoryTable& table, int field);
    // Forgets the order: it fits no table until it is built again.
    void Drop();
    bool Fits(const platform::MemoryTable& table) const { return built_ && synced_ && version_ == table.Version(); }

    // Row by row upkeep, for an order that fitted the table before the change.
    // Before the live row's text is deleted or replaced.
    void Withdraw(const platform::MemoryTable& table, int field, platform::RowId row);
    // After the row was appended or given its new text.
    void Insert(const platform::MemoryTable& table, int field, platform::RowId row);
    // The upkeep is done: the order fits the table as it is now.
    void Sync(const platform::MemoryTable& table);

    // Live rows of a table the order fits, sorted by their texts, one row for
    // each distinct text (which of the rows with that text is unspecified).
    std::vector<platform::RowId> Sorted(const std::vector<platform::RowId>& rows) const;

private:
    static constexpr uint32_t kHole = 0xFFFFFFFF;
    // Ranks without a row (texts withdrawn) closed up; ranks keep their order.
    void CloseHoles();

    bool built_ = false;
    bool synced_ = false;
    platform::TableVersion version_;
    std::vector<uint32_t> rankOfRow_;  // by row; meaningless for rows that are not live
    std::vector<uint32_t> rowOfRank_;  // a live row of each rank, or kHole
    size_t holes_ = 0;
};

}  // namespace app
