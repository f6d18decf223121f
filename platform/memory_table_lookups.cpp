/*
 * Finds rows by the values of one or more fields through lookups kept beside the table's columns.
 * Each lookup is either dense (a row per auto-increment key, in rowOfKey) or hashed (an
 * open-addressed slot per distinct key, holding that key's rows as a prev/next chain in table
 * order, and sometimes a packed copy of them). Searches reach a lookup through LookupFor, which
 * builds it on first use. Inserts and deletes keep lookups current through IndexRow and
 * UnindexRow. RowHash and ValuesHash must give the same number for the same key, because rows are
 * linked by one and searched by the other.
 */
#include "platform/memory_table.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/memory_table_parts.h"
#include "platform/side_by_side.h"
#include "platform/text_codec.h"

namespace platform {

using namespace table_detail;

namespace {

// Spreads every bit of x across the whole word with xor-shifts and multiplies, so that keys
// differing in a few low bits land in far-apart slots once masked.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// Hashes of one field's value; equal values hash alike whether they come
// from a row or from a search.
constexpr uint64_t kNullHash = 0x9E3779B97F4A7C15ull;
// The value is moved into 64 bits unsigned before the +1. For example, -1 becomes 0xFFFFFFFF + 1 =
// 0x100000000 rather than wrapping to 0.
uint64_t IntHash(int32_t v) { return uint64_t(uint32_t(v)) + 1; }
uint64_t TextHash(std::string_view s) { return std::hash<std::string_view>{}(s) ^ 0x5BD1E995ull; }

// A key's hash: its fields' value hashes mixed in, in field order, from 0.
uint64_t MixIn(uint64_t keyHash, uint64_t valueHash) { return Mix(keyHash ^ valueHash); }
// The same for a key of one field (the bulk searches).
uint32_t OneFieldKeyHash(uint64_t valueHash) { return uint32_t(MixIn(0, valueHash)); }

// The highest key a dense lookup holds for a table of `rows` rows: keys above
// it (a table that lost most of its rows, or a stream with a far counter)
// turn the lookup into a hashed one, so its size stays in proportion to the rows.
size_t DenseKeyLimit(size_t rows) { return 2 * rows + 4096; }

// A lookup built in one pass packs its groups when they hold this many rows
// on average (in a table of PackLookupsFrom rows or more).
constexpr size_t kPackedGroupRows = 32;

}  // namespace

// Uses the values stored in the row's columns, so it must be called while the row still holds the
// key it was linked under.
uint32_t MemoryTable::Lookup::RowHash(const MemoryTable& t, RowId row) const {
    uint64_t h = 0;
    for (int f : fields) {
        const Column& c = t.columns_[size_t(f)];
        const uint64_t v = c.nulls[row]                   ? kNullHash
                           : IsText(t.fields_[size_t(f)]) ? TextHash(c.texts[row])
                                                          : IntHash(c.ints[row]);
        h = MixIn(h, v);
    }
    return uint32_t(h);
}

uint32_t MemoryTable::Lookup::ValuesHash(const MemoryTable& t, std::span<const FieldValue> values) const {
    uint64_t h = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& def = t.fields_[size_t(fields[i])];
        const FieldValue& v = values[i];
        // The search text is cut by Utf8Prefix to the field's Size before hashing, and HasKey cuts
        // it the same way. A search therefore hashes and compares the text as it would be held in
        // the row.
        const uint64_t x = v.Null ? kNullHash : IsText(def) ? TextHash(Utf8Prefix(v.Text, def.Size)) : IntHash(v.Int);
        h = MixIn(h, x);
    }
    return uint32_t(h);
}

bool MemoryTable::Lookup::SameKey(const MemoryTable& t, RowId a, RowId b) const {
    for (int f : fields) {
        const Column& c = t.columns_[size_t(f)];
        if (c.nulls[a] != c.nulls[b]) return false;
        if (c.nulls[a]) continue;
        // Two nulls count as the same key; a null never equals a value.
        if (IsText(t.fields_[size_t(f)]) ? c.texts[a] != c.texts[b] : c.ints[a] != c.ints[b]) return false;
    }
    return true;
}

