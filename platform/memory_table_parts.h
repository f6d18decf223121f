#pragma once
// The inside of MemoryTable that its three source files share: the columns
// of the rows, the lookups kept beside them, and the constants of both.
// memory_table.cpp holds the definition and the rows, memory_table_lookups.cpp
// the lookups, memory_table_stream.cpp the stream. Nothing outside them
// includes this file.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/memory_table_fields.h"

namespace platform {

class MemoryTable;

namespace table_detail {

inline bool IsText(const FieldDef& f) { return f.Type == FieldType::String; }

inline constexpr uint32_t kNoRow = 0xFFFFFFFF;  // MemoryTable::kNoRow
inline constexpr uint32_t kTombstone = 0xFFFFFFFE;
// The key counter and the change counter stop below this.
inline constexpr int32_t kMaxCounter = std::numeric_limits<int32_t>::max();

struct Column {
    std::vector<int32_t> ints;       // integer fields
    std::vector<std::string> texts;  // text fields
    std::vector<uint8_t> nulls;
};

struct Lookup {
    // One distinct key: its rows as a chain in table order. A slot is empty
    // (head kNoRow,
    // count 0), a tombstone (head kTombstone, count 0) or a group.
    struct Group {
        uint32_t head = kNoRow, tail = kNoRow, count = 0, hash = 0;
    };
    std::vector<int> fields;
    bool unique = false;
    std::vector<Group> slots;  // open addressing, linear probing; a power of two, or none
    size_t used = 0;           // slots that are not empty
    size_t groups = 0;
    std::vector<uint32_t> next, prev;  // per row: its neighbours in its chain

    // The lookup of the auto-increment key alone, while its keys are not far
    // above the number of rows: the row of each key, by key (kNoRow for
    // none), instead of slots and chains. Its keys are unique by construction.
    bool dense = false;
    std::vector<uint32_t> rowOfKey;

    // Long chains (a lookup of few keys over many rows, such as the pairs by
    // tag) walk from row to row across the whole table. Built in one pass,
    // such a lookup also keeps each group's rows side by side in `packed`,
    // from packedAt[slot] on, until a row joins or leaves the group
    // (packedAt[slot] is then kNoRow and the chain serves).
    std::vector<uint32_t> packed;
    std::vector<uint32_t> packedAt;  // by slot; empty when nothing is packed
    void Unpack(size_t slot) {
        if (!packedAt.empty()) packedAt[slot] = kNoRow;
    }
    void DropPacked() {
        packed = {};
        packedAt = {};
    }
    // No rows: no groups, no chains, nothing packed.
    void Clear() {
        slots.clear();
        used = groups = 0;
        next.clear();
        prev.clear();
        rowOfKey.clear();
        DropPacked();
    }

    // A found group (a slot, or for a dense lookup the row itself): its first
    // row in table order, its number of rows, and the row after one in its chain.
    uint32_t Head(size_t g) const { return dense ? uint32_t(g) : slots[g].head; }
    uint32_t Count(size_t g) const { return dense ? 1 : slots[g].count; }
    uint32_t Next(uint32_t row) const { return dense ? kNoRow : next[row]; }

    // Over the rows of its table `t` (memory_table_lookups.cpp):
    // The hash of a row's key / of a key's values; whether two rows share a
    // key; whether a row holds the values.
    uint32_t RowHash(const MemoryTable& t, RowId row) const;
    uint32_t ValuesHash(const MemoryTable& t, std::span<const FieldValue> values) const;
    bool SameKey(const MemoryTable& t, RowId a, RowId b) const;
    bool HasKey(const MemoryTable& t, RowId row, std::span<const FieldValue> values) const;
    // The group holding `values` (npos when none).
    size_t FindGroup(const MemoryTable& t, std::span<const FieldValue> values) const;
    // The slot of the group of a hashed lookup whose hash is `hash` and whose
    // first row same(row) takes (npos when none).
    template <class Same>
    size_t ProbeGroup(uint32_t hash, Same same) const;
    // The rows of a found group, in table order, after those in `rows`.
    void AppendGroupRows(size_t g, std::vector<RowId>& rows) const;
    // A row into its group, or out of it.
    void Link(const MemoryTable& t, RowId row);
    void Unlink(const MemoryTable& t, RowId row);
    // Fills the lookup from the rows in one pass: dense when it is the key's
    // and BuildDense takes it, hashed otherwise.
    void Build(const MemoryTable& t);
    bool BuildDense(const MemoryTable& t);
    void BuildHashed(const MemoryTable& t);
    // The parts of BuildHashed, given each live row's hash and a test of two
    // rows' keys: every live row into its group's chain, in table order; then
    // each group's rows side by side in `packed`.
    template <class Same>
    void ChainRows(const MemoryTable& t, const std::vector<uint32_t>& hashes, Same same);
    template <class Same>
    void PackGroups(const MemoryTable& t, const std::vector<uint32_t>& hashes, Same same);
    // Room for twice the groups, tombstones dropped.
    void Grow(size_t groupsToHold);
};

}  // namespace table_detail

}  // namespace platform
