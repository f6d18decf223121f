#include "platform/memory_table.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "platform/byte_reader.h"
#include "platform/side_by_side.h"
#include "platform/text_codec.h"

namespace platform {

namespace {

constexpr std::string_view kMagic = "BinBufDataSet";
constexpr uint8_t kVersion = 20;
constexpr uint8_t kRowMarker = 0xFE;
// Row states of the stream; a stored state is the sum of these.
constexpr uint8_t kStateOriginal = 1;
constexpr uint8_t kStateDeleted = 2;
constexpr uint8_t kStateInserted = 4;
constexpr uint8_t kStateUpdated = 8;

constexpr int32_t kMaxCounter = std::numeric_limits<int32_t>::max();

const std::string kEmpty;

bool KnownType(FieldType t) {
    return t == FieldType::String || t == FieldType::Integer || t == FieldType::AutoInc;
}

bool IsText(const FieldDef& f) { return f.Type == FieldType::String; }

constexpr uint32_t kNoRow = MemoryTable::kNoRow;
constexpr uint32_t kTombstone = 0xFFFFFFFE;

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
uint64_t IntHash(int32_t v) { return uint64_t(uint32_t(v)) + 1; }
uint64_t TextHash(std::string_view s) { return std::hash<std::string_view>{}(s) ^ 0x5BD1E995ull; }

// A key's hash: its fields' value hashes mixed in, in field order, from 0.
uint64_t MixIn(uint64_t keyHash, uint64_t valueHash) { return Mix(keyHash ^ valueHash); }
// The same for a key of one field (the bulk searches).
uint32_t OneFieldKeyHash(uint64_t valueHash) { return uint32_t(MixIn(0, valueHash)); }

// Appends little-endian values to a byte buffer.
class Out {
public:
    explicit Out(size_t reserve) { buf_.reserve(reserve); }
    void u8(uint8_t v) { buf_.push_back(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void i32(int32_t v) { raw(&v, 4); }
    void bytes(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
    void text(std::string_view s) {
        i32(int32_t(s.size()));
        bytes(s);
    }
    std::vector<uint8_t> take() { return std::move(buf_); }

private:
    void raw(const void* p, size_t n) {
        // The stream is little-endian, as is every machine this builds for.
        static_assert(std::endian::native == std::endian::little);
        const auto* b = static_cast<const uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    std::vector<uint8_t> buf_;
};

[[noreturn]] void Refuse(const std::string& why) { throw TableError("table stream refused: " + why); }

}  // namespace

struct MemoryTable::Column {
    std::vector<int32_t> ints;      // integer fields
    std::vector<std::string> texts; // text fields
    std::vector<uint8_t> nulls;
};

struct MemoryTable::Lookup {
    // One distinct key: its rows as a chain in table order. A slot is empty
    // (head kNoRow, count 0), a tombstone (head kTombstone, count 0) or a group.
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

    // A found group (a slot, or for a dense lookup the row itself): its first
    // row in table order, its number of rows, and the row after one in its chain.
    uint32_t Head(size_t g) const { return dense ? uint32_t(g) : slots[g].head; }
    uint32_t Count(size_t g) const { return dense ? 1 : slots[g].count; }
    uint32_t Next(uint32_t row) const { return dense ? kNoRow : next[row]; }
};

namespace {

// The highest key a dense lookup holds for a table of `rows` rows: keys above
// it (a table that lost most of its rows, or a stream with a far counter)
// turn the lookup into a hashed one, so its size stays in proportion to the rows.
size_t DenseKeyLimit(size_t rows) { return 2 * rows + 4096; }

// A lookup built in one pass packs its groups when they hold this many rows
// on average (in a table of PackLookupsFrom rows or more).
constexpr size_t kPackedGroupRows = 32;

}  // namespace

uint64_t MemoryTable::VersionCounter::NewIdentity() noexcept {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

MemoryTable::MemoryTable() = default;
MemoryTable::~MemoryTable() = default;
MemoryTable::MemoryTable(MemoryTable&&) noexcept = default;
MemoryTable& MemoryTable::operator=(MemoryTable&&) noexcept = default;

// ---------------------------------------------------------------- definition

void MemoryTable::ClearFields() {
    fields_.clear();
    columns_.clear();
    indexes_.clear();
    indexName_.clear();
    autoInc_ = -1;
    lookups_.clear();
    ResetRows();
}

void MemoryTable::AddField(FieldDef def) {
    if (FieldIndex(def.Name) >= 0) throw TableError("duplicate field " + def.Name);
    AddNewField(std::move(def));
}

void MemoryTable::AddNewField(FieldDef def) {
    if (def.Name.empty()) throw TableError("a field needs a name");
    if (!KnownType(def.Type)) throw TableError("unknown type of field " + def.Name);
    if (IsText(def) && def.Size == 0) throw TableError("text field " + def.Name + " has size 0");
    if (!IsText(def)) def.Size = 0;
    if (def.Type == FieldType::AutoInc) {
        if (autoInc_ >= 0) throw TableError("a second auto-increment field " + def.Name);
        autoInc_ = int(fields_.size());
    }
    version_.Count();
    fields_.push_back(std::move(def));
    // Existing rows (none after a definition change, as a rule) get null.
    Column c;
    if (IsText(fields_.back())) c.texts.resize(live_.size());
    else c.ints.resize(live_.size());
    c.nulls.assign(live_.size(), 1);
    columns_.push_back(std::move(c));
}

int MemoryTable::FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].Name == name) return int(i);
    return -1;
}

int MemoryTable::FieldNo(std::string_view name) const {
    const int i = FieldIndex(name);
    if (i < 0) throw TableError("no field " + std::string(name));
    return i;
}

void MemoryTable::ClearIndexes() {
    indexes_.clear();
    indexName_.clear();
    for (auto& l : lookups_) l->unique = false;
}

void MemoryTable::AddIndex(IndexDef def) {
    if (def.Name.empty()) throw TableError("an index needs a name");
    for (const auto& i : indexes_)
        if (i.Name == def.Name) throw TableError("duplicate index " + def.Name);
    if (def.Fields.empty()) throw TableError("index " + def.Name + " has no field");
    std::vector<int> nums;
    for (const auto& f : def.Fields) nums.push_back(FieldNo(f));
    // The auto-increment key alone is unique by construction.
    if (!(nums.size() == 1 && nums[0] == autoInc_)) {
        Lookup& l = LookupFor(nums);
        if (def.Unique || def.Primary) {
            if (l.groups != liveCount_) throw TableError("rows share a key of unique index " + def.Name);
            l.unique = true;
        }
    }
    indexes_.push_back(std::move(def));
}

void MemoryTable::SetIndexName(const std::string& name) {
    if (!name.empty() && std::none_of(indexes_.begin(), indexes_.end(),
                                      [&](const IndexDef& i) { return i.Name == name; }))
        throw TableError("no index " + name);
    indexName_ = name;
}

void MemoryTable::CreateTable() { ResetRows(); }

void MemoryTable::ResetRows() {
    version_.Renew();
    for (auto& c : columns_) {
        c.ints.clear();
        c.texts.clear();
        c.nulls.clear();
    }
    live_.clear();
    state_.clear();
    order_.clear();
    originals_.clear();
    deleted_.clear();
    liveCount_ = 0;
    nextKey_ = 1;
    nextOrder_ = 0;
    for (auto& l : lookups_) {
        l->slots.clear();
        l->used = l->groups = 0;
        l->next.clear();
        l->prev.clear();
        l->rowOfKey.clear();
        l->DropPacked();
    }
}

// ---------------------------------------------------------------- reading rows

void MemoryTable::CheckRow(RowId row) const {
    if (!IsLive(row)) throw TableError("no row " + std::to_string(row));
}

void MemoryTable::CheckField(int field) const {
    if (field < 0 || size_t(field) >= fields_.size()) throw TableError("no field number " + std::to_string(field));
}

std::vector<RowId> MemoryTable::Rows() const {
    std::vector<RowId> out;
    out.reserve(liveCount_);
    ForEachRow([&](RowId r) { out.push_back(r); });
    return out;
}

bool MemoryTable::IsNull(RowId row, int field) const {
    CheckRow(row);
    CheckField(field);
    return columns_[size_t(field)].nulls[row] != 0;
}

int32_t MemoryTable::GetInt(RowId row, int field) const {
    if (IsNull(row, field) || IsText(fields_[size_t(field)])) return 0;
    return columns_[size_t(field)].ints[row];
}

const std::string& MemoryTable::GetText(RowId row, int field) const {
    if (IsNull(row, field) || !IsText(fields_[size_t(field)])) return kEmpty;
    return columns_[size_t(field)].texts[row];
}

void MemoryTable::IntsOf(std::span<const RowId> rows, int field, std::vector<int32_t>& out) const {
    CheckField(field);
    if (IsText(fields_[size_t(field)])) throw TableError("not an integer field: " + fields_[size_t(field)].Name);
    // A null and a deleted row hold 0 (NewSlot, StoreRecord, Delete).
    const std::vector<int32_t>& ints = columns_[size_t(field)].ints;
    out.clear();
    out.reserve(rows.size());
    // As TextsOf: the value of a row further on is fetched while one is read.
    constexpr size_t kAhead = 32;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + kAhead < rows.size() && rows[i + kAhead] < ints.size()) __builtin_prefetch(&ints[rows[i + kAhead]]);
        const RowId r = rows[i];
        if (r < ints.size()) out.push_back(ints[r]);
        else if (r == kNoRow) out.push_back(0);
        else throw TableError("no row " + std::to_string(r));
    }
}

void MemoryTable::TextsOf(std::span<const RowId> rows, int field, std::vector<std::string_view>& out) const {
    CheckField(field);
    if (!IsText(fields_[size_t(field)])) throw TableError("not a text field: " + fields_[size_t(field)].Name);
    // A null and a deleted row hold "" (NewSlot, StoreRecord, Delete).
    const std::vector<std::string>& texts = columns_[size_t(field)].texts;
    out.clear();
    out.reserve(rows.size());
    // Rows from all over a large table: the text of a row further on is
    // fetched while one is read.
    constexpr size_t kAhead = 32;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + kAhead < rows.size() && rows[i + kAhead] < texts.size()) __builtin_prefetch(&texts[rows[i + kAhead]]);
        if (rows[i] < texts.size()) out.push_back(texts[rows[i]]);
        else if (rows[i] == kNoRow) out.emplace_back();
        else throw TableError("no row " + std::to_string(rows[i]));
    }
}

