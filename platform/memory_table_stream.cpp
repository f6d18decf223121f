#include "platform/memory_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "platform/byte_reader.h"
#include "platform/memory_table_parts.h"

namespace platform {

using namespace table_detail;

namespace {

constexpr std::string_view kMagic = "BinBufDataSet";
constexpr uint8_t kVersion = 20;
constexpr uint8_t kRowMarker = 0xFE;
// Row states of the stream; a stored state is the sum of these.
constexpr uint8_t kStateOriginal = 1;
constexpr uint8_t kStateDeleted = 2;
constexpr uint8_t kStateInserted = 4;
constexpr uint8_t kStateUpdated = 8;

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

namespace {

// The stream's head: its mark, version and fields, and the key counter.
void WriteStreamHead(Out& out, const std::vector<FieldDef>& fields, int32_t nextKey) {
    out.bytes(kMagic);
    out.u8(kVersion);
    out.u16(uint16_t(fields.size()));
    for (const auto& f : fields) {
        out.text(f.Name);
        out.text(f.Name);  // display name
        out.u16(f.Size);
        out.u16(uint16_t(f.Type));
        out.u8(f.ReadOnly ? 1 : 0);
    }
    out.i32(nextKey);
}

}  // namespace

size_t MemoryTable::StreamSizeEstimate() const {
    size_t estimate = 64;
    for (const auto& f : fields_) estimate += 16 + 2 * f.Name.size();
    estimate += liveCount_ * (7 + (fields_.size() + 7) / 8 + 4 * fields_.size());
    // The texts' bytes too: a stream of hundreds of MiB that outgrew its
    // estimate would be held twice while it is copied into a larger buffer.
    for (size_t f = 0; f < fields_.size(); ++f)
        if (IsText(fields_[f])) ForEachRow([&](RowId r) { estimate += columns_[f].texts[r].size(); });
    return estimate;
}

std::vector<uint8_t> MemoryTable::SaveToStream() const {
    Out out(StreamSizeEstimate());
    WriteStreamHead(out, fields_, nextKey_);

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
                   if (IsText(fields_[f]))
                       out.text(rec[f].Text);
                   else
                       out.i32(rec[f].Int);
               });
    };
    auto writeRow = [&](RowId r) {
        values([&](size_t f) { return columns_[f].nulls[r] != 0; },
               [&](size_t f) {
                   if (IsText(fields_[f]))
                       out.text(columns_[f].texts[r]);
                   else
                       out.i32(columns_[f].ints[r]);
               });
    };
    // A row's mark and state, and its update order unless it is unchanged.
    auto rowHead = [&](uint8_t state, int32_t order) {
        out.u8(kRowMarker);
        out.u8(state);
        if (state != 0) out.i32(order);
    };

    for (RowId r = 0; r < live_.size(); ++r) {
        if (!live_[r]) continue;
        switch (RowState(state_[r])) {
            case RowState::Unchanged: rowHead(0, 0); break;
            case RowState::Inserted: rowHead(kStateInserted, order_[r]); break;
            case RowState::Modified:
                rowHead(kStateOriginal, order_[r]);
                writeRecord(originals_.at(r));
                rowHead(kStateUpdated, order_[r]);
                break;
        }
        writeRow(r);
    }
    for (const auto& d : deleted_) {
        rowHead(kStateDeleted, d.order);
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
                  [](const std::string& what, uint64_t offset) {
                      Refuse(what + " at offset " + std::to_string(offset));
                  }),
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
        return LoadRows(walker.VisibleRows(), walker.HighestKey());
    }

    // The same for a stream whose rows were walked already: `visibleRows`
    // and `highestKey` are what the walk found.
    MemoryTable LoadWalked(size_t visibleRows, int32_t highestKey) {
        ReadHeadAndCounter();
        return LoadRows(visibleRows, highestKey);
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
    MemoryTable LoadRows(size_t visibleRows, int32_t highestKey) {
        t_.ReserveRows(visibleRows);
        ReadRows();
        // The counter goes on above the highest key, so no key is given twice.
        if (t_.autoInc_ >= 0) t_.nextKey_ = std::max(t_.nextKey_, highestKey + 1);
        return std::move(t_);
    }

    // "BinBufDataSet" and the format version.
    void ReadHead() {
        if (in_.size() < kMagic.size() || in_.string(kMagic.size()) != kMagic) Refuse("not a table stream");
        if (const uint8_t version = in_.u8(); version != kVersion) Refuse("stream version " + std::to_string(version));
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
            if (state == 0 || state == kStateInserted)
                ReadVisibleRow(state);
            else if (state == kStateDeleted)
                ReadDeletedRow();
            else if (state == kStateOriginal)
                ReadChangedRow();
            else
                Refuse("row state " + std::to_string(state));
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
            if (IsText(t_.fields_[f]))
                v.Text = ReadText(t_.fields_[f].Size, "a text");
            else
                v.Int = in_.i32();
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
            if (IsText(t_.fields_[f]))
                c.texts[row] = ReadText(t_.fields_[f].Size, "a text");
            else
                c.ints[row] = in_.i32();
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
    bool finished = false;         // walked to the end and found sound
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
    impl_->finished = true;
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

void MemoryTable::LoadFromStream(std::span<const uint8_t> data, const TableStreamCheck& checked) {
    const auto& m = *checked.impl_;
    if (!m.finished || m.fed != data.size()) throw std::logic_error("a stream loaded as checked that was not walked");
    const size_t packFrom = packFromRows_;
    *this = StreamLoader(data, m.expect).LoadWalked(m.walker->VisibleRows(), m.walker->HighestKey());
    packFromRows_ = packFrom;
}

}  // namespace platform
