/*
 * Keeps a table's rows as slots: every column, `live_`, `state_` and `order_` hold one entry per
 * slot, which `NewSlot` appends together and only `ResetRows` removes. `Delete` clears a slot's
 * values and marks it not live, so row numbers stay valid and are never reused. Each change first
 * normalizes and checks the record (`PrepareRecord`, `CheckUnique`) and the counters, then counts
 * the version, then touches the rows. A row whose values change is unlinked from every lookup
 * before they are stored and linked again after. Readers either check row and field for each call
 * or, as `IntsOf` and `TextsOf` do, rely on deleted and null slots holding 0 or "".
 */
#include "platform/memory_table.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "platform/fetch_ahead.h"
#include "platform/memory_table_parts.h"
#include "platform/text_codec.h"

namespace platform {

using namespace table_detail;

// The parts and the table must agree on the row number that stands for no row.
static_assert(kNoRow == MemoryTable::kNoRow, "the parts name no row as the table does");

namespace {

// `GetText` returns this by reference, so it needs a lifetime beyond any call.
const std::string kEmpty;

// Refuses any other value a `FieldType` may be cast to hold.
bool KnownType(FieldType t) { return t == FieldType::String || t == FieldType::Integer || t == FieldType::AutoInc; }

}  // namespace

// Relaxed order is enough because only uniqueness matters; starting at 1 keeps identity 0, that of
// a default `TableVersion`, from naming any table.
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
    // The lookups are dropped with the fields because they are built over field numbers;
    // `ResetRows` then empties the rows and renews the version.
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
    // Only text fields use `Size`; it is forced to 0 for the others so an integer field never
    // carries a stray size.
    if (IsText(def) && def.Size == 0) throw TableError("text field " + def.Name + " has size 0");
    if (!IsText(def)) def.Size = 0;
    if (def.Type == FieldType::AutoInc) {
        if (autoInc_ >= 0) throw TableError("a second auto-increment field " + def.Name);
        // Set before the push, so it equals the new field's number.
        autoInc_ = int(fields_.size());
    }
    version_.Count();
    fields_.push_back(std::move(def));
    // Existing rows (none after a definition change, as a rule) get null.
    Column c;
    // The new column gets one entry per existing slot, all null, so every column stays as long as
    // `live_`.
    if (IsText(fields_.back()))
        c.texts.resize(live_.size());
    else
        c.ints.resize(live_.size());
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
    // The lookups stay built and in use, but are no longer held to one row per key.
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
            // `groups` counts distinct keys: with 5 live rows sharing 4 keys it is 4, not 5, and
            // the index is refused, though the lookup just built for these fields is kept.
            if (l.groups != liveCount_) throw TableError("rows share a key of unique index " + def.Name);
            l.unique = true;
        }
    }
    indexes_.push_back(std::move(def));
}

void MemoryTable::SetIndexName(const std::string& name) {
    // An empty name makes no index current and needs no check.
    if (!name.empty() &&
        std::none_of(indexes_.begin(), indexes_.end(), [&](const IndexDef& i) { return i.Name == name; }))
        throw TableError("no index " + name);
    indexName_ = name;
}

void MemoryTable::CreateTable() { ResetRows(); }

void MemoryTable::ResetRows() {
    // A new identity tells structures kept beside the old rows that they are out of date.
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
    // Cleared rather than dropped, so the lookups stay defined for their fields.
    for (auto& l : lookups_) l->Clear();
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
    // `CheckRow` and `CheckField` above make both subscripts valid.
    return columns_[size_t(field)].nulls[row] != 0;
}

int32_t MemoryTable::GetInt(RowId row, int field) const {
    // A text field reads as 0 here rather than throwing.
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
    // No per-row liveness check: a deleted slot below `ints.size()` reads as its cleared 0.
    out.clear();
    out.reserve(rows.size());
    // Rows from all over a large table: the value of a row further on is
    // fetched while one is read.
    FetchingAhead<kRowsAhead>(
        rows.size(),
        [&](size_t k) {
            // Only slot numbers are fetched; `kNoRow` and bad numbers are dealt with by the read
            // step.
            if (rows[k] < ints.size()) Fetch(&ints[rows[k]]);
        },
        [&](size_t i) {
            const RowId r = rows[i];
            // `kNoRow` is the largest `RowId`, and `NewSlot` keeps every slot below it, so this
            // test never takes it for a row.
            if (r < ints.size())
                out.push_back(ints[r]);
            else if (r == kNoRow)
                out.push_back(0);
            else
                throw TableError("no row " + std::to_string(r));
        });
}