FieldValue MemoryTable::Get(RowId row, int field) const {
    if (IsNull(row, field)) return {};
    return IsText(fields_[size_t(field)]) ? FieldValue::Of(columns_[size_t(field)].texts[row])
                                          : FieldValue::Of(columns_[size_t(field)].ints[row]);
}

Record MemoryTable::GetRecord(RowId row) const {
    Record rec;
    rec.reserve(fields_.size());
    for (size_t f = 0; f < fields_.size(); ++f) rec.push_back(Get(row, int(f)));
    return rec;
}

Record MemoryTable::NewRecord() const { return Record(fields_.size()); }

// ---------------------------------------------------------------- changing rows

void MemoryTable::PrepareRecord(Record& rec) const {
    if (rec.size() != fields_.size()) throw TableError("a record needs one value per field");
    for (size_t f = 0; f < fields_.size(); ++f) {
        FieldValue& v = rec[f];
        if (v.Null) {
            if (fields_[f].Required) throw TableError("field " + fields_[f].Name + " is required");
            v = FieldValue{};
        } else if (IsText(fields_[f])) {
            v.Int = 0;
            if (v.Text.size() > fields_[f].Size) v.Text.resize(Utf8Prefix(v.Text, fields_[f].Size).size());
        } else {
            v.Text.clear();
        }
    }
}

RowId MemoryTable::NewSlot() {
    if (live_.size() >= std::numeric_limits<RowId>::max()) throw TableError("too many rows");
    const RowId row = RowId(live_.size());
    for (size_t f = 0; f < fields_.size(); ++f) {
        Column& c = columns_[f];
        if (IsText(fields_[f])) c.texts.emplace_back();
        else c.ints.push_back(0);
        c.nulls.push_back(1);
    }
    live_.push_back(1);
    state_.push_back(uint8_t(RowState::Inserted));
    order_.push_back(-1);
    for (auto& l : lookups_) {
        if (l->dense) continue;
        l->next.push_back(kNoRow);
        l->prev.push_back(kNoRow);
    }
    ++liveCount_;
    return row;
}

void MemoryTable::ReserveRows(size_t rows) {
    for (size_t f = 0; f < fields_.size(); ++f) {
        Column& c = columns_[f];
        if (IsText(fields_[f])) c.texts.reserve(rows);
        else c.ints.reserve(rows);
        c.nulls.reserve(rows);
    }
    live_.reserve(rows);
    state_.reserve(rows);
    order_.reserve(rows);
}

void MemoryTable::StoreRecord(RowId row, const Record& rec) {
    for (size_t f = 0; f < fields_.size(); ++f) {
        Column& c = columns_[f];
        const FieldValue& v = rec[f];
        c.nulls[row] = v.Null ? 1 : 0;
        if (IsText(fields_[f])) c.texts[row] = v.Null ? std::string() : v.Text;
        else c.ints[row] = v.Null ? 0 : v.Int;
    }
}