bool MemoryTable::Lookup::HasKey(const MemoryTable& t, RowId row, std::span<const FieldValue> values) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& def = t.fields_[size_t(fields[i])];
        const Column& c = t.columns_[size_t(fields[i])];
        const FieldValue& v = values[i];
        if (bool(c.nulls[row]) != v.Null) return false;
        if (v.Null) continue;
        if (IsText(def) ? std::string_view(c.texts[row]) != Utf8Prefix(v.Text, def.Size) : c.ints[row] != v.Int)
            return false;
    }
    return true;
}

template <class Same>
size_t MemoryTable::Lookup::ProbeGroup(uint32_t hash, Same same) const {
    const size_t mask = slots.size() - 1;
    // Ends only at an empty slot, so the table must always keep one. Link and ChainRows keep
    // non-empty slots, tombstones included, under 70 %. Tombstones have count 0 and are stepped
    // over rather than ending the probe.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const auto& g = slots[i];
        if (g.head == kNoRow) return SIZE_MAX;
        if (g.count && g.hash == hash && same(g.head)) return i;
    }
}

// For a dense lookup the returned "group" is the row id itself, which is how Head and Count read
// it.
size_t MemoryTable::Lookup::FindGroup(const MemoryTable& t, std::span<const FieldValue> values) const {
    if (dense) {
        const FieldValue& v = values[0];
        // A null, negative or out-of-range key finds nothing instead of indexing rowOfKey.
        if (v.Null || v.Int < 0 || size_t(v.Int) >= rowOfKey.size()) return SIZE_MAX;
        const uint32_t row = rowOfKey[size_t(v.Int)];
        return row == kNoRow ? SIZE_MAX : row;
    }
    if (slots.empty()) return SIZE_MAX;
    return ProbeGroup(ValuesHash(t, values), [&](RowId head) { return HasKey(t, head, values); });
}

void MemoryTable::Lookup::Grow(size_t groupsToHold) {
    // Room for twice the groups, tombstones dropped.
    size_t cap = 16;
    while (cap < (groupsToHold + 1) * 2) cap *= 2;
    std::vector<Group> grown(cap);
    std::vector<uint32_t> grownPackedAt(packedAt.empty() ? 0 : cap, kNoRow);
    for (size_t j = 0; j < slots.size(); ++j) {
        const auto& g = slots[j];
        // Only live groups move; empty slots and tombstones (count 0) are left behind, which is
        // why used can be reset to groups below.
        if (!g.count) continue;
        size_t i = g.hash & (cap - 1);
        while (grown[i].count) i = (i + 1) & (cap - 1);
        grown[i] = g;
        // packedAt is indexed by slot, so each packed offset moves with its group to the group's
        // new slot.
        if (!grownPackedAt.empty()) grownPackedAt[i] = packedAt[j];
    }
    slots = std::move(grown);
    packedAt = std::move(grownPackedAt);
    used = groups;
}

void MemoryTable::Lookup::Link(const MemoryTable& t, RowId row) {
    if (dense) {
        const Column& c = t.columns_[size_t(t.autoInc_)];
        // A null or negative key becomes SIZE_MAX, which is always above the limit and turns the
        // lookup into a hashed one.
        const size_t key = c.nulls[row] || c.ints[row] < 0 ? SIZE_MAX : size_t(c.ints[row]);
        if (key >= rowOfKey.size()) {
            if (key > DenseKeyLimit(t.liveCount_)) {
                // Too far above the rows for a table by key: hashed from now on
                // (the row is live already, so the rebuild links it too).
                BuildHashed(t);
                return;
            }
            // Grows by at least half again. For example, with 100 entries, key 120 gives max(121,
            // 150) = 150.
            rowOfKey.resize(std::max(key + 1, rowOfKey.size() + rowOfKey.size() / 2), kNoRow);
        }
        rowOfKey[key] = row;
        return;
    }
    const uint32_t hash = RowHash(t, row);
    if (!slots.empty()) {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            auto& g = slots[i];
            if (g.head == kNoRow) break;
            if (!g.count || g.hash != hash || !SameKey(t, g.head, row)) continue;
            // The packed copy of this group would now lack the row, so the group falls back to its
            // chain.
            Unpack(i);
            // Into the chain at its place in table order: at the end, for an append.
            uint32_t at = g.tail;
            while (at != kNoRow && at > row) at = prev[at];
            const uint32_t after = at == kNoRow ? g.head : next[at];
            prev[row] = at;
            next[row] = after;
            if (at == kNoRow)
                g.head = row;
            else
                next[at] = row;
            if (after == kNoRow)
                g.tail = row;
            else
                prev[after] = row;
            ++g.count;
            return;
        }
    }
    // A new key: into the first slot that holds no group (kept under 70 % full).
    if (slots.empty() || (used + 1) * 10 > slots.size() * 7) Grow(groups + 1);
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i].count) i = (i + 1) & mask;
    // The new group may land in a tombstone; only a truly empty slot adds to used.
    if (slots[i].head == kNoRow) ++used;
    slots[i] = {row, row, 1, hash};
    Unpack(i);
    next[row] = prev[row] = kNoRow;
    ++groups;
}

