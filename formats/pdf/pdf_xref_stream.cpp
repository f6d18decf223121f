/*
 * Reads cross-reference streams and object streams, and undoes PNG row predictors. ParseXRefStream
 * checks /W, then ReadSubsections fills s.Subsections and AddRowEntries turns the rows into
 * entries through AddEntry. Object streams are parsed once and cached in s.ObjStms by stream
 * number for ExtractFromObjStm, and s.Depth bounds how deeply their loads nest.
 */
#include "formats/pdf/pdf_xref_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/pdf/pdf_reader_state.h"

namespace formats {

namespace {

// At this s.Depth an object stream is not loaded.
constexpr int kMaxLoadDepth = 8;

// Up to eight big-endian bytes; wider fields give -1.
int64_t Field(const uint8_t* p, int width) {
    // A width of 0 gives 0, widths up to four bytes go through BigEndian, and five to eight bytes
    // are shifted in one by one; bytes 01 00 at width 2 give 256.
    if (width > 8) return -1;
    if (width <= 4) return width == 0 ? 0 : int64_t(uint32_t(BigEndian(p, width)));
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v > uint64_t(INT64_MAX) ? -1 : int64_t(v);
}

// The integers of an array value "[...]".
bool ReadIntArray(PdfBytes d, const DictEntry* e, std::vector<int64_t>& out, size_t maxItems) {
    // Values are appended to `out`; false on a missing "]", a non-integer, or more than `maxItems`
    // values.
    if (!e) return false;
    size_t cur = e->ValueStart;
    if (cur >= e->ValueEnd || d[cur] != '[') return false;
    ++cur;
    for (;;) {
        SkipPdfSpace(d, cur, e->ValueEnd);
        if (cur >= e->ValueEnd) return false;
        if (d[cur] == ']') return true;
        int64_t v;
        if (!ReadPdfInteger(d, cur, e->ValueEnd, v) || out.size() >= maxItems) return false;
        out.push_back(v);
    }
}

PdfReadState::ObjStm& LoadObjStm(PdfReadState& s, int32_t num) {
    // The entry is made on the first request and kept whatever the outcome, so a stream that
    // failed stays with Ok false and is not loaded again.
    auto [it, inserted] = s.ObjStms.try_emplace(num);
    PdfReadState::ObjStm& stm = it->second;
    if (!inserted) return stm;
    const XRefEntry* e = FindEntry(s, num);
    if (!e || e->ObjStart < 0 || s.Depth >= kMaxLoadDepth) return stm;
    ++s.Depth;
    PdfObject obj;
    PdfStreamData data;
    const bool ok = LoadObject(s, num, obj) && !obj.InObjStm && ReadStream(s, obj, true, data);
    --s.Depth;
    if (!ok) return stm;
    if (DictName(s.Data, data.Dict, "/Type").value_or("") != "/ObjStm") return stm;
    const auto n = DictInteger(s.Data, data.Dict, "/N");
    const auto first = DictInteger(s.Data, data.Dict, "/First");
    if (!n || !first || *n < 0 || *first < 0 || uint64_t(*first) > data.Decoded.size()) return stm;
    stm.Data.assign(data.Decoded.begin(), data.Decoded.end());
    stm.First = *first;
    const PdfBytes b(reinterpret_cast<const uint8_t*>(stm.Data.data()), stm.Data.size());
    size_t cur = 0;
    const size_t headerEnd = size_t(*first);
    // The header before /First holds /N pairs of object number and offset from /First; reading
    // stops at the first bad pair, and the stream still counts as loaded.
    for (int64_t i = 0; i < *n; ++i) {
        int64_t objNum, off;
        SkipPdfSpace(b, cur, headerEnd);
        if (!ReadPdfInteger(b, cur, headerEnd, objNum)) break;
        SkipPdfSpace(b, cur, headerEnd);
        if (!ReadPdfInteger(b, cur, headerEnd, off)) break;
        if (objNum < 0 || objNum > INT32_MAX || off < 0 || off > int64_t(stm.Data.size()) - *first) break;
        stm.Pairs.emplace_back(int32_t(objNum), off);
    }
    stm.Ok = true;
    return stm;
}

// The subsections the stream's /Index names (or one from 0 over /Size, at
// most the rows the stream has) into s.Subsections; false when damaged.
bool ReadSubsections(PdfReadState& s, const PdfBytes& d, const PdfStreamData& data, size_t rows) {
    std::vector<int64_t> index;
    if (const DictEntry* e = data.Dict.Find("/Index")) {
        if (!ReadIntArray(d, e, index, 2 * 65536) || index.size() % 2 != 0) return false;
    } else {
        // Without /Index there is one subsection from 0, with /Size clamped to the rows present:
        // /Size 10 over 6 rows gives {0, 6}.
        const int64_t size = DictInteger(d, data.Dict, "/Size").value_or(int64_t(rows));
        index = {0, std::clamp<int64_t>(size, 0, int64_t(rows))};
    }
    for (size_t i = 0; i < index.size(); i += 2) {
        // first + count must fit in int32_t, so each object number first + k does too.
        if (index[i] < 0 || index[i + 1] < 0 || index[i] + index[i + 1] > int64_t(INT32_MAX)) return false;
        s.Subsections.emplace_back(int32_t(index[i]), int32_t(index[i + 1]));
    }
    return true;
}

// The entries of the stream's rows, `w` the widths of their three fields.
// Rows beyond the data are not read: counts larger than the stream give
// entries only for the rows it has.
void AddRowEntries(PdfReadState& s, const PdfBytes& d, const PdfStreamData& data, const std::vector<int64_t>& w,
                   size_t rows) {
    const size_t rowLength = size_t(w[0] + w[1] + w[2]);
    size_t row = 0;
    // `row` runs on across subsections; once the rows run out, the remaining subsections get no
    // entries.
    for (const auto& [first, count] : s.Subsections) {
        for (int32_t k = 0; k < count && row < rows; ++k, ++row) {
            const uint8_t* p = data.Decoded.data() + row * rowLength;
            const int64_t type = w[0] == 0 ? 1 : p[0];
            const int64_t f2 = Field(p + w[0], int(w[1]));
            const int64_t f3 = Field(p + w[0] + w[1], int(w[2]));
            XRefEntry e;
            e.ObjNum = first + k;
            if (type == 1) {
                // Type 1: f2 is the object's byte offset in the file.
                if (f2 <= 0 || uint64_t(f2) >= d.size()) continue;  // outside the file
                e.Offset = int32_t(f2);
                e.ObjStart = f2;
                e.StreamObj = -1;
            } else if (type == 2) {
                // Type 2: f2 is the object stream's number and f3 the object's index in it, kept
                // in Offset.
                if (f2 < 0 || f2 > INT32_MAX || f3 < 0 || f3 > INT32_MAX) continue;
                e.StreamObj = int32_t(f2);
                e.Offset = int32_t(f3);
                e.ObjStart = -1;
            } else {
                // Type 0, a free object, and unknown types give no entry.
                continue;
            }
            AddEntry(s, e);
        }
    }
}

}  // namespace

bool ParseXRefStream(PdfReadState& s) {
    const PdfBytes d = s.Data;
    PdfObject obj;
    obj.Bytes = d;
    size_t cur = s.DictStart;
    SkipPdfSpace(d, cur, d.size());
    if (!MatchText(d, cur, "obj")) return false;
    obj.Start = cur;
    PdfStreamData data;
    s.Subsections.clear();
    const bool decoded = ReadStream(s, obj, false, data);
    // The filter flag is recorded, like the cursor, even when decoding fails.
    s.info.XRefFlate = data.Filtered;
    s.DictStart = s.Cur = data.DataStart;
    if (!decoded) return false;

    std::vector<int64_t> w;
    if (!ReadIntArray(d, data.Dict.Find("/W"), w, 3) || w.size() != 3) return false;
    if (w[0] < 0 || w[0] > 1 || w[1] < 0 || w[1] > 8 || w[2] < 0 || w[2] > 8) return false;
    const size_t rowLength = size_t(w[0] + w[1] + w[2]);
    // /W [1 2 1] gives 4-byte rows, so 40 decoded bytes are 10 rows; a remainder counts as damage.
    if (rowLength == 0 || data.Decoded.size() % rowLength != 0) return false;
    const size_t rows = data.Decoded.size() / rowLength;
    if (!ReadSubsections(s, d, data, rows)) return false;
    AddRowEntries(s, d, data, w, rows);
    return true;
}

bool ExtractFromObjStm(PdfReadState& s, int32_t num, std::string& text) {
    text.clear();
    if (s.info.Encrypted && !s.info.Crypt.Derived) return false;
    const XRefEntry* e = FindEntry(s, num);
    // Only an entry with no file position lies in an object stream; its Offset is the object's
    // index there.
    if (!e || e->ObjStart >= 0) return false;
    const int32_t index = e->Offset;
    const PdfReadState::ObjStm& stm = LoadObjStm(s, e->StreamObj);
    if (!stm.Ok) return false;
    // The pair at the entry's index must name the object.
    if (index < 0 || size_t(index) >= stm.Pairs.size() || stm.Pairs[size_t(index)].first != num) return false;
    const size_t i = size_t(index);
    const size_t from = size_t(stm.First + stm.Pairs[i].second);
    // The object runs up to the next pair's offset, or to the end when it is last or that offset
    // is smaller: /First 20 with pairs (5, 0), (7, 35) makes object 5 bytes 20 to 55.
    size_t to = i + 1 < stm.Pairs.size() ? size_t(stm.First + stm.Pairs[i + 1].second) : stm.Data.size();
    if (to < from) to = stm.Data.size();
    // The object is read whole: zero bytes are ordinary inside its strings
    // (UTF-16BE text written as raw bytes, for one).
    text = stm.Data.substr(from, to - from);
    return !text.empty();
}

// The floor of the mean: 200 and 101 give 150.
uint8_t AverageOf(uint8_t a, uint8_t b) { return uint8_t((unsigned(a) + unsigned(b)) / 2); }

uint8_t PaethPredictor(uint8_t left, uint8_t above, uint8_t upperLeft) {
    const int p = int(left) + int(above) - int(upperLeft);
    const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upperLeft);
    // Ties go to left, then above: left 10, above 20, upper-left 15 give distances 5, 5, 0, so
    // upper-left wins.
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return above;
    return upperLeft;
}

