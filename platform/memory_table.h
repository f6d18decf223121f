#pragma once
// An in-memory table: typed fields (texts of a maximum byte length, signed
// 32-bit integers, an auto-increment key), named indexes, lookups by field
// values, append / edit / delete with a change log, and saving to and loading
// from a binary stream.
//
// Rows stay in the order in which they were appended (a loaded table: the
// stream's order, then the rows appended since). The auto-increment key grows
// with every append, so that order is also ascending key order.
//
// Lookups go through hash tables kept beside the rows: a named index on some
// fields keeps one, and a lookup by fields that no index covers builds one on
// first use and keeps it up to date from then on. Each holds, per distinct
// key, the chain of rows with that key in table order. Finding a row by its
// values therefore costs O(1), and listing the rows that share a value costs
// O(number of those rows), whatever the size of the table.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/memory_table_fields.h"

namespace platform {

struct IndexDef {
    std::string Name;
    std::vector<std::string> Fields;
    bool Primary = false;
    bool Unique = false;
};

// A misuse of the table (unknown field, missing required value, duplicate
// unique key, a counter run out) or a stream that is refused.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which table a table is and how far its rows have changed: every table (a
// new one, one emptied or loaded, the one left behind by a move) takes a
// number of its own, and every change of its rows counts. A structure kept
// beside a table's rows (an order of its texts, say) remembers the version
// it was last brought up to date with, and knows itself out of date when the
// table's differs.
struct TableVersion {
    uint64_t Identity = 0;
    uint64_t Changes = 0;
    bool operator==(const TableVersion&) const = default;
};

// What a reader that knows which table it reads asks of a stream beyond its
// layout: a stream of another table, or one its writer could not have made,
// is refused before room is taken for its rows.
class TableStreamCheck;

struct StreamExpectations {
    // The fields in order: their names (and display names), types and text
    // sizes must be these, and a field marked Required is null in no visible
    // row. Empty: any fields.
    std::vector<FieldDef> Fields;
    // Only rows appended since the table was created (state 4), keys and
    // update orders ascending: the whole change log of a table that is only
    // ever appended to, whose deleted rows leave no trace.
    bool AppendedRowsOnly = false;
};

namespace table_detail {
struct Column;
struct Lookup;
}  // namespace table_detail

// What the change log holds for a visible row.
enum class RowState : uint8_t { Unchanged = 0, Inserted = 4, Modified = 8 };

class MemoryTable {
public:
    MemoryTable();
    ~MemoryTable();
    MemoryTable(MemoryTable&&) noexcept;
    MemoryTable& operator=(MemoryTable&&) noexcept;
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;

    // ---- Definition. Changing the fields empties the table and drops its indexes.
    void ClearFields();
    // Throws TableError for a duplicate or empty name, an unknown type, a text
    // field of size 0 or a second auto-increment field.
    void AddField(FieldDef def);
    const std::vector<FieldDef>& Fields() const { return fields_; }
    // The field's number, or -1.
    int FieldIndex(std::string_view name) const;
    // The field's number; throws TableError when there is none.
    int FieldNo(std::string_view name) const;

    void ClearIndexes();
    // Throws TableError for an unknown field, a duplicate name, or (Unique)
    // rows that already share a key.
    void AddIndex(IndexDef def);
    const std::vector<IndexDef>& Indexes() const { return indexes_; }
    // Makes a defined index (or none, "") the current one.
    void SetIndexName(const std::string& name);
    const std::string& IndexName() const { return indexName_; }

    // Empties the table: no rows, the key counter at 1, an empty change log.
    void CreateTable();

    // ---- Rows.
    size_t RecordCount() const { return liveCount_; }
    bool IsLive(RowId row) const { return row < live_.size() && live_[row]; }
    // Every row number, live or not, lies below this.
    RowId RowSlots() const { return RowId(live_.size()); }
    // Every visible row, in table order.
    std::vector<RowId> Rows() const;
    template <class F>
    void ForEachRow(F&& f) const {
        for (RowId r = 0; r < live_.size(); ++r)
            if (live_[r]) f(r);
    }

    // A row number that stands for no row.
    static constexpr RowId kNoRow = 0xFFFFFFFF;