void MemoryTable::Lookup::Unlink(const MemoryTable& t, RowId row) {
    if (dense) {
        // The row is cleared from rowOfKey only if its entry still points to this row.
        const Column& c = t.columns_[size_t(t.autoInc_)];
        if (!c.nulls[row] && c.ints[row] >= 0 && size_t(c.ints[row]) < rowOfKey.size() &&
            rowOfKey[size_t(c.ints[row])] == row)
            rowOfKey[size_t(c.ints[row])] = kNoRow;
        return;
    }
    if (slots.empty()) return;
    const uint32_t hash = RowHash(t, row);
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        auto& g = slots[i];
        if (g.head == kNoRow) return;  // cannot happen: every live row is linked
        if (!g.count || g.hash != hash || !SameKey(t, g.head, row)) continue;
        // Like Link, the row must still hold its key here, or RowHash and SameKey would miss its
        // group.
        Unpack(i);
        const uint32_t p = prev[row], n = next[row];
        if (p == kNoRow)
            g.head = n;
        else
            next[p] = n;
        if (n == kNoRow)
            g.tail = p;
        else
            prev[n] = p;
        next[row] = prev[row] = kNoRow;
        if (--g.count == 0) {
            // A tombstone rather than an empty slot: groups placed further along this probe run
            // must stay reachable.
            g.head = kTombstone;
            g.tail = kNoRow;
            --groups;
        }
        return;
    }
}

MemoryTable::Lookup& MemoryTable::LookupFor(std::span<const int> fields) const {
    // Matches fields exactly and in order, so {1, 2} and {2, 1} are separate lookups.
    for (auto& l : lookups_)
        if (std::equal(l->fields.begin(), l->fields.end(), fields.begin(), fields.end())) return *l;
    // Checked only after the search for an existing lookup; the first search over a new field set
    // builds its lookup over every row here.
    if (fields.empty()) throw TableError("a lookup needs a field");
    for (int f : fields) CheckField(f);
    auto l = std::make_unique<Lookup>();
    l->fields.assign(fields.begin(), fields.end());
    l->Build(*this);
    lookups_.push_back(std::move(l));
    return *lookups_.back();
}

void MemoryTable::Lookup::Build(const MemoryTable& t) {
    if (fields.size() == 1 && fields[0] == t.autoInc_ && BuildDense(t)) return;
    BuildHashed(t);
}

bool MemoryTable::Lookup::BuildDense(const MemoryTable& t) {
    const Column& c = t.columns_[size_t(t.autoInc_)];
    // Starting from 0 means a table with no live rows still gets a one-entry rowOfKey.
    int32_t highest = 0;
    for (RowId r = 0; r < t.live_.size(); ++r) {
        if (!t.live_[r]) continue;
        if (c.nulls[r] || c.ints[r] < 0) return false;
        highest = std::max(highest, c.ints[r]);
    }
    // For example, 10 live rows whose highest key is 5000 exceed 2 * 10 + 4096 = 4116, so the
    // lookup is built hashed.
    if (size_t(highest) > DenseKeyLimit(t.liveCount_)) return false;
    std::vector<uint32_t> byKey(size_t(highest) + 1, kNoRow);
    for (RowId r = 0; r < t.live_.size(); ++r) {
        if (!t.live_[r]) continue;
        // Two live rows with one key cannot be looked up by key alone.
        if (byKey[size_t(c.ints[r])] != kNoRow) return false;
        byKey[size_t(c.ints[r])] = r;
    }
    dense = true;
    rowOfKey = std::move(byKey);
    // Everything a previous hashed build left is dropped, so that Head, Count and Next read only
    // rowOfKey.
    DropPacked();
    slots.clear();
    next.clear();
    prev.clear();
    used = groups = 0;
    return true;
}