void MemoryTable::CheckUnique(const Record& rec, std::optional<RowId> self) const {
    for (const auto& l : lookups_) {
        if (!l->unique || l->dense) continue;
        std::vector<FieldValue> vals;
        for (int f : l->fields) vals.push_back(rec[size_t(f)]);
        const size_t g = FindGroup(*l, vals);
        if (g == SIZE_MAX) continue;
        const auto& group = l->slots[g];
        if (group.count > 1 || !self || group.head != *self) throw TableError("duplicate key in a unique index");
    }
}

RowId MemoryTable::Append(Record rec) {
    if (fields_.empty()) throw TableError("the table has no fields");
    if (rec.size() != fields_.size()) throw TableError("a record needs one value per field");
    if (autoInc_ >= 0) {
        if (nextKey_ >= kMaxCounter) throw TableError("the key counter has run out");
        rec[size_t(autoInc_)] = FieldValue::Of(nextKey_);
    }
    if (nextOrder_ >= kMaxCounter) throw TableError("the change counter has run out");
    PrepareRecord(rec);
    CheckUnique(rec, std::nullopt);
    version_.Count();
    const RowId row = NewSlot();
    StoreRecord(row, rec);
    IndexRow(row);
    state_[row] = uint8_t(RowState::Inserted);
    order_[row] = nextOrder_++;
    if (autoInc_ >= 0) ++nextKey_;
    return row;
}

void MemoryTable::Update(RowId row, Record rec) {
    CheckRow(row);
    if (rec.size() != fields_.size()) throw TableError("a record needs one value per field");
    if (autoInc_ >= 0) rec[size_t(autoInc_)] = Get(row, autoInc_);
    PrepareRecord(rec);
    CheckUnique(rec, row);
    version_.Count();
    if (state_[row] == uint8_t(RowState::Unchanged)) {
        if (nextOrder_ >= kMaxCounter) throw TableError("the change counter has run out");
        originals_[row] = GetRecord(row);
        state_[row] = uint8_t(RowState::Modified);
        order_[row] = nextOrder_++;
    }
    UnindexRow(row);
    StoreRecord(row, rec);
    IndexRow(row);
}

void MemoryTable::SetField(RowId row, int field, FieldValue value) {
    CheckRow(row);
    CheckField(field);
    Record rec = GetRecord(row);
    rec[size_t(field)] = std::move(value);
    Update(row, std::move(rec));
}

void MemoryTable::Delete(RowId row) {
    CheckRow(row);
    version_.Count();
    const auto state = RowState(state_[row]);
    // A row appended since the log began leaves no trace; any other is logged.
    if (state != RowState::Inserted) {
        if (nextOrder_ >= kMaxCounter) throw TableError("the change counter has run out");
        deleted_.push_back({nextOrder_++, GetRecord(row)});
        originals_.erase(row);
    }
    UnindexRow(row);
    for (size_t f = 0; f < fields_.size(); ++f) {
        if (IsText(fields_[f])) std::string().swap(columns_[f].texts[row]);
        else columns_[f].ints[row] = 0;
        columns_[f].nulls[row] = 1;
    }
    live_[row] = 0;
    --liveCount_;
}

// ---------------------------------------------------------------- lookups

uint32_t MemoryTable::RowHash(const Lookup& l, RowId row) const {
    uint64_t h = 0;
    for (int f : l.fields) {
        const Column& c = columns_[size_t(f)];
        const uint64_t v = c.nulls[row] ? kNullHash
                           : IsText(fields_[size_t(f)]) ? TextHash(c.texts[row])
                                                        : IntHash(c.ints[row]);
        h = MixIn(h, v);
    }
    return uint32_t(h);
}

uint32_t MemoryTable::ValuesHash(const Lookup& l, std::span<const FieldValue> values) const {
    uint64_t h = 0;
    for (size_t i = 0; i < l.fields.size(); ++i) {
        const FieldDef& def = fields_[size_t(l.fields[i])];
        const FieldValue& v = values[i];
        const uint64_t x = v.Null ? kNullHash : IsText(def) ? TextHash(Utf8Prefix(v.Text, def.Size)) : IntHash(v.Int);
        h = MixIn(h, x);
    }
    return uint32_t(h);
}

bool MemoryTable::SameKey(const Lookup& l, RowId a, RowId b) const {
    for (int f : l.fields) {
        const Column& c = columns_[size_t(f)];
        if (c.nulls[a] != c.nulls[b]) return false;
        if (c.nulls[a]) continue;
        if (IsText(fields_[size_t(f)]) ? c.texts[a] != c.texts[b] : c.ints[a] != c.ints[b]) return false;
    }
    return true;
}

bool MemoryTable::HasKey(const Lookup& l, RowId row, std::span<const FieldValue> values) const {
    for (size_t i = 0; i < l.fields.size(); ++i) {
        const FieldDef& def = fields_[size_t(l.fields[i])];
        const Column& c = columns_[size_t(l.fields[i])];
        const FieldValue& v = values[i];
        if (bool(c.nulls[row]) != v.Null) return false;
        if (v.Null) continue;
        if (IsText(def) ? std::string_view(c.texts[row]) != Utf8Prefix(v.Text, def.Size) : c.ints[row] != v.Int)
            return false;
    }
    return true;
}

template <class Same>
size_t MemoryTable::ProbeGroup(const Lookup& l, uint32_t hash, Same same) {
    const size_t mask = l.slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const auto& g = l.slots[i];
        if (g.head == kNoRow) return SIZE_MAX;
        if (g.count && g.hash == hash && same(g.head)) return i;
    }
}

size_t MemoryTable::FindGroup(const Lookup& l, std::span<const FieldValue> values) const {
    if (l.dense) {
        const FieldValue& v = values[0];
        if (v.Null || v.Int < 0 || size_t(v.Int) >= l.rowOfKey.size()) return SIZE_MAX;
        const uint32_t row = l.rowOfKey[size_t(v.Int)];
        return row == kNoRow ? SIZE_MAX : row;
    }
    if (l.slots.empty()) return SIZE_MAX;
    return ProbeGroup(l, ValuesHash(l, values), [&](RowId head) { return HasKey(l, head, values); });
}

void MemoryTable::Grow(Lookup& l, size_t groups) {
    // Room for twice the groups, tombstones dropped.
    size_t cap = 16;
    while (cap < (groups + 1) * 2) cap *= 2;
    std::vector<Lookup::Group> slots(cap);
    std::vector<uint32_t> packedAt(l.packedAt.empty() ? 0 : cap, kNoRow);
    for (size_t j = 0; j < l.slots.size(); ++j) {
        const auto& g = l.slots[j];
        if (!g.count) continue;
        size_t i = g.hash & (cap - 1);
        while (slots[i].count) i = (i + 1) & (cap - 1);
        slots[i] = g;
        if (!packedAt.empty()) packedAt[i] = l.packedAt[j];
    }
    l.slots = std::move(slots);
    l.packedAt = std::move(packedAt);
    l.used = l.groups;
}