    bool IsNull(RowId row, int field) const;
    // An integer field's value (0 when null).
    int32_t GetInt(RowId row, int field) const;
    // A text field's value (empty when null).
    const std::string& GetText(RowId row, int field) const;
    FieldValue Get(RowId row, int field) const;
    // One field of many rows (found by a lookup, say) in their order: GetInt
    // and GetText without reading whether each row is live and null, so that
    // rows spread over a large table cost one memory access each. A null
    // value, a row that is not live and kNoRow (no row found) read as 0 or
    // "". Throws TableError for another row number beyond the table or a
    // field of the other kind.
    void IntsOf(std::span<const RowId> rows, int field, std::vector<int32_t>& out) const;
    void TextsOf(std::span<const RowId> rows, int field, std::vector<std::string_view>& out) const;
    Record GetRecord(RowId row) const;
    // A record with every field null.
    Record NewRecord() const;

    // Appends and posts a row. The auto-increment field takes the next key
    // whatever the record holds; texts are cut to their field's size at a
    // UTF-8 character boundary. Throws TableError when a required field is
    // null or a unique index would hold a key twice.
    RowId Append(Record rec);
    // Edits and posts a row (the auto-increment field keeps its value).
    void Update(RowId row, Record rec);
    void SetField(RowId row, int field, FieldValue value);
    void Delete(RowId row);

    // The first row, in table order, whose fields hold exactly these values
    // (texts compared byte for byte after the same cut as a stored value; null
    // matches only null).
    std::optional<RowId> Locate(std::span<const int> fields, std::span<const FieldValue> values) const;
    std::optional<RowId> Locate(int field, std::string_view text) const;
    std::optional<RowId> Locate(int field, int32_t value) const;
    // Locate by an integer field for many values at once: for each value the
    // row that Locate finds, or kNoRow. Throws TableError for a text field.
    void LocateEach(int field, std::span<const int32_t> values, std::vector<RowId>& rows) const;
    // The same for many texts of one field: the memory reads of the searches
    // ahead overlap the one at hand, which in a table far larger than the
    // caches makes many searches several times quicker.
    void LocateEach(int field, std::span<const std::string> texts, std::vector<RowId>& rows) const;
    // Every row with these values, in table order.
    std::vector<RowId> FindAll(std::span<const int> fields, std::span<const FieldValue> values) const;
    std::vector<RowId> FindAll(int field, int32_t value) const;
    // FindAll(field, values[i]) for each of many values, the reads of the
    // searches overlapping as in LocateEach: the rows of values[i] are
    // rows[ends[i - 1] .. ends[i]) (from 0 for the first).
    void FindAllEach(int field, std::span<const int32_t> values, std::vector<RowId>& rows,
                     std::vector<size_t>& ends) const;
    // How many rows hold these values.
    size_t CountOf(std::span<const int> fields, std::span<const FieldValue> values) const;
    size_t CountOf(int field, int32_t value) const;
    // Builds the lookup for these fields now rather than at its first use.
    void EnsureLookup(std::span<const int> fields) const;
    // The same for several lookups, built side by side on a large table.
    void EnsureLookups(const std::vector<std::vector<int>>& lookups) const;
    // A lookup of few keys over many rows, built in one pass, keeps each
    // key's rows side by side: in a table of at least this many rows (by
    // default 4,194,304; below, its chains stay within the caches, where
    // walking them costs less than packing them). A load keeps the setting.
    void PackLookupsFrom(size_t rows) { packFromRows_ = rows; }
    // Builds every lookup anew from the rows in one pass, as a load does:
    // after the table was filled row by row, its lookups are then as quick
    // as those of a loaded table.
    void RebuildLookups();

    // ---- Change log and counters.
    TableVersion Version() const { return version_.Current(); }
    int32_t NextKeyValue() const { return nextKey_; }
    int32_t NextUpdateOrder() const { return nextOrder_; }
    RowState StateOf(RowId row) const;
    // The number of the change that made the row's state; -1 for Unchanged.
    int32_t UpdateOrderOf(RowId row) const;
    // Deleted rows that the log remembers (rows that were not appended since
    // the log began), as they were when deleted.
    size_t DeletedLogSize() const { return deleted_.size(); }