void MemoryTable::Lookup::BuildHashed(const MemoryTable& t) {
    // Every row's hash first, in one sequential pass; then the rows into their
    // groups in table order, each at the end of its chain.
    dense = false;
    rowOfKey = {};
    DropPacked();
    slots.clear();
    used = groups = 0;
    // next and prev are indexed by row id over every row slot, dead ones included, so Link and
    // Unlink can index any row.
    next.assign(t.live_.size(), kNoRow);
    prev.assign(t.live_.size(), kNoRow);
    // The slots grow with the groups found (a lookup of few keys over many
    // rows stays small).
    Grow(0);
    std::vector<uint32_t> hashes(t.live_.size());
    for (RowId r = 0; r < t.live_.size(); ++r)
        if (t.live_[r]) hashes[r] = RowHash(t, r);
    // One integer field (the common lookup): its values compared in place.
    const Column* ints =
        fields.size() == 1 && !IsText(t.fields_[size_t(fields[0])]) ? &t.columns_[size_t(fields[0])] : nullptr;
    auto same = [&](RowId a, RowId b) {
        if (!ints) return SameKey(t, a, b);
        return ints->nulls[a] == ints->nulls[b] && (ints->nulls[a] || ints->ints[a] == ints->ints[b]);
    };
    ChainRows(t, hashes, same);
    // Packing pays only for long chains. For example, 10000 rows in 100 groups give 100 * 32 =
    // 3200 ≤ 10000, so the groups are packed, as long as the table also has packFromRows_ rows or
    // more.
    if (groups == 0 || groups * kPackedGroupRows > t.liveCount_ || t.liveCount_ < t.packFromRows_) return;
    PackGroups(t, hashes, same);
}

template <class Same>
void MemoryTable::Lookup::ChainRows(const MemoryTable& t, const std::vector<uint32_t>& hashes, Same same) {
    for (RowId r = 0; r < t.live_.size(); ++r) {
        if (!t.live_[r]) continue;
        const uint32_t hash = hashes[r];
        size_t i = hash & (slots.size() - 1);
        // A fresh build has no tombstones, so a probe ends at the key's group or at an empty slot.
        while (slots[i].head != kNoRow && !(slots[i].hash == hash && same(slots[i].head, r)))
            i = (i + 1) & (slots.size() - 1);
        Lookup::Group& g = slots[i];
        if (g.head != kNoRow) {
            prev[r] = g.tail;
            next[g.tail] = r;
            g.tail = r;
            ++g.count;
            continue;
        }
        g = {r, r, 1, hash};
        ++used;
        ++groups;
        // Grow comes after the new group is placed; g is not used after it, since Grow moves the
        // slots.
        if (used * 10 > slots.size() * 7) Grow(groups);
    }
}

template <class Same>
void MemoryTable::Lookup::PackGroups(const MemoryTable& t, const std::vector<uint32_t>& hashes, Same same) {
    // Each group's rows side by side, in table order: a place for each group,
    // then the rows into their places in one more pass.
    std::vector<uint32_t> places(slots.size(), kNoRow);
    uint32_t at = 0;
    // Offsets follow slot order, like a counting sort. For example, slot 2 with 3 rows and slot 5
    // with 2 rows get places 0 and 3.
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].count) {
            places[i] = at;
            at += slots[i].count;
        }
    std::vector<uint32_t> fill = places;
    std::vector<uint32_t> rows(at);
    for (RowId r = 0; r < t.live_.size(); ++r) {
        if (!t.live_[r]) continue;
        const uint32_t hash = hashes[r];
        size_t i = hash & (slots.size() - 1);
        while (!(slots[i].count && slots[i].hash == hash && same(slots[i].head, r))) i = (i + 1) & (slots.size() - 1);
        rows[fill[i]++] = r;
    }
    packed = std::move(rows);
    packedAt = std::move(places);
}

void MemoryTable::EnsureLookup(std::span<const int> fields) const { LookupFor(fields); }

