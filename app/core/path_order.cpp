/*
 * Keeps two arrays beside a table. rankOfRow_ gives each row the rank of its text among the
 * distinct texts, and rowOfRank_ gives each rank one live row with that text. Build ranks all rows
 * at once. Withdraw and Insert adjust one row at a time: Withdraw may leave a hole in rowOfRank_,
 * and the next Insert closes the holes. Sync records the table's version, and Fits needs it to
 * match. Sorted then orders and deduplicates query rows by rank alone.
 */
#include "app/core/path_order.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "platform/text_compare.h"

namespace app {

using platform::MemoryTable;
using platform::RowId;

namespace {

// The order of SortTexts: without regard to case, ties in byte order.
bool SortsBefore(std::string_view a, std::string_view b) {
    // CompareText decides first and byte order breaks its ties. "A" and "a" compare equal without
    // regard to case, and then 'A' (0x41) < 'a' (0x61) puts "A" first.
    const int c = platform::CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

void PathOrder::Build(const MemoryTable& table, int field) {
    std::vector<RowId> rows;
    std::vector<std::string_view> texts;
    rows.reserve(table.RecordCount());
    texts.reserve(table.RecordCount());
    table.ForEachRow([&](RowId r) {
        rows.push_back(r);
        texts.push_back(table.GetText(r, field));
    });
    // `order` lists indices into `texts` in sorted order, so rows[at] and texts[at] belong to the
    // same row.
    const std::vector<uint32_t> order = platform::CompareTextOrder(texts);

    std::vector<uint32_t> rankOfRow(rows.empty() ? 0 : size_t(rows.back()) + 1, 0);
    std::vector<uint32_t> rowOfRank;
    rowOfRank.reserve(rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t at = order[i];
        // Equal texts lie side by side in the order and share a rank.
        if (i == 0 || texts[at] != texts[order[i - 1]]) rowOfRank.push_back(rows[at]);
        rankOfRow[rows[at]] = uint32_t(rowOfRank.size() - 1);
    }
    rankOfRow_ = std::move(rankOfRow);
    rowOfRank_ = std::move(rowOfRank);
    holes_ = 0;
    built_ = true;
    // The fresh ranks have no holes and match the table as it is, so Sync makes Fits true.
    Sync(table);
}

void PathOrder::Drop() {
    built_ = synced_ = false;
    // Swapping with an empty vector frees the capacity as well, which clear() would keep.
    std::vector<uint32_t>().swap(rankOfRow_);
    std::vector<uint32_t>().swap(rowOfRank_);
    holes_ = 0;
}

void PathOrder::Sync(const MemoryTable& table) {
    version_ = table.Version();
    // Taking built_ means a dropped order never fits, even when the version matches.
    synced_ = built_;
}

void PathOrder::Withdraw(const MemoryTable& table, int field, RowId row) {
    synced_ = false;
    const uint32_t rank = rankOfRow_[row];
    if (rowOfRank_[rank] != row) return;  // another row with the same text stands for the rank
    // The row is still live, so FindAll finds it too; any other row with the same text takes over
    // the rank.
    const platform::FieldValue text = platform::FieldValue::Of(table.GetText(row, field));
    for (RowId other : table.FindAll(std::span<const int>(&field, 1), std::span<const platform::FieldValue>(&text, 1)))
        if (other != row) {
            rowOfRank_[rank] = other;
            return;
        }
    // The rank is kept as a hole rather than removed, so the other rows' ranks stay valid until
    // CloseHoles renumbers them.
    rowOfRank_[rank] = kHole;
    ++holes_;
}

void PathOrder::Insert(const MemoryTable& table, int field, RowId row) {
    synced_ = false;
    // Holes go first because the binary search reads the text of every rank it probes, and kHole
    // is no row.
    if (holes_) CloseHoles();
    // An appended row may lie beyond the array; the new slots get 0 until set.
    if (rankOfRow_.size() <= row) rankOfRow_.resize(size_t(row) + 1, 0);
    const std::string_view text = table.GetText(row, field);
    // The first rank whose text does not sort before the row's.
    size_t low = 0, high = rowOfRank_.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (SortsBefore(table.GetText(rowOfRank_[mid], field), text)) low = mid + 1;
        else high = mid;
    }
    const uint32_t rank = uint32_t(low);
    // Texts are equal byte for byte: the row joins the existing rank and no rank moves.
    if (rank < rowOfRank_.size() && table.GetText(rowOfRank_[rank], field) == text) {
        rankOfRow_[row] = rank;
        return;
    }
    if (rank < rowOfRank_.size()) {
        // Every rank at or after the new one moves up by one. Inserting at rank 2 among ranks 0..4
        // turns 2, 3, 4 into 3, 4, 5.
        for (uint32_t& r : rankOfRow_) r += r >= rank ? 1 : 0;
        rowOfRank_.insert(rowOfRank_.begin() + rank, row);
    } else {
        rowOfRank_.push_back(row);
    }
    rankOfRow_[row] = rank;
}

void PathOrder::CloseHoles() {
    std::vector<uint32_t> newRank(rowOfRank_.size());
    uint32_t next = 0;
    // newRank[r] counts the filled ranks before r. [5, hole, 7] gives newRank [0, 1, 1] and
    // rowOfRank_ [5, 7], so row 7 moves from rank 2 to 1.
    for (size_t r = 0; r < rowOfRank_.size(); ++r) {
        newRank[r] = next;
        if (rowOfRank_[r] != kHole) rowOfRank_[next++] = rowOfRank_[r];
    }
    rowOfRank_.resize(next);
    for (uint32_t& r : rankOfRow_)
        if (r < newRank.size()) r = newRank[r];
    holes_ = 0;
}

std::vector<RowId> PathOrder::Sorted(const std::vector<RowId>& rows) const {
    std::vector<RowId> sorted;
    const size_t ranks = rowOfRank_.size();
    // With fewer than one row per 1024 ranks, sorting the few ranks is cheaper than scanning a
    // bitmap of all of them. 100 rows against 200000 ranks: 102400 < 200000, so the ranks are
    // sorted.
    if (rows.size() * 1024 < ranks) {
        // A few rows: their ranks sorted.
        std::vector<uint32_t> found;
        found.reserve(rows.size());
        for (RowId r : rows) found.push_back(rankOfRow_[r]);
        std::sort(found.begin(), found.end());
        // Rows sharing a text share a rank, so unique keeps one of them.
        found.erase(std::unique(found.begin(), found.end()), found.end());
        sorted.reserve(found.size());
        // The row returned is the rank's representative, which need not be the row passed in.
        for (uint32_t rank : found) sorted.push_back(rowOfRank_[rank]);
        return sorted;
    }
    // Many: a bit for each rank, read out in rank order.
    std::vector<uint64_t> marks((ranks + 63) / 64, 0);
    for (RowId r : rows) {
        const uint32_t rank = rankOfRow_[r];
        marks[rank / 64] |= uint64_t(1) << (rank % 64);
    }
    sorted.reserve(rows.size());
    for (size_t w = 0; w < marks.size(); ++w)
        for (uint64_t bits = marks[w]; bits; bits &= bits - 1)
            sorted.push_back(rowOfRank_[w * 64 + size_t(std::countr_zero(bits))]);
    return sorted;
}

}  // namespace app