void MemoryTable::Link(Lookup& l, RowId row) const {
    if (l.dense) {
        const Column& c = columns_[size_t(autoInc_)];
        const size_t key = c.nulls[row] || c.ints[row] < 0 ? SIZE_MAX : size_t(c.ints[row]);
        if (key >= l.rowOfKey.size()) {
            if (key > DenseKeyLimit(liveCount_)) {
                // Too far above the rows for a table by key: hashed from now on
                // (the row is live already, so the rebuild links it too).
                BuildHashed(l);
                return;
            }
            l.rowOfKey.resize(std::max(key + 1, l.rowOfKey.size() + l.rowOfKey.size() / 2), kNoRow);
        }
        l.rowOfKey[key] = row;
        return;
    }
    const uint32_t hash = RowHash(l, row);
    if (!l.slots.empty()) {
        const size_t mask = l.slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            auto& g = l.slots[i];
            if (g.head == kNoRow) break;
            if (!g.count || g.hash != hash || !SameKey(l, g.head, row)) continue;
            l.Unpack(i);
            // Into the chain at its place in table order: at the end, for an append.
            uint32_t at = g.tail;
            while (at != kNoRow && at > row) at = l.prev[at];
            const uint32_t after = at == kNoRow ? g.head : l.next[at];
            l.prev[row] = at;
            l.next[row] = after;
            if (at == kNoRow) g.head = row;
            else l.next[at] = row;
            if (after == kNoRow) g.tail = row;
            else l.prev[after] = row;
            ++g.count;
            return;
        }
    }
    // A new key: into the first slot that holds no group (kept under 70 % full).
    if (l.slots.empty() || (l.used + 1) * 10 > l.slots.size() * 7) Grow(l, l.groups + 1);
    const size_t mask = l.slots.size() - 1;
    size_t i = hash & mask;
    while (l.slots[i].count) i = (i + 1) & mask;
    if (l.slots[i].head == kNoRow) ++l.used;
    l.slots[i] = {row, row, 1, hash};
    l.Unpack(i);
    l.next[row] = l.prev[row] = kNoRow;
    ++l.groups;
}

void MemoryTable::Unlink(Lookup& l, RowId row) const {
    if (l.dense) {
        const Column& c = columns_[size_t(autoInc_)];
        if (!c.nulls[row] && c.ints[row] >= 0 && size_t(c.ints[row]) < l.rowOfKey.size() &&
            l.rowOfKey[size_t(c.ints[row])] == row)
            l.rowOfKey[size_t(c.ints[row])] = kNoRow;
        return;
    }
    if (l.slots.empty()) return;
    const uint32_t hash = RowHash(l, row);
    const size_t mask = l.slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        auto& g = l.slots[i];
        if (g.head == kNoRow) return;  // cannot happen: every live row is linked
        if (!g.count || g.hash != hash || !SameKey(l, g.head, row)) continue;
        l.Unpack(i);
        const uint32_t p = l.prev[row], n = l.next[row];
        if (p == kNoRow) g.head = n;
        else l.next[p] = n;
        if (n == kNoRow) g.tail = p;
        else l.prev[n] = p;
        l.next[row] = l.prev[row] = kNoRow;
        if (--g.count == 0) {
            g.head = kTombstone;
            g.tail = kNoRow;
            --l.groups;
        }
        return;
    }
}

MemoryTable::Lookup& MemoryTable::LookupFor(std::span<const int> fields) const {
    for (auto& l : lookups_)
        if (std::equal(l->fields.begin(), l->fields.end(), fields.begin(), fields.end())) return *l;
    if (fields.empty()) throw TableError("a lookup needs a field");
    for (int f : fields) CheckField(f);
    auto l = std::make_unique<Lookup>();
    l->fields.assign(fields.begin(), fields.end());
    Build(*l);
    lookups_.push_back(std::move(l));
    return *lookups_.back();
}

void MemoryTable::Build(Lookup& l) const {
    if (l.fields.size() == 1 && l.fields[0] == autoInc_ && BuildDense(l)) return;
    BuildHashed(l);
}

bool MemoryTable::BuildDense(Lookup& l) const {
    const Column& c = columns_[size_t(autoInc_)];
    int32_t highest = 0;
    for (RowId r = 0; r < live_.size(); ++r) {
        if (!live_[r]) continue;
        if (c.nulls[r] || c.ints[r] < 0) return false;
        highest = std::max(highest, c.ints[r]);
    }
    if (size_t(highest) > DenseKeyLimit(liveCount_)) return false;
    std::vector<uint32_t> rowOfKey(size_t(highest) + 1, kNoRow);
    for (RowId r = 0; r < live_.size(); ++r) {
        if (!live_[r]) continue;
        // Two live rows with one key cannot be looked up by key alone.
        if (rowOfKey[size_t(c.ints[r])] != kNoRow) return false;
        rowOfKey[size_t(c.ints[r])] = r;
    }
    l.dense = true;
    l.rowOfKey = std::move(rowOfKey);
    l.DropPacked();
    l.slots.clear();
    l.next.clear();
    l.prev.clear();
    l.used = l.groups = 0;
    return true;
}

void MemoryTable::BuildHashed(Lookup& l) const {
    // Every row's hash first, in one sequential pass; then the rows into their
    // groups in table order, each at the end of its chain.
    l.dense = false;
    l.rowOfKey = {};
    l.DropPacked();
    l.slots.clear();
    l.used = l.groups = 0;
    l.next.assign(live_.size(), kNoRow);
    l.prev.assign(live_.size(), kNoRow);
    // The slots grow with the groups found (a lookup of few keys over many
    // rows stays small).
    Grow(l, 0);
    std::vector<uint32_t> hashes(live_.size());
    for (RowId r = 0; r < live_.size(); ++r)
        if (live_[r]) hashes[r] = RowHash(l, r);
    // One integer field (the common lookup): its values compared in place.
    const Column* ints = l.fields.size() == 1 && !IsText(fields_[size_t(l.fields[0])]) ? &columns_[size_t(l.fields[0])]
                                                                                         : nullptr;
    auto same = [&](RowId a, RowId b) {
        if (!ints) return SameKey(l, a, b);
        return ints->nulls[a] == ints->nulls[b] && (ints->nulls[a] || ints->ints[a] == ints->ints[b]);
    };
    for (RowId r = 0; r < live_.size(); ++r) {
        if (!live_[r]) continue;
        const uint32_t hash = hashes[r];
        size_t i = hash & (l.slots.size() - 1);
        while (l.slots[i].head != kNoRow && !(l.slots[i].hash == hash && same(l.slots[i].head, r)))
            i = (i + 1) & (l.slots.size() - 1);
        Lookup::Group& g = l.slots[i];
        if (g.head != kNoRow) {
            l.prev[r] = g.tail;
            l.next[g.tail] = r;
            g.tail = r;
            ++g.count;
            continue;
        }
        g = {r, r, 1, hash};
        ++l.used;
        ++l.groups;
        if (l.used * 10 > l.slots.size() * 7) Grow(l, l.groups);
    }
    if (l.groups == 0 || l.groups * kPackedGroupRows > liveCount_ || liveCount_ < packFromRows_) return;
    // Each group's rows side by side, in table order: a place for each group,
    // then the rows into their places in one more pass.
    std::vector<uint32_t> packedAt(l.slots.size(), kNoRow);
    uint32_t at = 0;
    for (size_t i = 0; i < l.slots.size(); ++i)
        if (l.slots[i].count) {
            packedAt[i] = at;
            at += l.slots[i].count;
        }
    std::vector<uint32_t> fill = packedAt;
    std::vector<uint32_t> packed(at);
    for (RowId r = 0; r < live_.size(); ++r) {
        if (!live_[r]) continue;
        const uint32_t hash = hashes[r];
        size_t i = hash & (l.slots.size() - 1);
        while (!(l.slots[i].count && l.slots[i].hash == hash && same(l.slots[i].head, r)))
            i = (i + 1) & (l.slots.size() - 1);
        packed[fill[i]++] = r;
    }
    l.packed = std::move(packed);
    l.packedAt = std::move(packedAt);
}

