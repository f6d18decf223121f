#include "formats/pdf/pdf_reader.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_set>

#include "formats/format_error.h"
#include "formats/inflate.h"
#include "formats/pdf/pdf_crypt.h"
#include "formats/pdf/pdf_info_fields.h"
#include "formats/pdf/pdf_reader_state.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/pdf_xmp.h"
#include "formats/pdf/pdf_xref_stream.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"

namespace formats {

namespace {

constexpr uint64_t kMaxPdfSize = (uint64_t(1) << 31) - 1;
constexpr int kMaxSections = 4096;
constexpr int kMaxLoadDepth = 8;

// Keys of a trailer that an update sets itself or that belong only to a
// cross-reference stream.
bool IsOwnTrailerKey(const std::string& k) {
    static const char* const keys[] = {"/Root", "/Info",  "/ID",     "/Size",        "/Prev",   "/Type",
                                       "/W",    "/Index", "/Filter", "/DecodeParms", "/Length", "/XRefStm"};
    return std::find(std::begin(keys), std::end(keys), k) != std::end(keys);
}

bool IsManagedInfoKey(const std::string& k) {
    for (const PdfInfoField& f : kPdfInfoFields)
        if (f.Key == k) return true;
    return false;
}

// A read of the keywords alone passes over every other field.
bool IsReadField(const PdfReadState& s, const PdfInfoField& f) { return s.ReadAll || f.Field == &Info::Keywords; }

// What the trailers of the cross-reference chain say.
struct Trailer {
    PdfRef Root, Info;
    bool HasRoot = false, HasInfo = false, HasEncrypt = false;
    PdfRef Encrypt;
    size_t EncryptDict = 0;  // position of a direct encryption dictionary
    bool HasId = false;
    int64_t Size = 0;
};

std::string_view TextAt(PdfBytes d, size_t from, size_t to) {
    return {reinterpret_cast<const char*>(d.data()) + from, to - from};
}

// Reads a classic section at the cursor ("xref" already passed); the trailer
// dictionary starts at s.DictStart afterwards.
bool ParseClassicSection(PdfReadState& s) {
    const PdfBytes d = s.Data;
    size_t cur = s.Cur;
    for (;;) {
        SkipPdfSpace(d, cur, d.size());
        if (cur >= d.size() || d[cur] < '0' || d[cur] > '9') break;
        int64_t first, count;
        if (!ReadPdfInteger(d, cur, d.size(), first)) return false;
        SkipPdfSpace(d, cur, d.size());
        if (!ReadPdfInteger(d, cur, d.size(), count)) return false;
        if (first < 0 || count < 0 || first + count > int64_t(INT32_MAX)) return false;
        for (int64_t i = 0; i < count; ++i) {
            int64_t offset, gen;
            SkipPdfSpace(d, cur, d.size());
            if (!ReadPdfInteger(d, cur, d.size(), offset)) return false;
            SkipPdfSpace(d, cur, d.size());
            if (!ReadPdfInteger(d, cur, d.size(), gen)) return false;
            SkipPdfSpace(d, cur, d.size());
            if (cur >= d.size() || (d[cur] != 'n' && d[cur] != 'f')) return false;
            const bool inUse = d[cur++] == 'n';
            if (inUse && offset > 0 && uint64_t(offset) < d.size()) {
                XRefEntry e;
                e.ObjNum = int32_t(first + i);
                e.Offset = int32_t(offset);
                e.ObjStart = offset;
                AddEntry(s, e);
            }
        }
    }
    if (!MatchText(d, cur, "trailer")) return false;
    s.DictStart = s.Cur = cur;
    return true;
}

void TakeTrailer(PdfReadState& s, const PdfDict& dict, bool newest, Trailer& t) {
    const PdfBytes d = s.Data;
    Info& info = s.info;
    if (auto size = DictInteger(d, dict, "/Size")) t.Size = std::max(t.Size, *size);
    if (!t.HasRoot)
        if (auto r = DictRef(d, dict, "/Root")) t.Root = *r, t.HasRoot = true;
    if (!t.HasInfo)
        if (auto r = DictRef(d, dict, "/Info")) t.Info = *r, t.HasInfo = true;
    if (!t.HasId)
        if (const DictEntry* e = dict.Find("/ID")) {
            const std::string_view v = ValueText(d, *e);
            const size_t open = v.find('['), close = v.rfind(']');
            if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
                info.FileID.assign(v.substr(open + 1, close - open - 1));
                t.HasId = true;
            }
        }
    if (!newest) return;
    if (const DictEntry* e = dict.Find("/Encrypt")) {
        t.HasEncrypt = true;
        if (auto r = DictRef(d, dict, "/Encrypt"))
            t.Encrypt = *r;
        else
            t.EncryptDict = e->ValueStart;
    }
    if (auto prev = DictInteger(d, dict, "/Prev"); prev && *prev >= 0 && *prev <= INT32_MAX)
        info.PrevXRef = int32_t(*prev);
    for (const DictEntry& e : dict.Entries)
        if (!IsOwnTrailerKey(e.Key)) info.TrailerKeys += e.Key + " " + std::string(ValueText(d, e)) + "\r\n";
}

// Reads the cross-reference section at `pos` (a classic table with the
// cross-reference stream a hybrid file names, or a cross-reference stream)
// and its trailer dictionary. `decoded` tells whether a cross-reference
// stream gave its entries; false when no section stands there.
bool ReadSection(PdfReadState& s, int64_t pos, std::unordered_set<int64_t>& visited, PdfDict& dict, bool& isClassic,
                 bool& decoded) {
    const PdfBytes d = s.Data;
    size_t cur = size_t(pos);
    SkipPdfSpace(d, cur, d.size());
    decoded = true;
    if (MatchText(d, cur, "xref")) {
        s.Cur = cur;
        if (!ParseClassicSection(s) || !ReadPdfDict(d, s.DictStart, d.size(), dict)) return false;
        isClassic = true;
        if (auto stm = DictInteger(d, dict, "/XRefStm");
            stm && *stm > 0 && uint64_t(*stm) < d.size() && visited.insert(*stm).second) {
            size_t at = size_t(*stm);
            int32_t num, gen;
            if (ParseNumber(d, at, num) && ParseNumber(d, at, gen)) {
                s.DictStart = at;
                ParseXRefStream(s);
            }
        }
        return true;
    }
    int32_t num, gen;
    if (!ParseNumber(d, cur, num) || !ParseNumber(d, cur, gen)) return false;
    s.DictStart = cur;
    size_t dictAt = cur;
    SkipPdfSpace(d, dictAt, d.size());
    MatchText(d, dictAt, "obj");
    if (!ReadPdfDict(d, dictAt, d.size(), dict)) return false;
    isClassic = false;
    decoded = ParseXRefStream(s);
    return true;
}

// Walks every cross-reference section from StartXRef through /Prev (and the
// /XRefStm of hybrid files); newer entries hide older ones. Returns false
// when not even the newest section could be read. An older section that
// cannot be found or read is read past as far as the chain goes, but leaves
// the file marked as damaged: an update's /Prev would point into that break.
bool ReadCrossReferences(PdfReadState& s, Trailer& t, bool& classic) {
    const PdfBytes d = s.Data;
    std::string& damage = s.info.PdfDamage;
    std::unordered_set<int64_t> visited;
    int64_t pos = s.info.StartXRef;
    for (int section = 0; section < kMaxSections; ++section) {
        const bool newest = section == 0;
        if (pos < 0 || uint64_t(pos) >= d.size()) {
            damage = "a /Prev points outside the file";
            return !newest;
        }
        // A /Prev back to a section read already: the chain ends there.
        if (!visited.insert(pos).second) return true;
        PdfDict dict;
        bool isClassic = false, decoded = true;
        if (!ReadSection(s, pos, visited, dict, isClassic, decoded)) {
            damage = "no cross-reference section stands where a /Prev points";
            return !newest;
        }
        if (newest && !decoded) return false;
        if (!decoded) damage = "a cross-reference stream cannot be decoded";
        if (newest) classic = isClassic;
        TakeTrailer(s, dict, newest, t);
        const auto prev = DictInteger(d, dict, "/Prev");
        if (!prev) return true;
        pos = *prev;
    }
    damage = "the file has more cross-reference sections than are followed";
    return true;
}

// The first string of the /ID array, for the key of an encrypted document.
std::string FirstId(const std::string& fileId) {
    const PdfBytes b(reinterpret_cast<const uint8_t*>(fileId.data()), fileId.size());
    size_t cur = 0;
    SkipPdfSpace(b, cur, b.size());
    std::string id;
    try {
        if (!ReadPdfString(b, cur, b.size(), id)) id.clear();
    } catch (const FormatError&) {
        id.clear();
    }
    return id;
}

// The key for the empty user password. An encryption dictionary that cannot
// be found or read leaves it underived, as a password other than the empty
// one does: other programs ask for a password there too.
void SetupEncryption(PdfReadState& s, const Trailer& t) {
    Info& info = s.info;
    info.Encrypted = true;
    info.EncryptObj = t.Encrypt.Num;
    info.EncryptGen = t.Encrypt.Gen;
    try {
        PdfDict dict;
        size_t at = t.EncryptDict;
        if (t.Encrypt.Num >= 0) {
            if (!GotoObject(s, t.Encrypt.Num)) return;
            at = s.Cur;
            int32_t gen;
            ParseNumber(s.Data, at, gen);
            SkipPdfSpace(s.Data, at, s.Data.size());
            MatchText(s.Data, at, "obj");
        }
        if (!ReadPdfDict(s.Data, at, s.Data.size(), dict)) return;
        info.Crypt = DeriveEmptyUserKey(ReadPdfSecurity(s.Data, dict), FirstId(info.FileID));
    } catch (const FormatError&) {
        info.Crypt = PdfCryptKey{};
    }
}

// A dictionary's text with the strings decrypted where the document encrypts them.
std::string PlainDictText(PdfReadState& s, const PdfObject& obj, size_t from, size_t to) {
    const std::string_view text = TextAt(obj.Bytes, from, to);
    if (!s.info.Encrypted || obj.InObjStm) return std::string(text);
    return MapPdfStrings(text, [&](const std::string& bytes) { return DecryptString(s, obj, bytes); });
}

}  // namespace