size_t UnpredictRows(uint8_t* data, int32_t columns, size_t length) {
    if (columns <= 0) return length;
    const size_t cols = size_t(columns);
    size_t in = 0, out = 0;
    bool firstRow = true;
    while (in < length) {
        const uint8_t type = data[in++];
        // Each row is one type byte and up to `columns` bytes; a short last row restores what it
        // has.
        const size_t n = std::min(cols, length - in);
        // Output trails input by one byte per row read, so bytes not yet read are never
        // overwritten.
        uint8_t* row = data + out;       // restored bytes go here
        const uint8_t* src = data + in;  // never behind `row`
        // The row above is the restored row just before this one; the first row sees zeros.
        const uint8_t* above = firstRow ? nullptr : row - cols;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t left = i > 0 ? row[i - 1] : 0;
            const uint8_t up = above ? above[i] : 0;
            const uint8_t upLeft = (above && i > 0) ? above[i - 1] : 0;
            uint8_t v = src[i];
            switch (type) {
                case 1: v = uint8_t(v + left); break;
                case 2: v = uint8_t(v + up); break;
                case 3: v = uint8_t(v + AverageOf(left, up)); break;
                case 4: v = uint8_t(v + PaethPredictor(left, up, upLeft)); break;
                default: break;
            }
            row[i] = v;
        }
        in += n;
        out += n;
        firstRow = false;
    }
    // Columns 2 over 6 bytes give two rows and a length of 4.
    return out;
}

}  // namespace formats
