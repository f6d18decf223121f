#include "app/index/path_order.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <string_view>

#include "platform/fetch_ahead.h"
#include "platform/text_compare.h"
#include "platform/text_order.h"

namespace app {

using platform::MemoryTable;
using platform::RowId;

namespace {

// The highest key the order takes for a table of `rows` rows.
size_t KeyLimit(size_t rows) { return 8 * rows + 65536; }

}  // namespace

void PathOrder::Build(const MemoryTable& table, int keyField, int textField) {
    Drop();
    keyField_ = keyField;
    textField_ = textField;
    int32_t highest = -1;
    bool keysServe = true;
    table.ForEachRow([&](RowId r) {
        const int32_t key = table.IsNull(r, keyField) ? -1 : table.GetInt(r, keyField);
        keysServe &= key >= 0;
        highest = std::max(highest, key);
    });
    if (!keysServe || size_t(highest) + 1 > KeyLimit(table.RecordCount())) return;
    // What the order keeps is made before what only its making needs, so
    // that the memory of the latter can go back when it is freed.
    std::vector<uint32_t> rankOfKey(size_t(highest) + 1, kNone);
    std::vector<uint32_t> rowOfRank;
    rowOfRank.reserve(table.RecordCount());
    std::vector<RowId> rows;
    std::vector<std::string_view> texts;
    rows.reserve(table.RecordCount());
    texts.reserve(table.RecordCount());
    table.ForEachRow([&](RowId r) {
        rows.push_back(r);
        texts.push_back(table.GetText(r, textField));
    });
    // A rebuild records the documents in list order, and a load reads them
    // back in it: then the order is there already.
    std::vector<uint32_t> order;
    if (platform::InTextOrder(texts)) {
        order.resize(texts.size());
        std::iota(order.begin(), order.end(), uint32_t(0));
    } else {
        order = platform::CompareTextOrder(texts);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t at = order[i];
        // Equal texts lie side by side in the order and share a rank.
        if (i == 0 || texts[at] != texts[order[i - 1]]) rowOfRank.push_back(rows[at]);
        uint32_t& rank = rankOfKey[size_t(table.GetInt(rows[at], keyField))];
        if (rank != kNone) return;  // a key held twice
        rank = uint32_t(rowOfRank.size() - 1);
    }
    rankOfKey_ = std::move(rankOfKey);
    rowOfRank_ = std::move(rowOfRank);
    built_ = true;
    Sync(table);
}

void PathOrder::Drop() {
    built_ = synced_ = false;
    std::vector<uint32_t>().swap(rankOfKey_);
    std::vector<uint32_t>().swap(rowOfRank_);
    holes_ = 0;
}

void PathOrder::Sync(const MemoryTable& table) {
    version_ = table.Version();
    synced_ = built_;
}

bool PathOrder::Admit(const MemoryTable& table, int32_t key) {
    if (key < 0 || size_t(key) >= KeyLimit(table.RecordCount()) || RankOf(key) != kNone) {
        Drop();
        return false;
    }
    if (size_t(key) >= rankOfKey_.size())
        rankOfKey_.resize(std::max(size_t(key) + 1, rankOfKey_.size() + rankOfKey_.size() / 2), kNone);
    return true;
}

void PathOrder::Withdraw(const MemoryTable& table, RowId row) {
    synced_ = false;
    if (!built_) return;
    const int32_t key = table.IsNull(row, keyField_) ? -1 : table.GetInt(row, keyField_);
    const uint32_t rank = RankOf(key);
    if (rank == kNone) {
        Drop();
        return;
    }
    rankOfKey_[size_t(key)] = kNone;
    if (rowOfRank_[rank] != row) return;  // another row with the same text stands for the rank
    const platform::FieldValue text = platform::FieldValue::Of(table.GetText(row, textField_));
    for (RowId other :
         table.FindAll(std::span<const int>(&textField_, 1), std::span<const platform::FieldValue>(&text, 1)))
        if (other != row) {
            rowOfRank_[rank] = other;
            return;
        }
    rowOfRank_[rank] = kNone;
    ++holes_;
}

void PathOrder::Insert(const MemoryTable& table, RowId row) {
    synced_ = false;
    if (!built_) return;
    const int32_t key = table.IsNull(row, keyField_) ? -1 : table.GetInt(row, keyField_);
    if (!Admit(table, key)) return;
    if (holes_) CloseHoles();
    const std::string_view text = table.GetText(row, textField_);
    // The first rank whose text does not sort before the row's.
    size_t low = 0, high = rowOfRank_.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (platform::TextSortsBefore(table.GetText(rowOfRank_[mid], textField_), text))
            low = mid + 1;
        else
            high = mid;
    }
    const uint32_t rank = uint32_t(low);
    if (rank < rowOfRank_.size() && table.GetText(rowOfRank_[rank], textField_) == text) {
        rankOfKey_[size_t(key)] = rank;
        return;
    }
    if (rank < rowOfRank_.size()) {
        for (uint32_t& r : rankOfKey_) r += r >= rank && r != kNone ? 1 : 0;
        rowOfRank_.insert(rowOfRank_.begin() + rank, row);
    } else {
        rowOfRank_.push_back(row);
    }
    rankOfKey_[size_t(key)] = rank;
}