// ---- the shared state ----

void AddEntry(PdfReadState& s, const XRefEntry& e) {
    s.info.XRefEntries.push_back(e);
    s.info.CurEntry = int32_t(s.info.XRefEntries.size() - 1);
    s.Index.try_emplace(e.ObjNum, s.info.XRefEntries.size() - 1);
}

const XRefEntry* FindEntry(const PdfReadState& s, int32_t num) {
    const auto it = s.Index.find(num);
    return it == s.Index.end() ? nullptr : &s.info.XRefEntries[it->second];
}

bool GotoObject(PdfReadState& s, int32_t num) {
    const XRefEntry* e = FindEntry(s, num);
    if (!e || e->ObjStart < 0 || uint64_t(e->ObjStart) >= s.Data.size()) return false;
    size_t cur = size_t(e->ObjStart);
    int32_t found;
    if (!ParseNumber(s.Data, cur, found) || found != num) return false;
    s.Cur = cur;
    return true;
}

bool IsInObjStm(const PdfReadState& s, int32_t num) {
    const XRefEntry* e = FindEntry(s, num);
    return e && e->ObjStart < 0;
}

bool LoadObject(PdfReadState& s, int32_t num, PdfObject& obj) {
    obj = PdfObject{};
    obj.Num = num;
    if (IsInObjStm(s, num)) {
        if (!ExtractFromObjStm(s, num, obj.Owned)) return false;
        obj.Bytes = PdfBytes(reinterpret_cast<const uint8_t*>(obj.Owned.data()), obj.Owned.size());
        obj.InObjStm = true;
        SkipPdfSpace(obj.Bytes, obj.Start, obj.Bytes.size());
        return true;
    }
    if (!GotoObject(s, num)) return false;
    size_t cur = s.Cur;
    int32_t gen;
    if (!ParseNumber(s.Data, cur, gen)) return false;
    SkipPdfSpace(s.Data, cur, s.Data.size());
    if (!MatchText(s.Data, cur, "obj")) return false;
    SkipPdfSpace(s.Data, cur, s.Data.size());
    obj.Bytes = s.Data;
    obj.Start = cur;
    obj.Gen = gen;
    return true;
}