void MemoryTable::EnsureLookup(std::span<const int> fields) const { LookupFor(fields); }

void MemoryTable::EnsureLookups(const std::vector<std::vector<int>>& lookups) const {
    std::vector<std::unique_ptr<Lookup>> fresh;
    auto known = [&](const std::vector<int>& fields) {
        auto same = [&](const std::unique_ptr<Lookup>& l) { return l->fields == fields; };
        return std::any_of(lookups_.begin(), lookups_.end(), same) || std::any_of(fresh.begin(), fresh.end(), same);
    };
    for (const auto& fields : lookups) {
        if (fields.empty()) throw TableError("a lookup needs a field");
        for (int f : fields) CheckField(f);
        if (known(fields)) continue;
        fresh.push_back(std::make_unique<Lookup>());
        fresh.back()->fields = fields;
    }
    std::vector<Lookup*> built;
    for (auto& l : fresh) built.push_back(l.get());
    BuildSideBySide(built);
    for (auto& l : fresh) lookups_.push_back(std::move(l));
}

void MemoryTable::RebuildLookups() {
    // Built beside the old ones, which serve until all are done.
    std::vector<std::unique_ptr<Lookup>> fresh;
    std::vector<Lookup*> built;
    for (const auto& l : lookups_) {
        fresh.push_back(std::make_unique<Lookup>());
        fresh.back()->fields = l->fields;
        fresh.back()->unique = l->unique;
        built.push_back(fresh.back().get());
    }
    BuildSideBySide(built);
    lookups_ = std::move(fresh);
}

void MemoryTable::BuildSideBySide(const std::vector<Lookup*>& lookups) const {
    // Each thread fills a lookup of its own and only reads the rows.
    constexpr size_t kParallelRows = 1 << 16;
    if (lookups.size() > 1 && live_.size() >= kParallelRows) {
        std::vector<std::function<void()>> jobs;
        for (Lookup* l : lookups) jobs.push_back([this, l] { Build(*l); });
        platform::RunSideBySide(jobs);
    } else {
        for (Lookup* l : lookups) Build(*l);
    }
}

void MemoryTable::IndexRow(RowId row) {
    for (auto& l : lookups_) Link(*l, row);
}

void MemoryTable::UnindexRow(RowId row) {
    for (auto& l : lookups_) Unlink(*l, row);
}

std::pair<const MemoryTable::Lookup*, size_t> MemoryTable::FindFor(std::span<const int> fields,
                                                                    std::span<const FieldValue> values) const {
    if (fields.size() != values.size()) throw TableError("a lookup needs one value per field");
    for (int f : fields) CheckField(f);
    const Lookup& l = LookupFor(fields);
    return {&l, FindGroup(l, values)};
}

std::optional<RowId> MemoryTable::Locate(std::span<const int> fields, std::span<const FieldValue> values) const {
    const auto [l, g] = FindFor(fields, values);
    if (g == SIZE_MAX) return std::nullopt;
    return l->Head(g);  // the first in table order
}

std::optional<RowId> MemoryTable::Locate(int field, std::string_view text) const {
    const FieldValue v = FieldValue::Of(text);
    return Locate(std::span<const int>(&field, 1), std::span<const FieldValue>(&v, 1));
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
        for (int32_t v : values) rows.push_back(v >= 0 && size_t(v) < l.rowOfKey.size() ? l.rowOfKey[size_t(v)] : kNoRow);
        return;
    }
    FieldValue value = FieldValue::Of(0);
    for (int32_t v : values) {
        value.Int = v;
        const size_t g = FindGroup(l, std::span<const FieldValue>(&value, 1));
        rows.push_back(g == SIZE_MAX ? kNoRow : l.Head(g));
    }
}

void MemoryTable::LocateEach(int field, std::span<const std::string> texts, std::vector<RowId>& rows) const {
    rows.clear();
    rows.reserve(texts.size());
    CheckField(field);
    const Lookup& l = LookupFor(std::span<const int>(&field, 1));
    const FieldDef& def = fields_[size_t(field)];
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
        __builtin_prefetch(&l.slots[hashes[k] & mask]);
    };
    for (size_t k = 0; k < std::min(n, kSlotAhead); ++k) fetchSlot(k);
    for (size_t i = 0; i < n; ++i) {
        if (const size_t a = i + kSlotAhead; a < n) fetchSlot(a);
        if (const size_t b = i + kRowAhead; b < n) {
            const uint32_t head = l.slots[hashes[b] & mask].head;
            if (head < column.texts.size()) {
                heads[b] = head;
                __builtin_prefetch(&column.texts[head]);
                __builtin_prefetch(&column.nulls[head]);
            }
        }
        if (const size_t c = i + kBytesAhead; c < n && heads[c] != kNoRow) __builtin_prefetch(column.texts[heads[c]].data());
        // FindGroup's search, with the text compared in place (HasKey for one text).
        const std::string_view key = Utf8Prefix(texts[i], def.Size);
        const size_t g = ProbeGroup(l, hashes[i], [&](RowId head) {
            return !column.nulls[head] && std::string_view(column.texts[head]) == key;
        });
        rows.push_back(g == SIZE_MAX ? kNoRow : l.slots[g].head);
    }
}

void MemoryTable::AppendGroupRows(const Lookup& l, size_t g, std::vector<RowId>& rows) const {
    if (!l.dense && !l.packedAt.empty() && l.packedAt[g] != kNoRow) {
        const auto first = l.packed.begin() + l.packedAt[g];
        rows.insert(rows.end(), first, first + l.slots[g].count);
        return;
    }
    for (uint32_t r = l.Head(g); r != kNoRow; r = l.Next(r)) rows.push_back(r);
}