void MemoryTable::EnsureLookups(const std::vector<std::vector<int>>& lookups) const {
    std::vector<std::unique_ptr<Lookup>> fresh;
    auto known = [&](const std::vector<int>& fields) {
        auto same = [&](const std::unique_ptr<Lookup>& l) { return l->fields == fields; };
        // Checks both the table's lookups and those already requested in this call, so a repeated
        // field set is built once.
        return std::any_of(lookups_.begin(), lookups_.end(), same) || std::any_of(fresh.begin(), fresh.end(), same);
    };
    for (const auto& fields : lookups) {
        if (fields.empty()) throw TableError("a lookup needs a field");
        // Every requested field set is checked before anything is built, so a bad one throws with
        // no lookup added.
        for (int f : fields) CheckField(f);
        if (known(fields)) continue;
        fresh.push_back(std::make_unique<Lookup>());
        fresh.back()->fields = fields;
    }
    std::vector<Lookup*> built;
    for (auto& l : fresh) built.push_back(l.get());
    BuildSideBySide(built);
    // The new lookups join lookups_ only after all are built.
    for (auto& l : fresh) lookups_.push_back(std::move(l));
}

void MemoryTable::RebuildLookups() {
    // Built beside the old ones, which serve until all are done.
    std::vector<std::unique_ptr<Lookup>> fresh;
    std::vector<Lookup*> built;
    for (const auto& l : lookups_) {
        fresh.push_back(std::make_unique<Lookup>());
        fresh.back()->fields = l->fields;
        // unique is carried over so CheckUnique keeps enforcing it. lookups_ is replaced only once
        // BuildSideBySide returns.
        fresh.back()->unique = l->unique;
        built.push_back(fresh.back().get());
    }
    BuildSideBySide(built);
    lookups_ = std::move(fresh);
}

void MemoryTable::BuildSideBySide(const std::vector<Lookup*>& lookups) const {
    // Each thread fills a lookup of its own and only reads the rows.
    constexpr size_t kParallelRows = 1 << 16;
    // Threads are used only for two or more lookups over at least 65536 row slots, counting
    // deleted rows.
    if (lookups.size() > 1 && live_.size() >= kParallelRows) {
        std::vector<std::function<void()>> jobs;
        for (Lookup* l : lookups) jobs.push_back([this, l] { l->Build(*this); });
        platform::RunSideBySide(jobs);
    } else {
        for (Lookup* l : lookups) l->Build(*this);
    }
}

// Must run after the row's values are stored, since Link hashes and compares them.
void MemoryTable::IndexRow(RowId row) {
    for (auto& l : lookups_) l->Link(*this, row);
}

// Must run before the row's key values change or the row is dropped, since Unlink finds the group
// by the row's current values.
void MemoryTable::UnindexRow(RowId row) {
    for (auto& l : lookups_) l->Unlink(*this, row);
}

std::pair<const MemoryTable::Lookup*, size_t> MemoryTable::FindFor(std::span<const int> fields,
                                                                   std::span<const FieldValue> values) const {
    if (fields.size() != values.size()) throw TableError("a lookup needs one value per field");
    for (int f : fields) CheckField(f);
    const Lookup& l = LookupFor(fields);
    return {&l, l.FindGroup(*this, values)};
}

std::optional<RowId> MemoryTable::Locate(std::span<const int> fields, std::span<const FieldValue> values) const {
    const auto [l, g] = FindFor(fields, values);
    if (g == SIZE_MAX) return std::nullopt;
    // Head(g) is the row with the lowest id holding the values.
    return l->Head(g);  // the first in table order
}

std::optional<RowId> MemoryTable::Locate(int field, std::string_view text) const {
    CheckField(field);
    const Lookup& l = LookupFor(std::span<const int>(&field, 1));
    const FieldDef& def = fields_[size_t(field)];
    // Dense lookups and integer fields go through the general path by values.
    if (l.dense || !IsText(def)) {
        const FieldValue v = FieldValue::Of(text);
        return Locate(std::span<const int>(&field, 1), std::span<const FieldValue>(&v, 1));
    }
    // A text searched for in place (no copy of it made): the same hash and
    // comparison as a search by values.
    if (l.slots.empty()) return std::nullopt;
    const std::string_view key = Utf8Prefix(text, def.Size);
    const Column& c = columns_[size_t(field)];
    // The probe's hash is taken the same way as ValuesHash would take it for this one text.
    const size_t g = l.ProbeGroup(OneFieldKeyHash(TextHash(key)),
                                  [&](RowId head) { return !c.nulls[head] && std::string_view(c.texts[head]) == key; });
    if (g == SIZE_MAX) return std::nullopt;
    return l.Head(g);
}