std::string DecryptString(const PdfReadState& s, const PdfObject& obj, const std::string& bytes) {
    if (!s.info.Encrypted || obj.InObjStm) return bytes;
    std::string out;
    if (!PdfDecrypt(s.info.Crypt, s.info.Crypt.StringMethod, obj.Num, obj.Gen, bytes, out)) return {};
    return out;
}

namespace {

// /Length, direct or through an indirect object; nothing when it cannot be resolved.
std::optional<int64_t> StreamLength(PdfReadState& s, const PdfDict& dict) {
    const PdfBytes d = s.Data;
    std::optional<int64_t> length = DictInteger(d, dict, "/Length");
    if (auto ref = DictRef(d, dict, "/Length")) {
        length.reset();
        PdfObject lenObj;
        if (s.Depth < kMaxLoadDepth) {
            ++s.Depth;
            if (LoadObject(s, ref->Num, lenObj)) {
                int64_t v;
                size_t at = lenObj.Start;
                if (ReadPdfInteger(lenObj.Bytes, at, lenObj.Bytes.size(), v)) length = v;
            }
            --s.Depth;
        }
    }
    return length;
}

// The extent of the data from out.DataStart: by its length, or up to
// "endstream" when there is no length; false past the end of the file.
bool LocateStreamData(PdfBytes d, std::optional<int64_t> length, PdfStreamData& out) {
    const size_t cur = out.DataStart;
    if (length && (*length < 0 || uint64_t(*length) > d.size() - cur)) return false;
    if (length) {
        out.Length = size_t(*length);
        size_t after = cur + out.Length;
        SkipPdfSpace(d, after, d.size());
        out.LengthChecked = MatchText(d, after, "endstream");
        return true;
    }
    size_t at = cur;
    if (!SearchText(d, at, d.size(), "endstream", 0, true)) return false;
    size_t end = at - 9;
    if (end > cur && d[end - 1] == '\n') --end;
    if (end > cur && d[end - 1] == '\r') --end;
    out.Length = end - cur;
    return true;
}

// Filters: none or FlateDecode (a name or an array of names); false for any other.
bool ReadStreamFilter(PdfBytes d, PdfStreamData& out, bool& flate) {
    flate = false;
    const DictEntry* f = out.Dict.Find("/Filter");
    if (!f) return true;
    out.Filtered = true;
    size_t at = f->ValueStart;
    const bool array = at < f->ValueEnd && d[at] == '[';
    if (array) ++at;
    int filters = 0;
    for (;;) {
        SkipPdfSpace(d, at, f->ValueEnd);
        std::string name;
        if (!ReadPdfName(d, at, f->ValueEnd, name)) break;
        if (name != "/FlateDecode" && name != "/Fl") return false;
        flate = true;
        if (++filters > 1 || !array) break;
    }
    if (array && filters == 0) out.Filtered = false;
    return flate || !out.Filtered;
}

struct StreamPredictor {
    int64_t Predictor = 1, Columns = 1;
};

StreamPredictor ReadStreamPredictor(PdfBytes d, const PdfDict& dict) {
    StreamPredictor p;
    if (const DictEntry* e = dict.Find("/DecodeParms")) {
        size_t at = e->ValueStart;
        if (at < e->ValueEnd && d[at] == '[') ++at;
        PdfDict parms;
        if (ReadPdfDict(d, at, e->ValueEnd, parms)) {
            p.Predictor = DictInteger(d, parms, "/Predictor").value_or(1);
            p.Columns = DictInteger(d, parms, "/Columns").value_or(1);
        }
    }
    return p;
}

// Decrypts (unless the metadata stays in the clear), inflates and undoes a
// PNG predictor.
bool DecodeStreamData(const PdfReadState& s, const PdfObject& obj, bool decrypt, bool flate, StreamPredictor predictor,
                      PdfStreamData& out) {
    const PdfBytes d = s.Data;
    std::string_view raw = TextAt(d, out.DataStart, out.DataStart + out.Length);
    std::string decrypted;
    if (decrypt && s.info.Encrypted) {
        const bool isMetadata = DictName(d, out.Dict, "/Type").value_or("") == "/Metadata";
        if (!(isMetadata && !s.info.Crypt.EncryptMetadata)) {
            if (!PdfDecrypt(s.info.Crypt, s.info.Crypt.StreamMethod, obj.Num, obj.Gen, raw, decrypted)) return false;
            raw = decrypted;
        }
    }
    const PdfBytes bytes(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    if (flate) {
        out.Decoded = InflateBytes(bytes);
        if (out.Decoded.empty()) return false;
    } else {
        out.Decoded.assign(bytes.begin(), bytes.end());
    }
    if (predictor.Predictor >= 10 && predictor.Columns > 0 && predictor.Columns <= (1 << 20))
        out.Decoded.resize(UnpredictRows(out.Decoded.data(), int32_t(predictor.Columns), out.Decoded.size()));
    return true;
}

}  // namespace

bool ReadStream(PdfReadState& s, const PdfObject& obj, bool decrypt, PdfStreamData& out) {
    const PdfBytes d = s.Data;
    out = PdfStreamData{};
    if (obj.InObjStm || !ReadPdfDict(d, obj.Start, d.size(), out.Dict)) return false;
    size_t cur = out.Dict.End;
    SkipPdfSpace(d, cur, d.size());
    if (!MatchText(d, cur, "stream")) return false;
    if (MatchText(d, cur, "\r\n") || MatchText(d, cur, "\n") || MatchText(d, cur, "\r")) {}
    out.DataStart = cur;
    if (!LocateStreamData(d, StreamLength(s, out.Dict), out)) return false;
    bool flate = false;
    if (!ReadStreamFilter(d, out, flate)) return false;
    return DecodeStreamData(s, obj, decrypt, flate, ReadStreamPredictor(d, out.Dict), out);
}

// ---- Info dictionary ----

namespace {

// The value of one Info key: its strings (direct or through a reference),
// every occurrence of the key appended.
std::string ReadInfoString(PdfReadState& s, const PdfObject& obj, const PdfDict& dict, std::string_view key) {
    std::string result;
    for (const DictEntry& e : dict.Entries) {
        if (e.Key != key) continue;
        std::string bytes;
        size_t at = e.ValueStart;
        if (ReadPdfString(obj.Bytes, at, e.ValueEnd, bytes)) {
            result += PdfTextToUtf8(DecryptString(s, obj, bytes));
            continue;
        }
        PdfRef ref;
        at = e.ValueStart;
        PdfObject target;
        if (ReadPdfRef(obj.Bytes, at, e.ValueEnd, ref) && LoadObject(s, ref.Num, target)) {
            size_t t = target.Start;
            if (ReadPdfString(target.Bytes, t, target.Bytes.size(), bytes))
                result += PdfTextToUtf8(DecryptString(s, target, bytes));
        }
    }
    return result;
}

// The managed fields of the Info dictionary into `v`; the entries Morvel does
// not manage are kept in info.InfoKeys for the writer. An Info dictionary
// that the cross-reference sections list but that cannot be read marks the
// file as damaged: an update would replace what was not read.
bool ReadInfoDictionary(PdfReadState& s, Info& v) {
    Info& info = s.info;
    if (info.InfoObj < 0) return false;
    PdfObject obj;
    PdfDict dict;
    if (!LoadObject(s, info.InfoObj, obj) || !ReadPdfDict(obj.Bytes, obj.Start, obj.Bytes.size(), dict)) {
        // An object that no section lists is null: the document has no Info dictionary.
        if (FindEntry(s, info.InfoObj)) info.PdfDamage = "the Info dictionary cannot be read";
        return false;
    }
    for (const DictEntry& e : dict.Entries)
        if (!IsManagedInfoKey(e.Key))
            info.InfoKeys += e.Key + " " + PlainDictText(s, obj, e.ValueStart, e.ValueEnd) + "\r\n";
    for (const PdfInfoField& f : kPdfInfoFields)
        if (IsReadField(s, f)) v.*f.Field = ReadInfoString(s, obj, dict, f.Key);
    return true;
}

void Assign(std::string& field, const std::string& value, bool onlyWhenEmpty) {
    if (!onlyWhenEmpty || field.empty()) field = value;
}

// "%PDF" at one of the offsets 0 to 4.
bool HasPdfHeader(PdfBytes d) {
    size_t cur = 0;
    return SearchText(d, cur, 5, "%PDF", 0, true);
}

// The number after the last "startxref" whose "f" lies at or before End - 5,
// into info.StartXRef; false when there is none or it points past the end.
bool FindStartXRef(PdfReadState& s) {
    const PdfBytes d = s.Data;
    if (d.size() < 5) return false;
    size_t cur = d.size() - 5;
    if (!SearchText(d, cur, d.size(), "startxref", 0, false)) return false;
    int32_t startXRef;
    if (!ParseNumber(d, cur, startXRef)) return false;
    s.info.StartXRef = startXRef;
    return uint64_t(startXRef) < d.size();
}

// The table size (at least one past the highest object number listed) and
// the references to the Info dictionary and the catalog.
void TakeTrailer(PdfReadState& s, const Trailer& t) {
    Info& info = s.info;
    int64_t size = t.Size;
    if (!s.Index.empty()) {
        int32_t maxNum = 0;
        for (const auto& [num, index] : s.Index) maxNum = std::max(maxNum, num);
        size = std::max<int64_t>(size, int64_t(maxNum) + 1);
    }
    info.XRefSize = int32_t(std::clamp<int64_t>(size, 0, INT32_MAX));
    if (t.HasInfo) {
        info.InfoObj = t.Info.Num;
        info.InfoGen = t.Info.Gen;
    }
    if (t.HasRoot) {
        info.RootObj = t.Root.Num;
        info.RootGen = t.Root.Gen;
    }
}

// The catalog's text for the writer and the values of the XMP packet it
// names (none when it names no packet).
XmpValues ReadCatalogAndXmp(PdfReadState& s) {
    Info& info = s.info;
    XmpValues xmp;
    PdfObject root;
    if (!LoadObject(s, info.RootObj, root)) return xmp;
    PdfDict dict;
    if (!ReadPdfDict(root.Bytes, root.Start, root.Bytes.size(), dict)) return xmp;
    info.RootDict = PlainDictText(s, root, dict.Start, dict.End);
    if (auto meta = DictRef(root.Bytes, dict, "/Metadata")) {
        info.MetadataObj = meta->Num;
        s.Cur = root.InObjStm ? 0 : dict.End;
        ParseXmp(s, xmp);
        if (info.XmpOffset < 0) info.HasXmpPacket = false;
    }
    return xmp;
}

// Info dictionary: it wins in a file with a classic cross-reference table
// (or with a stream and XmlPrio off) wherever it holds a text; with a stream
// and XmlPrio on, it only fills what XMP lacks. A value only the XMP packet
// holds is read either way, so that a write keeps it.
void ApplyInfoDictionary(PdfReadState& s, bool classic) {
    Info fromDictionary;
    if (!ReadInfoDictionary(s, fromDictionary)) return;
    const bool fillOnly = !classic && s.XmlPrio;
    for (const PdfInfoField& f : kPdfInfoFields) {
        const std::string& text = fromDictionary.*f.Field;
        if (IsReadField(s, f) && !text.empty()) Assign(s.info.*f.Field, text, fillOnly);
    }
}

// A file that is no PDF, or one whose end holds nothing that leads to its
// trailer (a file cut short, or one being written), raises FormatError: it is
// not read as a document without texts.
void ParseAll(PdfReadState& s) {
    Info& info = s.info;
    if (s.Data.size() > kMaxPdfSize) throw FormatError("a PDF file of 2 GiB or more cannot be read");
    info.PdfFileSize = int64_t(s.Data.size());
    if (s.Data.empty()) throw FormatError("the file is empty, not a PDF document");
    if (!HasPdfHeader(s.Data)) {
        info.IsPdf = false;
        throw FormatError("not a PDF document: the file does not begin with %PDF", {}, 0);
    }
    if (!FindStartXRef(s))
        throw FormatError(info.StartXRef < 0
                              ? "the end of the file gives no startxref offset: it is damaged or cut short"
                              : "startxref points past the end of the file: it is cut short");
    Trailer t;
    bool classic = false;
    if (!ReadCrossReferences(s, t, classic))
        throw FormatError("no cross-reference section stands where startxref points", {}, info.StartXRef);
    TakeTrailer(s, t);
    if (!t.HasRoot) throw FormatError("the trailer names no document catalog (/Root)");
    if (t.HasEncrypt) {
        SetupEncryption(s, t);
        if (!info.Crypt.Derived) return;  // texts stay empty
    }
    const XmpValues xmp = ReadCatalogAndXmp(s);
    for (const PdfInfoField& f : kPdfInfoFields) info.*f.Field = xmp.*f.Xmp;
    ApplyInfoDictionary(s, classic);
}

}  // namespace

void ParsePdfInfo(Info& info, PdfBytes data, const ReadOptions& options) {
    ClearInfo(info);
    info.FileType = ftPdf;
    info.XRefEntries.clear();
    struct Release {
        Info& i;
        ~Release() {
            i.XRefEntries.clear();
            i.XRefEntries.shrink_to_fit();
        }
    } release{info};
    PdfReadState s(info, data, options);
    ParseAll(s);
    info.PdfTextsRead = PdfInfoTexts(info);
}

void ReadPdfInfo(Info& info, const std::string& FileName, const ReadOptions& options) {
    // The size is checked on the file as it is opened.
    std::optional<platform::MappedFile> file;
    try {
        file.emplace(FileName, kMaxPdfSize);
    } catch (const platform::IoError& e) {
        if (e.error() != EFBIG) throw;
        ClearInfo(info);
        info.FileType = ftPdf;
        throw FormatError("a PDF file of 2 GiB or more cannot be read", FileName);
    }
    try {
        file->parseUnchanged([&](PdfBytes data) { ParsePdfInfo(info, data, options); });
    } catch (const FormatError& e) {
        throw FormatError(e.message(), FileName, e.offset());
    }
    info.ReadFrom = file->identity();
}

}  // namespace formats