std::vector<RowId> MemoryTable::FindAll(std::span<const int> fields, std::span<const FieldValue> values) const {
    const auto [l, g] = FindFor(fields, values);
    std::vector<RowId> rows;
    if (g == SIZE_MAX) return rows;
    rows.reserve(l->Count(g));
    AppendGroupRows(*l, g, rows);
    return rows;
}

void MemoryTable::FindAllEach(int field, std::span<const int32_t> values, std::vector<RowId>& rows,
                              std::vector<size_t>& ends) const {
    rows.clear();
    ends.clear();
    ends.reserve(values.size());
    CheckField(field);
    const Lookup& l = LookupFor(std::span<const int>(&field, 1));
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
                if (!l.packedAt.empty() && l.packedAt[at] < l.packed.size()) __builtin_prefetch(&l.packed[l.packedAt[at]]);
            }
        }
        const FieldValue v = FieldValue::Of(values[i]);
        if (const size_t g = FindGroup(l, std::span<const FieldValue>(&v, 1)); g != SIZE_MAX) AppendGroupRows(l, g, rows);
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

// ---------------------------------------------------------------- change log

RowState MemoryTable::StateOf(RowId row) const {
    CheckRow(row);
    return RowState(state_[row]);
}

int32_t MemoryTable::UpdateOrderOf(RowId row) const {
    CheckRow(row);
    return order_[row];
}

// ---------------------------------------------------------------- stream

std::vector<uint8_t> MemoryTable::SaveToStream() const {
    size_t estimate = 64;
    for (const auto& f : fields_) estimate += 16 + 2 * f.Name.size();
    estimate += liveCount_ * (7 + (fields_.size() + 7) / 8 + 4 * fields_.size());
    Out out(estimate);
    out.bytes(kMagic);
    out.u8(kVersion);
    out.u16(uint16_t(fields_.size()));
    for (const auto& f : fields_) {
        out.text(f.Name);
        out.text(f.Name);  // display name
        out.u16(f.Size);
        out.u16(uint16_t(f.Type));
        out.u8(f.ReadOnly ? 1 : 0);
    }
    out.i32(nextKey_);

    const size_t bitmapBytes = (fields_.size() + 7) / 8;
    std::vector<uint8_t> bitmap(bitmapBytes);
    auto values = [&](auto nullOf, auto write) {
        std::fill(bitmap.begin(), bitmap.end(), 0);
        for (size_t f = 0; f < fields_.size(); ++f)
            if (nullOf(f)) bitmap[f / 8] |= uint8_t(1u << (f % 8));
        for (uint8_t b : bitmap) out.u8(b);
        for (size_t f = 0; f < fields_.size(); ++f)
            if (!nullOf(f)) write(f);
    };
    auto writeRecord = [&](const Record& rec) {
        values([&](size_t f) { return rec[f].Null; },
               [&](size_t f) {
                   if (IsText(fields_[f])) out.text(rec[f].Text);
                   else out.i32(rec[f].Int);
               });
    };
    auto writeRow = [&](RowId r) {
        values([&](size_t f) { return columns_[f].nulls[r] != 0; },
               [&](size_t f) {
                   if (IsText(fields_[f])) out.text(columns_[f].texts[r]);
                   else out.i32(columns_[f].ints[r]);
               });
    };

    for (RowId r = 0; r < live_.size(); ++r) {
        if (!live_[r]) continue;
        switch (RowState(state_[r])) {
            case RowState::Unchanged:
                out.u8(kRowMarker);
                out.u8(0);
                writeRow(r);
                break;
            case RowState::Inserted:
                out.u8(kRowMarker);
                out.u8(kStateInserted);
                out.i32(order_[r]);
                writeRow(r);
                break;
            case RowState::Modified:
                out.u8(kRowMarker);
                out.u8(kStateOriginal);
                out.i32(order_[r]);
                writeRecord(originals_.at(r));
                out.u8(kRowMarker);
                out.u8(kStateUpdated);
                out.i32(order_[r]);
                writeRow(r);
                break;
        }
    }
    for (const auto& d : deleted_) {
        out.u8(kRowMarker);
        out.u8(kStateDeleted);
        out.i32(d.order);
        writeRecord(d.values);
    }
    return out.take();
}

namespace {

// Walks the rows of a stream as the reader reads them and refuses whatever
// the reader would refuse, and what the reader's expectations forbid,
// keeping nothing of them but their count and the check of their keys: so
// that no room is taken for rows a stream does not truly hold. Rows may
// arrive in pieces; a row cut at the end of one piece is walked again, whole,
// with the next.
class RowWalker {
public:
    RowWalker(const std::vector<FieldDef>& fields, int autoInc, const StreamExpectations& expect)
        : fields_(fields), autoInc_(autoInc), expect_(expect), bitmapBytes_((fields.size() + 7) / 8) {}

    // Walks the whole rows at the start of `bytes`, which begin at `offset`
    // of the stream; returns the bytes they take. A row cut at the end is
    // refused when these are the stream's last bytes, else left for the next call.
    size_t Walk(std::span<const uint8_t> bytes, uint64_t offset, bool last) {
        size_t at = 0;
        while (at < bytes.size()) {
            Row row{bytes, at, false, std::nullopt, std::nullopt};
            if (!WalkRow(row)) {
                if (last) Refuse("the stream ends in the middle of a row at offset " + std::to_string(offset + at));
                break;
            }
            Commit(row, offset + at);
            at = row.at;
        }
        return at;
    }

    // Keeps every key for Finish: a walker that cannot go back over the rows
    // when their keys turn out not to ascend.
    void CollectKeys() { collectKeys_ = true; }

    // After the last row: the keys, unless they ascended, are checked as a
    // whole; false when they did not ascend and were not kept (the rows must
    // be walked again, keeping them).
    bool Finish() {
        if (keysAscend_) return true;
        if (!collectKeys_) return false;
        std::sort(keys_.begin(), keys_.end());
        if (std::adjacent_find(keys_.begin(), keys_.end()) != keys_.end()) Refuse("two rows with one key");
        keys_ = {};
        return true;
    }

    size_t VisibleRows() const { return visible_; }
    int32_t HighestKey() const { return highestKey_; }

private:
    // One row of the stream (or the two rows of a change) being walked.
    struct Row {
        std::span<const uint8_t> bytes;
        size_t at;
        bool visible = false;
        std::optional<int32_t> key;
        std::optional<int32_t> order;

        bool Has(size_t n) const { return n <= bytes.size() - at; }
        int32_t I32() {
            int32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            at += 4;
            return v;
        }
    };