void PathOrder::CloseHoles() {
    std::vector<uint32_t> newRank(rowOfRank_.size());
    uint32_t next = 0;
    for (size_t r = 0; r < rowOfRank_.size(); ++r) {
        newRank[r] = next;
        if (rowOfRank_[r] != kNone) rowOfRank_[next++] = rowOfRank_[r];
    }
    rowOfRank_.resize(next);
    for (uint32_t& r : rankOfKey_)
        if (r != kNone) r = newRank[r];
    holes_ = 0;
}

bool PathOrder::Sorted(const std::vector<int32_t>& keys, std::vector<RowId>& rows) const {
    rows.clear();
    bool missing = false;
    const size_t ranks = rowOfRank_.size();
    if (keys.size() * 1024 < ranks) {
        // A few keys: their ranks sorted.
        std::vector<uint32_t> found;
        found.reserve(keys.size());
        for (int32_t key : keys) {
            const uint32_t rank = RankOf(key);
            if (rank == kNone)
                missing = true;
            else
                found.push_back(rank);
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        rows.resize(found.size());
        for (size_t i = 0; i < found.size(); ++i) rows[i] = rowOfRank_[found[i]];
        return missing;
    }
    // Many: a bit for each rank, read out in rank order.
    std::vector<uint64_t> marks((ranks + 63) / 64, 0);
    // The keys lie anywhere in the order: the rank of one further on is
    // fetched while one is marked, and so is the row of a rank further on.
    using platform::Fetch;
    using platform::FetchingAhead;
    using platform::kRowsAhead;
    FetchingAhead<kRowsAhead>(
        keys.size(),
        [&](size_t k) {
            if (keys[k] >= 0 && size_t(keys[k]) < rankOfKey_.size()) Fetch(&rankOfKey_[size_t(keys[k])]);
        },
        [&](size_t i) {
            const uint32_t rank = RankOf(keys[i]);
            if (rank == kNone)
                missing = true;
            else
                marks[rank / 64] |= uint64_t(1) << (rank % 64);
        });
    // The ranks first, then their rows in a pass of its own, whose reads
    // from all over the order can overlap.
    rows.reserve(keys.size());
    for (size_t w = 0; w < marks.size(); ++w)
        for (uint64_t bits = marks[w]; bits; bits &= bits - 1)
            rows.push_back(uint32_t(w * 64) + uint32_t(std::countr_zero(bits)));
    FetchingAhead<kRowsAhead>(
        rows.size(), [&](size_t k) { Fetch(&rowOfRank_[rows[k]]); }, [&](size_t i) { rows[i] = rowOfRank_[rows[i]]; });
    return missing;
}

}  // namespace app