    // ---- Stream.
    std::vector<uint8_t> SaveToStream() const;
    // Replaces definition, rows, key counter and change log with the stream's.
    // Throws TableError for a stream it refuses; the table is then unchanged.
    // Every row is walked and checked before room is taken for the rows, so a
    // stream that is refused costs no more than itself.
    void LoadFromStream(std::span<const uint8_t> data, const StreamExpectations& expect = {});
    // The same for a stream that `checked` has walked whole (it was fed
    // exactly these bytes and finished): the rows are not walked again. Throws
    // std::logic_error for a check that did not walk these bytes to their end.
    void LoadFromStream(std::span<const uint8_t> data, const TableStreamCheck& checked);

private:
    friend class TableStreamCheck;
    // The rows' columns, and the lookups beside them, which link, unlink,
    // build and search their own groups over the rows (memory_table_parts.h).
    using Column = table_detail::Column;
    using Lookup = table_detail::Lookup;
    friend struct table_detail::Lookup;
    // Reads a stream into a fresh table (memory_table_stream.cpp).
    class StreamLoader;
    struct DeletedRow {
        int32_t order;
        Record values;
    };

    // AddField without the search for a field of the same name.
    void AddNewField(FieldDef def);
    void CheckRow(RowId row) const;
    void CheckField(int field) const;
    void PrepareRecord(Record& rec) const;
    RowId NewSlot();
    void ReserveRows(size_t rows);
    void StoreRecord(RowId row, const Record& rec);
    Lookup& LookupFor(std::span<const int> fields) const;
    // The lookup for `fields` (built when missing) and the slot of `values` in it.
    std::pair<const Lookup*, size_t> FindFor(std::span<const int> fields, std::span<const FieldValue> values) const;
    // Builds the lookups, side by side on a large table.
    void BuildSideBySide(const std::vector<Lookup*>& lookups) const;
    void IndexRow(RowId row);
    void UnindexRow(RowId row);
    void CheckUnique(const Record& rec, std::optional<RowId> self) const;
    // The bytes SaveToStream makes, at least for the rows and their texts.
    size_t StreamSizeEstimate() const;
    void ResetRows();

    std::vector<FieldDef> fields_;
    std::vector<IndexDef> indexes_;
    std::string indexName_;
    int autoInc_ = -1;

    std::vector<Column> columns_;
    std::vector<uint8_t> live_;
    std::vector<uint8_t> state_;
    std::vector<int32_t> order_;
    std::unordered_map<RowId, Record> originals_;  // values before the first change of a Modified row
    std::vector<DeletedRow> deleted_;
    size_t liveCount_ = 0;
    int32_t nextKey_ = 1;
    int32_t nextOrder_ = 0;

    mutable std::vector<std::unique_ptr<Lookup>> lookups_;
    size_t packFromRows_ = size_t(1) << 22;

    // The table's version; a moved-from table becomes a table of its own.
    class VersionCounter {
    public:
        VersionCounter() : identity_(NewIdentity()) {}
        VersionCounter(VersionCounter&& o) noexcept : identity_(o.identity_), changes_(o.changes_) { o.Renew(); }
        VersionCounter& operator=(VersionCounter&& o) noexcept {
            identity_ = o.identity_;
            changes_ = o.changes_;
            if (&o != this) o.Renew();
            return *this;
        }
        TableVersion Current() const { return {identity_, changes_}; }
        void Count() { ++changes_; }
        void Renew() {
            identity_ = NewIdentity();
            changes_ = 0;
        }

    private:
        static uint64_t NewIdentity() noexcept;
        uint64_t identity_;
        uint64_t changes_ = 0;
    };
    VersionCounter version_;
};

// Checks a table stream that arrives a piece at a time (inflated from a
// file, say), keeping no more of it than one row: a stream that passes, the
// reader with the same expectations loads, and one that it refuses is
// refused here at its first fault. Only for a reader that knows its fields
// (expect.Fields set); without AppendedRowsOnly, the keys are kept to be checked at the end.
class TableStreamCheck {
public:
    explicit TableStreamCheck(StreamExpectations expect);
    ~TableStreamCheck();
    TableStreamCheck(const TableStreamCheck&) = delete;
    TableStreamCheck& operator=(const TableStreamCheck&) = delete;

    // The next bytes of the stream; throws TableError at the first fault.
    void Feed(std::span<const uint8_t> bytes);
    // The stream has ended: throws TableError when it ends too early.
    void Finish();
    // The bytes fed so far.
    uint64_t Size() const;

private:
    friend class MemoryTable;
    struct Impl;
    void Walk(bool last);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