    // False when the row is cut by the end of the bytes.
    bool WalkRow(Row& row) {
        if (!row.Has(2)) return false;
        if (row.bytes[row.at] != kRowMarker) Refuse("no row marker where a row begins");
        const uint8_t state = row.bytes[row.at + 1];
        row.at += 2;
        if (expect_.AppendedRowsOnly && state != kStateInserted)
            Refuse("row state " + std::to_string(state) + " in a table that is only appended to");
        switch (state) {
            case 0: return Values(row, true);
            case kStateInserted: return Order(row) && Values(row, true);
            case kStateDeleted: return Order(row) && Values(row, false);
            case kStateOriginal: {
                if (!Order(row) || !Values(row, false)) return false;
                // The current values follow as a row of state 8.
                if (!row.Has(2)) return false;
                if (row.bytes[row.at] != kRowMarker || row.bytes[row.at + 1] != kStateUpdated)
                    Refuse("a changed row without its current values");
                row.at += 2;
                const auto order = row.order;
                if (!Order(row)) return false;
                row.order = order;  // the change is numbered by its first row
                return Values(row, true);
            }
            default: Refuse("row state " + std::to_string(state));
        }
    }

    bool Order(Row& row) {
        if (!row.Has(4)) return false;
        const int32_t order = row.I32();
        if (order < 0 || order == kMaxCounter) Refuse("update order out of range");
        row.order = order;
        return true;
    }

    // The null bitmap and the values; a visible row's key is noted.
    bool Values(Row& row, bool visible) {
        if (!row.Has(bitmapBytes_)) return false;
        const uint8_t* bitmap = row.bytes.data() + row.at;
        row.at += bitmapBytes_;
        row.visible = visible;
        for (size_t f = 0; f < fields_.size(); ++f) {
            const bool null = bitmap[f / 8] & (1u << (f % 8));
            if (null) {
                if (visible && int(f) == autoInc_) Refuse("a row without its key");
                if (visible && f < expect_.Fields.size() && expect_.Fields[f].Required)
                    Refuse("a row without its " + fields_[f].Name);
                continue;
            }
            if (!row.Has(4)) return false;
            const int32_t v = row.I32();
            if (IsText(fields_[f])) {
                if (v < 0) Refuse("negative length of a text");
                if (uint32_t(v) > fields_[f].Size) Refuse("a text longer than its field");
                if (!row.Has(size_t(v))) return false;
                row.at += size_t(v);
            } else if (visible && int(f) == autoInc_) {
                if (v < 1 || v == kMaxCounter) Refuse("a key out of range");
                row.key = v;
            }
        }
        return true;
    }

    void Commit(const Row& row, uint64_t offset) {
        if (expect_.AppendedRowsOnly) {
            if (row.order && lastOrder_ && *row.order <= *lastOrder_)
                Refuse("update orders out of order at offset " + std::to_string(offset));
            if (row.key && lastKey_ && *row.key <= *lastKey_)
                Refuse("keys out of order at offset " + std::to_string(offset));
        }
        if (row.order) lastOrder_ = row.order;
        if (!row.visible) return;
        ++visible_;
        if (!row.key) return;
        // Keys that ascend are unique; others are kept and checked by Finish.
        if (lastKey_ && *row.key <= *lastKey_) keysAscend_ = false;
        if (collectKeys_) keys_.push_back(*row.key);
        highestKey_ = std::max(highestKey_, *row.key);
        lastKey_ = row.key;
    }

    const std::vector<FieldDef>& fields_;
    int autoInc_;
    const StreamExpectations& expect_;
    size_t bitmapBytes_;
    size_t visible_ = 0;
    int32_t highestKey_ = 0;
    std::optional<int32_t> lastKey_, lastOrder_;
    bool keysAscend_ = true;
    bool collectKeys_ = false;
    std::vector<int32_t> keys_;
};

}  // namespace

// Reads a table stream into a fresh table, one part of the layout after the
// other: the head, the field descriptors (checked against what the reader
// expects), the key counter, a walk over the rows that refuses any fault
// before room is taken for them, and the rows. Any fault refuses the whole stream.
class MemoryTable::StreamLoader {
public:
    StreamLoader(std::span<const uint8_t> data, const StreamExpectations& expect)
        : in_(data, Endian::Little,
              [](const std::string& what, uint64_t offset) { Refuse(what + " at offset " + std::to_string(offset)); }),
          expect_(expect) {}

    MemoryTable Load() {
        ReadHeadAndCounter();
        RowWalker walker(t_.fields_, t_.autoInc_, expect_);
        walker.Walk(in_.data().subspan(in_.pos()), in_.pos(), true);
        if (!walker.Finish()) {
            // Keys out of order: walked again, keeping them, to see that no two are one.
            RowWalker keeping(t_.fields_, t_.autoInc_, expect_);
            keeping.CollectKeys();
            keeping.Walk(in_.data().subspan(in_.pos()), in_.pos(), true);
            keeping.Finish();
        }
        t_.ReserveRows(walker.VisibleRows());
        ReadRows();
        // The counter goes on above the highest key, so no key is given twice.
        if (t_.autoInc_ >= 0) t_.nextKey_ = std::max(t_.nextKey_, walker.HighestKey() + 1);
        return std::move(t_);
    }

    // The head, the descriptors and the key counter; afterwards the rows begin at in_.pos().
    void ReadHeadAndCounter() {
        ReadHead();
        ReadFieldDescriptors();
        ReadKeyCounter();
    }
    size_t Position() const { return in_.pos(); }
    const MemoryTable& Table() const { return t_; }

private:
    // "BinBufDataSet" and the format version.
    void ReadHead() {
        if (in_.size() < kMagic.size() || in_.string(kMagic.size()) != kMagic) Refuse("not a table stream");
        if (const uint8_t version = in_.u8(); version != kVersion)
            Refuse("stream version " + std::to_string(version));
    }

    // A length-prefixed text of at most maxBytes bytes.
    std::string ReadText(uint64_t maxBytes, const char* what) {
        const int32_t n = in_.i32();
        if (n < 0) Refuse(std::string("negative length of ") + what);
        if (uint64_t(n) > maxBytes) Refuse(std::string(what) + " longer than its field");
        if (uint64_t(n) > in_.remaining()) Refuse(std::string(what) + " runs past the end");
        return in_.string(uint64_t(n));
    }

    void ReadFieldDescriptors() {
        const uint16_t fieldCount = in_.u16();
        if (fieldCount == 0) Refuse("no fields");
        const auto& want = expect_.Fields;
        if (!want.empty() && fieldCount != want.size()) Refuse("not the fields of the table");
        std::unordered_set<std::string> names;
        for (uint16_t i = 0; i < fieldCount; ++i) {
            FieldDef def;
            // A name other than the one expected is refused by its length, before it is read;
            // the display name is the field's name again.
            const uint64_t nameBytes = want.empty() ? UINT32_MAX : want[i].Name.size();
            def.Name = ReadText(nameBytes, "a field name");
            const std::string displayName = ReadText(nameBytes, "a display name");
            if (!want.empty() && displayName != def.Name) Refuse("not the fields of the table");
            def.Size = in_.u16();
            def.Type = FieldType(in_.u16());
            def.ReadOnly = in_.u8() == 1;
            if (!names.insert(def.Name).second) Refuse("duplicate field " + def.Name);
            try {
                t_.AddNewField(std::move(def));
            } catch (const TableError& e) {
                Refuse(e.what());
            }
            const FieldDef& got = t_.fields_.back();
            if (!want.empty() && (got.Name != want[i].Name || got.Type != want[i].Type || got.Size != want[i].Size))
                Refuse("not the fields of the table");
        }
        bitmapBytes_ = (t_.fields_.size() + 7) / 8;
    }