std::optional<RowId> MemoryTable::Locate(int field, int32_t value) const {
    const FieldValue v = FieldValue::Of(value);
    return Locate(std::span<const int>(&field, 1), std::span<const FieldValue>(&v, 1));
}

void MemoryTable::LocateEach(int field, std::span<const int32_t> values, std::vector<RowId>& rows) const {
    CheckField(field);
    if (IsText(fields_[size_t(field)])) throw TableError("not an integer field: " + fields_[size_t(field)].Name);
    const Lookup& l = LookupFor(std::span<const int>(&field, 1));
    rows.clear();
    rows.reserve(values.size());
    if (l.dense) {
        for (int32_t v : values)
            rows.push_back(v >= 0 && size_t(v) < l.rowOfKey.size() ? l.rowOfKey[size_t(v)] : kNoRow);
        return;
    }
    // One FieldValue is reused for every value, changing only Int.
    FieldValue value = FieldValue::Of(0);
    for (int32_t v : values) {
        value.Int = v;
        const size_t g = l.FindGroup(*this, std::span<const FieldValue>(&value, 1));
        rows.push_back(g == SIZE_MAX ? kNoRow : l.Head(g));
    }
}

void MemoryTable::LocateEach(int field, std::span<const std::string> texts, std::vector<RowId>& rows) const {
    rows.clear();
    rows.reserve(texts.size());
    CheckField(field);
    const Lookup& l = LookupFor(std::span<const int>(&field, 1));
    const FieldDef& def = fields_[size_t(field)];
    // These cases fall back to one Locate per text; the staged reads below assume a hashed text
    // lookup with slots.
    if (l.dense || l.slots.empty() || !IsText(def)) {
        for (const std::string& text : texts) rows.push_back(Locate(field, text).value_or(kNoRow));
        return;
    }
    // A search reads the text's slot, then the row's string and null mark,
    // then the string's bytes: each is fetched some searches ahead, the slot
    // first, so that the reads of many searches overlap.
    constexpr size_t kSlotAhead = 24, kRowAhead = 16, kBytesAhead = 8;
    const Column& column = columns_[size_t(field)];
    const size_t n = texts.size(), mask = l.slots.size() - 1;
    std::vector<uint32_t> hashes(n), heads(n, kNoRow);
    auto fetchSlot = [&](size_t k) {
        hashes[k] = OneFieldKeyHash(TextHash(Utf8Prefix(texts[k], def.Size)));
        // __builtin_prefetch only hints the cache; it reads nothing and changes no result.
        __builtin_prefetch(&l.slots[hashes[k] & mask]);
    };
    for (size_t k = 0; k < std::min(n, kSlotAhead); ++k) fetchSlot(k);
    for (size_t i = 0; i < n; ++i) {
        if (const size_t a = i + kSlotAhead; a < n) fetchSlot(a);
        if (const size_t b = i + kRowAhead; b < n) {
            // Only the key's first slot is read here, as a guess for the prefetch. The probe below
            // may end elsewhere.
            const uint32_t head = l.slots[hashes[b] & mask].head;
            // Skips kNoRow and kTombstone, which are no row ids.
            if (head < column.texts.size()) {
                heads[b] = head;
                __builtin_prefetch(&column.texts[head]);
                __builtin_prefetch(&column.nulls[head]);
            }
        }
        if (const size_t c = i + kBytesAhead; c < n && heads[c] != kNoRow)
            __builtin_prefetch(column.texts[heads[c]].data());
        // FindGroup's search, with the text compared in place (HasKey for one text).
        const std::string_view key = Utf8Prefix(texts[i], def.Size);
        const size_t g = l.ProbeGroup(
            hashes[i], [&](RowId head) { return !column.nulls[head] && std::string_view(column.texts[head]) == key; });
        // The lookup is not dense here, so slots[g].head is Head(g).
        rows.push_back(g == SIZE_MAX ? kNoRow : l.slots[g].head);
    }
}

void MemoryTable::Lookup::AppendGroupRows(size_t g, std::vector<RowId>& rows) const {
    // packedAt[g] is kNoRow once Link or Unlink has unpacked the group. The chain then gives the
    // same rows in the same order.
    if (!dense && !packedAt.empty() && packedAt[g] != kNoRow) {
        const auto first = packed.begin() + packedAt[g];
        rows.insert(rows.end(), first, first + slots[g].count);
        return;
    }
    // For a dense lookup Head(g) is g and Next gives kNoRow, so exactly one row is added.
    for (uint32_t r = Head(g); r != kNoRow; r = Next(r)) rows.push_back(r);
}