void MemoryTable::TextsOf(std::span<const RowId> rows, int field, std::vector<std::string_view>& out) const {
    CheckField(field);
    if (!IsText(fields_[size_t(field)])) throw TableError("not a text field: " + fields_[size_t(field)].Name);
    // A null and a deleted row hold "" (NewSlot, StoreRecord, Delete).
    const std::vector<std::string>& texts = columns_[size_t(field)].texts;
    out.clear();
    out.reserve(rows.size());
    // As IntsOf: the text of a row further on is fetched while one is read.
    FetchingAhead<kRowsAhead>(
        rows.size(),
        [&](size_t k) {
            if (rows[k] < texts.size()) Fetch(&texts[rows[k]]);
        },
        [&](size_t i) {
            // Views point into the column's strings and hold only until the table changes them.
            if (rows[i] < texts.size())
                out.push_back(texts[rows[i]]);
            else if (rows[i] == kNoRow)
                out.emplace_back();
            else
                throw TableError("no row " + std::to_string(rows[i]));
        });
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
    // Leaves each value holding only what its type uses: null resets a value whole, a text drops
    // its integer, an integer drops its text.
    if (rec.size() != fields_.size()) throw TableError("a record needs one value per field");
    for (size_t f = 0; f < fields_.size(); ++f) {
        FieldValue& v = rec[f];
        if (v.Null) {
            if (fields_[f].Required) throw TableError("field " + fields_[f].Name + " is required");
            v = FieldValue{};
        } else if (IsText(fields_[f])) {
            v.Int = 0;
            // Cut at a character boundary: a 6-byte text ending in a 2-byte character, in a field
            // of size 5, keeps 4 bytes.
            if (v.Text.size() > fields_[f].Size) v.Text.resize(Utf8Prefix(v.Text, fields_[f].Size).size());
        } else {
            v.Text.clear();
        }
    }
}

RowId MemoryTable::NewSlot() {
    // The largest `RowId` is kept free for `kNoRow`.
    if (live_.size() >= std::numeric_limits<RowId>::max()) throw TableError("too many rows");
    const RowId row = RowId(live_.size());
    for (size_t f = 0; f < fields_.size(); ++f) {
        Column& c = columns_[f];
        if (IsText(fields_[f]))
            c.texts.emplace_back();
        else
            c.ints.push_back(0);
        c.nulls.push_back(1);
    }
    live_.push_back(1);
    // Callers set state and order; -1 marks a slot with no change number yet.
    state_.push_back(uint8_t(RowState::Inserted));
    order_.push_back(-1);
    for (auto& l : lookups_) {
        // Dense lookups keep no links per row.
        if (l->dense) continue;
        l->next.push_back(kNoRow);
        l->prev.push_back(kNoRow);
    }
    ++liveCount_;
    return row;
}

// Reserves the row storage only; the lookups' links grow as rows are added.
void MemoryTable::ReserveRows(size_t rows) {
    for (size_t f = 0; f < fields_.size(); ++f) {
        Column& c = columns_[f];
        if (IsText(fields_[f]))
            c.texts.reserve(rows);
        else
            c.ints.reserve(rows);
        c.nulls.reserve(rows);
    }
    live_.reserve(rows);
    state_.reserve(rows);
    order_.reserve(rows);
}

// No checks: `row` must be a slot and `rec` one prepared value per field.
void MemoryTable::StoreRecord(RowId row, const Record& rec) {
    for (size_t f = 0; f < fields_.size(); ++f) {
        Column& c = columns_[f];
        const FieldValue& v = rec[f];
        c.nulls[row] = v.Null ? 1 : 0;
        if (IsText(fields_[f]))
            c.texts[row] = v.Null ? std::string() : v.Text;
        else
            c.ints[row] = v.Null ? 0 : v.Int;
    }
}

RowId MemoryTable::Append(Record rec) {
    if (fields_.empty()) throw TableError("the table has no fields");
    if (rec.size() != fields_.size()) throw TableError("a record needs one value per field");
    if (autoInc_ >= 0) {
        // Every refusal comes before `version_.Count()`, so a refused append changes nothing, not
        // even the version.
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
    // The key counter moves only once the row is stored.
    if (autoInc_ >= 0) ++nextKey_;
    return row;
}

void MemoryTable::Update(RowId row, Record rec) {
    CheckRow(row);
    if (rec.size() != fields_.size()) throw TableError("a record needs one value per field");
    // The stored key replaces whatever the record holds, so an update cannot change it.
    if (autoInc_ >= 0) rec[size_t(autoInc_)] = Get(row, autoInc_);
    PrepareRecord(rec);
    CheckUnique(rec, row);
    version_.Count();
    // Only the first change of an `Unchanged` row saves its originals and takes a change number;
    // an `Inserted` row stays `Inserted` with its append number.
    if (state_[row] == uint8_t(RowState::Unchanged)) {
        if (nextOrder_ >= kMaxCounter) throw TableError("the change counter has run out");
        originals_[row] = GetRecord(row);
        state_[row] = uint8_t(RowState::Modified);
        order_[row] = nextOrder_++;
    }
    // Unlinked first, since the lookups find a row's chain by its current values.
    UnindexRow(row);
    StoreRecord(row, rec);
    IndexRow(row);
}

// The whole record goes through `Update`, so one field gets the same checks and log entry.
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
        if (IsText(fields_[f]))
            std::string().swap(columns_[f].texts[row]);
        else
            columns_[f].ints[row] = 0;
        columns_[f].nulls[row] = 1;
    }
    // The slot stays, not live; later rows always take new slots.
    live_[row] = 0;
    --liveCount_;
}

// ---------------------------------------------------------------- change log

RowState MemoryTable::StateOf(RowId row) const {
    CheckRow(row);
    return RowState(state_[row]);
}

// Throws for a row that is not live, like every reader that checks its row.
int32_t MemoryTable::UpdateOrderOf(RowId row) const {
    CheckRow(row);
    return order_[row];
}

}  // namespace platform