    void ReadKeyCounter() {
        const int32_t nextKey = in_.i32();
        if (t_.autoInc_ >= 0 && nextKey < 1) Refuse("key counter below 1");
        t_.nextKey_ = nextKey;
    }

    // Rows up to the end of the stream; the change log carries on after the
    // highest update order read.
    void ReadRows() {
        while (!in_.atEnd()) {
            ExpectMarker();
            const uint8_t state = in_.u8();
            if (state == 0 || state == kStateInserted) ReadVisibleRow(state);
            else if (state == kStateDeleted) ReadDeletedRow();
            else if (state == kStateOriginal) ReadChangedRow();
            else Refuse("row state " + std::to_string(state));
        }
        t_.nextOrder_ = int32_t(highestOrder_ + 1);
    }

    // An unchanged (state 0) or an appended (state 4) row.
    void ReadVisibleRow(uint8_t state) {
        const int32_t order = state == 0 ? -1 : ReadOrder();
        const RowId r = t_.NewSlot();
        ReadValuesInto(r);
        t_.state_[r] = state;
        t_.order_[r] = order;
    }

    // A deleted row's last values: into the change log, not visible.
    void ReadDeletedRow() {
        const int32_t order = ReadOrder();
        ReadValues(rec_);
        t_.deleted_.push_back({order, rec_});
    }

    // The values before a change, then the row of state 8 with the current ones.
    void ReadChangedRow() {
        const int32_t order = ReadOrder();
        ReadValues(before_);
        if (in_.atEnd()) Refuse("a changed row without its current values");
        ExpectMarker();
        if (in_.u8() != kStateUpdated) Refuse("a changed row without its current values");
        ReadOrder();
        const RowId r = t_.NewSlot();
        ReadValuesInto(r);
        t_.state_[r] = uint8_t(RowState::Modified);
        t_.order_[r] = order;
        t_.originals_[r] = before_;
    }

    void ExpectMarker() {
        if (in_.u8() != kRowMarker) Refuse("no row marker where a row begins");
    }

    int32_t ReadOrder() {
        const int32_t order = in_.i32();
        if (order < 0 || order == kMaxCounter) Refuse("update order out of range");
        highestOrder_ = std::max<int64_t>(highestOrder_, order);
        return order;
    }

    // The null bitmap and the values of the fields that are not null.
    void ReadValues(Record& rec) {
        const size_t fields = t_.fields_.size();
        const auto bitmap = in_.bytes(bitmapBytes_);
        rec.assign(fields, FieldValue{});
        for (size_t f = 0; f < fields; ++f) {
            if (bitmap[f / 8] & (1u << (f % 8))) continue;
            FieldValue& v = rec[f];
            v.Null = false;
            if (IsText(t_.fields_[f])) v.Text = ReadText(t_.fields_[f].Size, "a text");
            else v.Int = in_.i32();
        }
    }

    // The same into a row's columns, which NewSlot left null.
    void ReadValuesInto(RowId row) {
        const size_t fields = t_.fields_.size();
        const auto bitmap = in_.bytes(bitmapBytes_);
        for (size_t f = 0; f < fields; ++f) {
            if (bitmap[f / 8] & (1u << (f % 8))) continue;
            Column& c = t_.columns_[f];
            c.nulls[row] = 0;
            if (IsText(t_.fields_[f])) c.texts[row] = ReadText(t_.fields_[f].Size, "a text");
            else c.ints[row] = in_.i32();
        }
    }

    ByteReader in_;
    const StreamExpectations& expect_;
    MemoryTable t_;
    size_t bitmapBytes_ = 0;
    int64_t highestOrder_ = -1;
    Record rec_, before_;
};

void MemoryTable::LoadFromStream(std::span<const uint8_t> data, const StreamExpectations& expect) {
    const size_t packFrom = packFromRows_;  // a setting of this table, not of its rows
    *this = StreamLoader(data, expect).Load();
    packFromRows_ = packFrom;
}

// ---------------------------------------------------------------- TableStreamCheck

struct TableStreamCheck::Impl {
    explicit Impl(StreamExpectations e) : expect(std::move(e)) {}
    StreamExpectations expect;
    std::vector<uint8_t> pending;  // bytes not walked yet: the head, or a row cut at the end of a piece
    uint64_t offset = 0;           // where pending begins in the stream
    uint64_t fed = 0;
    std::vector<FieldDef> fields;  // from the head, once it is read
    int autoInc = -1;
    std::optional<RowWalker> walker;

    // The size of the head the expected fields give.
    size_t HeadSize() const {
        size_t n = kMagic.size() + 1 + 2 + 4;
        for (const FieldDef& f : expect.Fields) n += 2 * (4 + f.Name.size()) + 5;
        return n;
    }
};

TableStreamCheck::TableStreamCheck(StreamExpectations expect) : impl_(std::make_unique<Impl>(std::move(expect))) {
    if (impl_->expect.Fields.empty()) throw std::logic_error("a stream is checked against the fields it should have");
}

TableStreamCheck::~TableStreamCheck() = default;

uint64_t TableStreamCheck::Size() const { return impl_->fed; }

void TableStreamCheck::Feed(std::span<const uint8_t> bytes) {
    impl_->fed += bytes.size();
    impl_->pending.insert(impl_->pending.end(), bytes.begin(), bytes.end());
    Walk(false);
}

void TableStreamCheck::Finish() {
    Walk(true);
    impl_->walker->Finish();
}

void TableStreamCheck::Walk(bool last) {
    Impl& m = *impl_;
    if (!m.walker) {
        if (!last && m.pending.size() < m.HeadSize()) return;
        MemoryTable::StreamLoader head(m.pending, m.expect);
        head.ReadHeadAndCounter();
        m.fields = head.Table().fields_;
        m.autoInc = head.Table().autoInc_;
        m.walker.emplace(m.fields, m.autoInc, m.expect);
        if (!m.expect.AppendedRowsOnly) m.walker->CollectKeys();
        m.pending.erase(m.pending.begin(), m.pending.begin() + long(head.Position()));
        m.offset = head.Position();
    }
    const size_t walked = m.walker->Walk(m.pending, m.offset, last);
    m.pending.erase(m.pending.begin(), m.pending.begin() + long(walked));
    m.offset += walked;
}

}  // namespace platform