std::vector<RowId> MemoryTable::FindAll(std::span<const int> fields, std::span<const FieldValue> values) const {
    const auto [l, g] = FindFor(fields, values);
    std::vector<RowId> rows;
    if (g == SIZE_MAX) return rows;
    rows.reserve(l->Count(g));
    l->AppendGroupRows(g, rows);
    return rows;
}

// The rows of values[i] are rows[ends[i-1], ends[i]), or from 0 for i = 0. For example, ends {2,
// 2, 5} means the second value found nothing.
void MemoryTable::FindAllEach(int field, std::span<const int32_t> values, std::vector<RowId>& rows,
                              std::vector<size_t>& ends) const {
    rows.clear();
    ends.clear();
    ends.reserve(values.size());
    CheckField(field);
    const Lookup& l = LookupFor(std::span<const int>(&field, 1));
    // The prefetching below runs only for a hashed integer lookup with slots. mask is 0 otherwise,
    // but slotOf is then never called.
    const bool hashedInt = !l.dense && !l.slots.empty() && !IsText(fields_[size_t(field)]);
    // The slot of a value some searches ahead, then its first row's value
    // and, for a packed group, where its rows lie.
    constexpr size_t kSlotAhead = 16, kRowAhead = 8;
    const Column& column = columns_[size_t(field)];
    const size_t n = values.size(), mask = l.slots.empty() ? 0 : l.slots.size() - 1;
    auto slotOf = [&](size_t k) { return size_t(OneFieldKeyHash(IntHash(values[k]))) & mask; };
    for (size_t i = 0; i < n; ++i) {
        if (hashedInt) {
            if (const size_t a = i + kSlotAhead; a < n) {
                const size_t at = slotOf(a);
                __builtin_prefetch(&l.slots[at]);
                if (!l.packedAt.empty()) __builtin_prefetch(&l.packedAt[at]);
            }
            if (const size_t b = i + kRowAhead; b < n) {
                const size_t at = slotOf(b);
                if (const uint32_t head = l.slots[at].head; head < column.ints.size()) {
                    __builtin_prefetch(&column.ints[head]);
                    __builtin_prefetch(&column.nulls[head]);
                }
                if (!l.packedAt.empty() && l.packedAt[at] < l.packed.size())
                    __builtin_prefetch(&l.packed[l.packedAt[at]]);
            }
        }
        const FieldValue v = FieldValue::Of(values[i]);
        // The result does not depend on the prefetches; each value goes through FindGroup.
        if (const size_t g = l.FindGroup(*this, std::span<const FieldValue>(&v, 1)); g != SIZE_MAX)
            l.AppendGroupRows(g, rows);
        ends.push_back(rows.size());
    }
}

std::vector<RowId> MemoryTable::FindAll(int field, int32_t value) const {
    const FieldValue v = FieldValue::Of(value);
    return FindAll(std::span<const int>(&field, 1), std::span<const FieldValue>(&v, 1));
}

size_t MemoryTable::CountOf(std::span<const int> fields, std::span<const FieldValue> values) const {
    const auto [l, g] = FindFor(fields, values);
    return g == SIZE_MAX ? 0 : l->Count(g);
}

size_t MemoryTable::CountOf(int field, int32_t value) const {
    const FieldValue v = FieldValue::Of(value);
    return CountOf(std::span<const int>(&field, 1), std::span<const FieldValue>(&v, 1));
}

void MemoryTable::CheckUnique(const Record& rec, std::optional<RowId> self) const {
    for (const auto& l : lookups_) {
        // Dense lookups are skipped: their keys are unique by construction.
        if (!l->unique || l->dense) continue;
        std::vector<FieldValue> vals;
        // rec holds one value per field in field order, so each lookup field indexes it directly.
        for (int f : l->fields) vals.push_back(rec[size_t(f)]);
        const size_t g = l->FindGroup(*this, vals);
        if (g == SIZE_MAX) continue;
        const auto& group = l->slots[g];
        // With self given, the record may share its key only with that row, as the group's only
        // member. Without self, any match is a duplicate.
        if (group.count > 1 || !self || group.head != *self) throw TableError("duplicate key in a unique index");
    }
}

}  // namespace platform
