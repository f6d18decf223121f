#pragma once
// The order of a table's texts (the document paths of the index), kept beside
// the table: for each row's key (the document ID) the rank of its text among
// the distinct texts sorted as SortTexts sorts them (without regard to case,
// ties in byte order); rows with the same text share a rank. Documents found
// by a query are sorted and their duplicates dropped by rank alone, without
// reading a text or finding a row, so that a large index sorts its answers
// as quickly, per document, as a small one.
//
// The keys must be unique and not far above the number of rows (as the keys
// a table gives are); for a table whose keys are not, the order is not built.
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
    // Ranks for every live row of the table's text field by its key field;
    // fits the table as it is (unless its keys do not serve).
    void Build(const platform::MemoryTable& table, int keyField, int textField);
    // Forgets the order: it fits no table until it is built again.
    void Drop();
    bool Fits(const platform::MemoryTable& table) const { return built_ && synced_ && version_ == table.Version(); }

    // Row by row upkeep, for an order that fitted the table before the change.
    // Before the live row's text is deleted or replaced.
    void Withdraw(const platform::MemoryTable& table, platform::RowId row);
    // After the row was appended or given its new text.
    void Insert(const platform::MemoryTable& table, platform::RowId row);
    // The upkeep is done: the order fits the table as it is now.
    void Sync(const platform::MemoryTable& table);

    // Whether a row of a table the order fits holds the key.
    bool Holds(int32_t key) const { return RankOf(key) != kNone; }
    // For the keys, in a table the order fits: live rows sorted by their
    // texts, one row for each distinct text (which of the rows with that text
    // is unspecified). True when some key has no row.
    bool Sorted(const std::vector<int32_t>& keys, std::vector<platform::RowId>& rows) const;

private:
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    // The rank of a key; kNone for a key without a row.
    uint32_t RankOf(int32_t key) const {
        return key >= 0 && size_t(key) < rankOfKey_.size() ? rankOfKey_[size_t(key)] : kNone;
    }
    // Makes room for the key; false (the order is dropped) for one that does not serve.
    bool Admit(const platform::MemoryTable& table, int32_t key);
    // Ranks without a row (texts withdrawn) closed up; ranks keep their order.
    void CloseHoles();

    bool built_ = false;
    bool synced_ = false;
    int keyField_ = 0, textField_ = 0;
    platform::TableVersion version_;
    std::vector<uint32_t> rankOfKey_;  // by key; kNone for a key without a row
    std::vector<uint32_t> rowOfRank_;  // a live row of each rank, or kNone
    size_t holes_ = 0;
};

}  // namespace app
