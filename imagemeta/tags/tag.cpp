/*
 * Each tag keeps its stored bytes in RawData, in the byte order set by toBigEndian. Every getter
 * decodes items from those bytes on request, and every setter resizes RawData and encodes again. A
 * tag is built through the virtual Create, which copies the definition and clears the bytes.
 * Values therefore arrive afterwards, through SetRawData or a setter. The text forms join items
 * with the tag's ListSeparator. FormatString and LookupTable hold one entry per item, cut at "|".
 */
#include "imagemeta/tags/tag.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/format_settings.h"
#include "imagemeta/utils/value_text.h"

namespace imagemeta {

using platform::Endian;

namespace {

// The float result of a tag when no item can be read.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// With toTruncateLists, text shows only this many items, then " [...]".
constexpr size_t kTruncatedListLength = 10;

// Per-value entries of a "|"-separated text, padded with empty entries to `count`.
std::vector<std::string> PerValue(const std::string& text, int32_t count) {
    std::vector<std::string> parts = Split(text, "|");
    // Pads only and never shortens: "a|b" with count 4 gives {"a","b","",""}. A count of 0 or less
    // adds nothing.
    if (count > 0 && parts.size() < size_t(count)) parts.resize(size_t(count));
    return parts;
}

// Calls `convert` for each part of a text cut at `separator`, with the
// part's index; the part after the last separator only when it is not empty.
template <class Convert>
void ForEachListPart(const std::string& text, char separator, Convert convert) {
    // With separator ',' the text "a,,b" gives the calls (0,"a"), (1,""), (2,"b"). The text "a,"
    // gives only (0,"a"), so a slot the caller reserved for a trailing empty part keeps its preset
    // value.
    size_t index = 0;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            convert(index++, part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) convert(index, part);
}

const std::string& EntryOr(const std::vector<std::string>& parts, size_t i) {
    // Static, so the reference returned for an index past the end stays valid.
    static const std::string empty;
    return i < parts.size() ? parts[i] : empty;
}

}  // namespace

// ---- TTag ----

void TTag::Create(const TTagDef& def, TTagOptions options) {
    TagID = def.TagID;
    Group = def.Group;
    Name = def.Name;
    Description = def.Description;
    TagType = def.TagType;
    // The definition's Count holds only until SetRawData or a setter replaces it with the stored
    // item count.
    Count = def.Count;
    FormatString = def.FormatString;
    LookupTable = def.LookupTable;
    Options = options;
    // The separator is copied from the EXIF format settings when the tag is made.
    ListSeparator = ExifFormatSettings().ListSeparator;
    RawData.clear();
}

TagFactory TagFactoryOfType(TTagType type) {
    switch (type) {
        case ttByte:
        case ttShort:
        case ttLong:
        case ttSByte:
        case ttSShort:
        // All six integer types share TIntegerTag; ReadItem widens each by its element size and
        // sign.
        case ttSLong: return &NewTagOf<TIntegerTag>;
        case ttAscii: return &NewTagOf<TStringTag>;
        case ttRational:
        case ttSRational: return &NewTagOf<TFloatTag>;
        case ttUndefined: return &NewTagOf<TBinaryTag>;
        case ttIFD: return &NewTagOf<TSubIFDTag>;
        default: return nullptr;
    }
}

std::unique_ptr<TTag> TTag::CreateWithOptions(TagFactory tagClass, const TTagDef& def, TTagOptions options) {
    // A factory that is passed in takes priority over the definition's TagClass. Create then runs
    // virtually, so an override such as TSubIFDTag's applies.
    std::unique_ptr<TTag> tag = (tagClass ? tagClass : def.TagClass)();
    tag->Create(def, options);
    return tag;
}

std::unique_ptr<TTag> TTag::CreateFromDef(TagFactory tagClass, const TTagDef& def, bool bigEndian) {
    TTagOptions options = 0;
    if (bigEndian) options |= toBigEndian;
    if (def.Flag) options |= toDefFlag;
    return CreateWithOptions(tagClass, def, options);
}

void TTag::SetRawData(std::span<const uint8_t> bytes) {
    RawData.assign(bytes.begin(), bytes.end());
    const uint32_t size = TagElementSize(TagType);
    // Count is the byte length divided by the element size, rounded down. 10 bytes of SHORT (size
    // 2) give 5. 7 bytes give 3, and the last byte stays in RawData but is never read. An element
    // size of 0 gives 0.
    Count = size ? int32_t(RawData.size() / size) : 0;
}

void TTag::RaiseNamed(const char* text) const { throw EImgMeta(Format(text, {Name})); }

double TTag::GetAsFloat() const { RaiseNamed("Tag \"%s\" does not return a float value"); }
std::vector<double> TTag::GetAsFloatArray() const { RaiseNamed("Tag \"%s\" does not return a float array."); }
int32_t TTag::GetAsInteger() const { RaiseNamed("Tag \"%s\" does not return an integer"); }
std::vector<int32_t> TTag::GetAsIntegerArray() const { RaiseNamed("Tag \"%s\" does not return an integer array."); }
TRationalValue TTag::GetAsRational() const { RaiseNamed("Tag \"%s\" does not return a rational value"); }
std::vector<TRationalValue> TTag::GetAsRationalArray() const {
    RaiseNamed("Tag \"%s\" does not return a rational array.");
}
// Text conversion at the base level never raises: it reads as empty, and SetAsString ignores what
// it is given.
std::string TTag::GetAsString() const { return {}; }
void TTag::SetAsFloat(double) { RaiseNamed("Cannot assign a float value to tag \"%s\"."); }
void TTag::SetAsFloatArray(const std::vector<double>&) { RaiseNamed("Cannot assign a float array to tag \"%s\"."); }
void TTag::SetAsInteger(int32_t) { RaiseNamed("Cannot assign an integer value to tag \"%s\"."); }
void TTag::SetAsIntegerArray(const std::vector<int32_t>&) {
    RaiseNamed("Cannot assign an integer array to tag \"%s\".");
}
void TTag::SetAsRational(TRationalValue) { RaiseNamed("Cannot assign an rational value to tag \"%s\"."); }
void TTag::SetAsRationalArray(const std::vector<TRationalValue>&) {
    RaiseNamed("Cannot assign a rational array to tag \"%s\".");
}
void TTag::SetAsString(const std::string&) {}

// ---- TIntegerTag ----

bool TIntegerTag::ReadItem(int i, int32_t& value) const {
    const uint32_t size = TagElementSize(TagType);
    if (size == 0 || i < 0) return false;
    // The offset is computed in 64 bits so that i * size cannot wrap. For example, item 3 of a
    // LONG needs bytes 12..15, so RawData must hold at least 16 bytes.
    const uint64_t at = uint64_t(i) * size;
    if (at + size > RawData.size()) return false;
    const uint8_t* p = RawData.data() + at;
    const Endian e = ByteOrder();
    switch (TagType) {
        case ttByte:
        case ttAscii:
        // ASCII and UNDEFINED bytes read as unsigned values 0..255.
        case ttUndefined: value = p[0]; return true;
        case ttSByte: value = int8_t(p[0]); return true;
        case ttShort: value = platform::LoadU16(p, e); return true;
        case ttSShort: value = int16_t(platform::LoadU16(p, e)); return true;
        case ttLong:
        case ttSLong:
        // LONG and IFD words are taken as signed, so a stored value above INT32_MAX reads back
        // negative.
        case ttIFD: value = int32_t(platform::LoadU32(p, e)); return true;
        // Rational types are not readable here, so they return false.
        default: return false;
    }
}

void TIntegerTag::WriteItem(int i, int32_t value, bool checkRange) {
    const Endian e = ByteOrder();
    auto check = [&](int64_t lo, int64_t hi) {
        if (checkRange && (value < lo || value > hi))
            throw EImgMeta(Format("Value %d out of range for tag \"%s\"", {value, Name}));
    };
    const uint32_t size = TagElementSize(TagType);
    if (size == 0 || i < 0 || (uint64_t(i) + 1) * size > RawData.size()) {
        // The message tells apart a type this class cannot write (no size, ASCII, UNDEFINED, or an
        // 8-byte rational) from an index beyond the sized RawData.
        if (size == 0 || TagType == ttAscii || TagType == ttUndefined || size == 8)
            throw EImgMeta("TagType not allowed for TIntegerTag");
        throw EImgMeta(Format("Item %d lies outside the value of tag \"%s\"", {i, Name}));
    }
    uint8_t* p = RawData.data() + size_t(i) * size;
    switch (TagType) {
        case ttByte:
            check(0, 255);
            p[0] = uint8_t(value);
            break;
        case ttSByte:
            check(-128, 127);
            p[0] = uint8_t(value);
            break;
        case ttShort:
            check(0, 65535);
            platform::StoreU16(p, uint16_t(value), e);
            break;
        case ttSShort:
            check(-32768, 32767);
            platform::StoreU16(p, uint16_t(value), e);
            break;
        case ttLong:
        case ttIFD:
            // Because value is int32_t, LONG and IFD accept only 0..INT32_MAX when range checking
            // is on.
            check(0, INT32_MAX);
            platform::StoreU32(p, uint32_t(value), e);
            break;
        // SLONG needs no check, since every int32 fits.
        case ttSLong: platform::StoreU32(p, uint32_t(value), e); break;
        default: throw EImgMeta("TagType not allowed for TIntegerTag");
    }
}

int32_t TIntegerTag::GetAsInteger() const {
    int32_t v = 0;
    // -1 stands for a missing item 0, such as empty RawData.
    return ReadItem(0, v) ? v : -1;
}

std::vector<int32_t> TIntegerTag::GetAsIntegerArray() const {
    std::vector<int32_t> values;
    for (int i = 0; i < Count; ++i) {
        int32_t v = 0;
        // One unreadable item empties the whole result rather than returning what was read so far.
        // For example, Count 3 over 4 bytes of SHORT gives {}.
        if (!ReadItem(i, v)) return {};
        values.push_back(v);
    }
    return values;
}

double TIntegerTag::GetAsFloat() const {
    int32_t v = 0;
    // The value passes through float, so integers above 2^24 lose precision: 16777217 reads back
    // as 16777216.
    return ReadItem(0, v) ? double(float(v)) : kNaN;
}

std::vector<double> TIntegerTag::GetAsFloatArray() const {
    std::vector<double> out;
    for (int32_t v : GetAsIntegerArray()) out.push_back(double(float(v)));
    return out;
}

TRationalValue TIntegerTag::GetAsRational() const {
    int32_t v = 0;
    // A missing value comes back as 1/0.
    return ReadItem(0, v) ? TRationalValue{v, 1} : TRationalValue{1, 0};
}

std::vector<TRationalValue> TIntegerTag::GetAsRationalArray() const {
    std::vector<TRationalValue> out;
    for (int32_t v : GetAsIntegerArray()) out.push_back({v, 1});
    return out;
}

void TIntegerTag::SetAsInteger(int32_t value) {
    Count = 1;
    // RawData is sized to one zeroed element first, because WriteItem needs the bytes to exist. A
    // type with element size 0 then raises in WriteItem.
    RawData.assign(TagElementSize(TagType), 0);
    WriteItem(0, value, true);
}

void TIntegerTag::SetAsIntegerArray(const std::vector<int32_t>& values) {
    Count = int32_t(values.size());
    RawData.assign(values.size() * TagElementSize(TagType), 0);
    // A value out of range raises part way through, after Count and RawData have already been
    // reset.
    for (size_t i = 0; i < values.size(); ++i) WriteItem(int(i), values[i], true);
}

std::string TIntegerTag::GetAsString() const {
    // Item i uses entry i of each list. The format string wins over the lookup table, which wins
    // over plain decimal. Items without entries print as plain numbers.
    const std::vector<std::string> formats = PerValue(FormatString, Count);
    const std::vector<std::string> lookups = PerValue(LookupTable, Count);
    const bool truncate = Options & toTruncateLists;
    std::string out;
    for (int i = 0; i < Count; ++i) {
        // The check runs before item 10 is read, so the text reads "1,...,10 [...]", with no
        // separator before the marker.
        if (truncate && size_t(i) == kTruncatedListLength) {
            out += " [...]";
            break;
        }
        int32_t v = 0;
        // One unreadable item discards all the text built so far.
        if (!ReadItem(i, v)) return {};
        std::string text;
        const std::string& fmt = EntryOr(formats, size_t(i));
        const std::string& lookup = EntryOr(lookups, size_t(i));
        if (!fmt.empty())
            text = Format(fmt, {v}, ExifFormatSettings());
        else if (!lookup.empty())
            text = ValueOfLookupKey(std::to_string(v), lookup, SameIntegerText);
        else
            text = std::to_string(v);
        if (i > 0) out.push_back(ListSeparator);
        out += text;
    }
    return out;
}

void TIntegerTag::SetAsString(const std::string& value) {
    if (value.empty()) {
        // Empty text clears the bytes but leaves Count unchanged.
        RawData.clear();
        return;
    }
    // There is one slot per separator plus one. "1,2," gives three slots, and the last stays 0
    // because the empty tail is skipped.
    std::vector<int32_t> values(size_t(CountChar(ListSeparator, value)) + 1, 0);
    ForEachListPart(value, ListSeparator, [&](size_t index, const std::string& part) {
        int32_t v = 0;
        // Each part is tried as an integer first. If that fails, it is tried as a lookup value,
        // found in LookupTable ignoring case, and its key is parsed.
        if (!TryParseInt32(part, v) && !TryParseInt32(KeyOfLookupValue(part, LookupTable, SameTextIgnoringCase), v))
            throw EImgMeta(Format("Unknown value in tag \"%s\"", {Name}));
        values[index] = v;
    });
    // The values are written through SetAsIntegerArray, so the type's range checks apply to each
    // part.
    SetAsIntegerArray(values);
}

// ---- TSubIFDTag ----

void TSubIFDTag::Create(const TTagDef& def, TTagOptions options) {
    // toDefFlag is always set for a sub-IFD pointer. The value starts as a single 0, so the tag
    // holds one element before any offset is known.
    TOffsetTag::Create(def, options | toDefFlag);
    SetAsInteger(0);
}

// ---- TFloatTag ----

bool TFloatTag::IsNearInteger(double value) { return std::fabs(value - std::round(value)) < 1e-6; }

bool TFloatTag::GetRationalItem(int i, TRationalValue& value) const {
    // The bounds are checked before the type. An index outside the bytes therefore returns false
    // for any type, while a readable index on another type raises.
    const uint32_t size = TagElementSize(TagType);
    if (i < 0) return false;
    const uint64_t at = uint64_t(i) * size;
    if (at + size > RawData.size()) return false;
    if (TagType != ttLong && TagType != ttRational && TagType != ttSRational)
        throw EImgMeta("TagType not allowed for TFloatTag");
    const uint8_t* p = RawData.data() + at;
    const Endian e = ByteOrder();
    if (TagType == ttLong) {
        // A LONG item reads as n/1. A rational item reads as two 32-bit words, numerator then
        // denominator, both taken as signed.
        value = {int32_t(platform::LoadU32(p, e)), 1};
    } else {
        value = {int32_t(platform::LoadU32(p, e)), int32_t(platform::LoadU32(p + 4, e))};
    }
    return true;
}

bool TFloatTag::GetFloatItem(int i, double& value) const {
    TRationalValue r;
    // A zero denominator counts as unreadable, so 1/0 gives false rather than infinity.
    if (!GetRationalItem(i, r) || r.Denominator == 0) return false;
    value = double(r.Numerator) / double(r.Denominator);
    // Quotients within 1e-6 of an integer are rounded to it: 10000001/10000000 gives 1.
    if (IsNearInteger(value)) value = std::round(value);
    return true;
}

void TFloatTag::WriteRationalItem(int i, TRationalValue value) {
    if (TagType != ttRational && TagType != ttSRational)
        throw EImgMeta(Format("TagType not allowed for TFloatTag \"%s\"", {Name}));
    // Each item takes 8 bytes, at i * 8; RawData must already be sized.
    if (i < 0 || (uint64_t(i) + 1) * 8 > RawData.size())
        throw EImgMeta(Format("Item %d lies outside the value of tag \"%s\"", {i, Name}));
    uint8_t* p = RawData.data() + size_t(i) * 8;
    platform::StoreU32(p, uint32_t(value.Numerator), ByteOrder());
    platform::StoreU32(p + 4, uint32_t(value.Denominator), ByteOrder());
}

void TFloatTag::SetRationalItem(int i, TRationalValue value) { WriteRationalItem(i, value); }

void TFloatTag::SetFloatItem(int i, double value) {
    // Only unsigned RATIONAL refuses negatives; SRATIONAL stores them.
    if (value < 0 && TagType == ttRational) throw EImgMeta("No negative values for unsigned-rational tags.");
    // The fraction stored is the one FloatToRational finds for tolerance 1e-9.
    WriteRationalItem(i, FloatToRational(value, 1e-9));
}

double TFloatTag::GetAsFloat() const {
    double v = 0;
    // NaN when item 0 is missing or has denominator 0.
    return GetFloatItem(0, v) ? v : kNaN;
}

std::vector<double> TFloatTag::GetAsFloatArray() const {
    const uint32_t size = TagElementSize(TagType);
    std::vector<double> out;
    if (size == 0) return out;
    // The item count here comes from the byte length, not from Count.
    const size_t n = RawData.size() / size;
    for (size_t i = 0; i < n; ++i) {
        double v = 0;
        if (!GetFloatItem(int(i), v)) return {};
        out.push_back(v);
    }
    return out;
}

int32_t TFloatTag::GetAsInteger() const {
    const double v = GetAsFloat();
    // A missing value (NaN) raises, and so does any fractional value: 3/2 raises, while 4/2 gives
    // 2.
    if (std::isnan(v) || v != std::trunc(v)) RaiseNamed("Tag \"%s\" has a non-integer value.");
    return int32_t(std::round(v));
}

std::vector<int32_t> TFloatTag::GetAsIntegerArray() const {
    std::vector<int32_t> out;
    for (double v : GetAsFloatArray()) {
        // The same rule applies per item: one fractional item raises for the whole array.
        if (std::isnan(v) || v != std::trunc(v)) RaiseNamed("Tag \"%s\" contains non-integer values.");
        out.push_back(int32_t(std::round(v)));
    }
    return out;
}

TRationalValue TFloatTag::GetAsRational() const {
    TRationalValue r;
    // A missing item gives 0/0 here, whereas TIntegerTag gives 1/0.
    if (!GetRationalItem(0, r)) r = {0, 0};
    return r;
}

std::vector<TRationalValue> TFloatTag::GetAsRationalArray() const {
    const uint32_t size = TagElementSize(TagType);
    std::vector<TRationalValue> out;
    if (size == 0) return out;
    const size_t n = RawData.size() / size;
    for (size_t i = 0; i < n; ++i) {
        TRationalValue r;
        if (!GetRationalItem(int(i), r)) return {};
        out.push_back(r);
    }
    return out;
}

void TFloatTag::PrepareItems(int n) {
    Count = n;
    // Zeroed bytes sized by the element size. For a LONG type, WriteRationalItem then refuses
    // every item.
    RawData.assign(size_t(n) * TagElementSize(TagType), 0);
}

void TFloatTag::SetAsFloat(double value) {
    Count = 1;
    // A single value always takes 8 bytes, one rational.
    RawData.assign(8, 0);
    SetFloatItem(0, value);
}

void TFloatTag::SetAsInteger(int32_t value) {
    Count = 1;
    RawData.assign(8, 0);
    SetRationalItem(0, {value, 1});
}

void TFloatTag::SetAsRational(TRationalValue value) {
    Count = 1;
    RawData.assign(8, 0);
    SetRationalItem(0, value);
}

void TFloatTag::SetAsFloatArray(const std::vector<double>& values) {
    PrepareItems(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) SetFloatItem(int(i), values[i]);
}

void TFloatTag::SetAsIntegerArray(const std::vector<int32_t>& values) {
    PrepareItems(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) SetRationalItem(int(i), {values[i], 1});
}

void TFloatTag::SetAsRationalArray(const std::vector<TRationalValue>& values) {
    PrepareItems(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) SetRationalItem(int(i), values[i]);
}

std::string TFloatTag::GetAsString() const {
    const std::vector<std::string> formats = PerValue(FormatString, Count);
    const FormatSettings& fs = ExifFormatSettings();
    std::string out;
    for (int i = 0; i < Count; ++i) {
        TRationalValue r;
        // The whole text becomes "undef" as soon as any item is missing or has denominator 0.
        // Unlike TIntegerTag, the list is never truncated.
        if (!GetRationalItem(i, r) || r.Denominator == 0) return "undef";
        double v = double(r.Numerator) / double(r.Denominator);
        if (IsNearInteger(v)) v = std::round(v);
        std::string text;
        const std::string& fmt = EntryOr(formats, size_t(i));
        if (!fmt.empty())
            text = Format(fmt, {r.Numerator, r.Denominator, v}, fs);
        else if (r.Numerator == 0)
            text = "0";
        else if (r.Denominator == 1 || r.Denominator == -1)
            text = std::to_string(int64_t(r.Numerator) * r.Denominator);
        else
            text = GeneralFloatText(v, 15, fs);
        if (i > 0) out.push_back(ListSeparator);
        out += text;
    }
    return out;
}

void TFloatTag::SetAsString(const std::string& value) {
    if (value.empty()) {
        RawData.clear();
        return;
    }
    // Blanks, units and other characters drop out; a comma that is not the
    // list separator is a decimal separator.
    std::string cleaned;
    // Other characters drop out: "1/250 s" becomes "1/250". With separator ';', the text "1,5; 2"
    // becomes "1.5;2".
    for (char c : value)
        if (c == ListSeparator || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '/' || c == 'E' ||
            c == 'e')
            cleaned.push_back(c);
        else if (c == ',')
            cleaned.push_back('.');
    // Slots are counted as in TIntegerTag, so an empty last part leaves its slot at 0.
    std::vector<double> values(size_t(CountChar(ListSeparator, cleaned)) + 1, 0.0);
    ForEachListPart(cleaned, ListSeparator, [&](size_t index, const std::string& part) {
        const size_t slash = part.find('/');
        if (slash == std::string::npos) {
            double v = 0;
            // A decimal that does not parse stores 0 instead of raising.
            values[index] = TryParseDouble(part, v) ? v : 0.0;
            return;
        }
        int32_t num = 0, den = 0;
        const std::string numText = part.substr(0, slash), denText = part.substr(slash + 1);
        // Both halves of a fraction must parse as int32, and a half that does not raises
        // EImgMetaConversion.
        if (!TryParseInt32(numText, num)) throw EImgMetaConversion("\"" + numText + "\" is an invalid integer");
        if (!TryParseInt32(denText, den)) throw EImgMetaConversion("\"" + denText + "\" is an invalid integer");
        values[index] = double(num) / double(den);
    });
    // Every value is re-encoded by FloatToRational, so "3/4" is stored as the fraction that
    // function finds for 0.75.
    SetAsFloatArray(values);
}

// ---- TStringTag ----

std::string TStringTag::GetAsString() const {
    size_t n = RawData.size();
    while (n > 0 && RawData[n - 1] == 0) --n;
    std::string text(reinterpret_cast<const char*>(RawData.data()), n);
    // The lookup applies only with toDecodeValue, matching keys ignoring case.
    if (!LookupTable.empty() && DecodeValue()) text = ValueOfLookupKey(text, LookupTable, SameTextIgnoringCase);
    return text;
}

void TStringTag::SetAsString(const std::string& value) {
    if (value.empty()) {
        RawData.clear();
        Count = 0;
        return;
    }
    RawData.assign(value.begin(), value.end());
    // The terminating NUL is stored and counted: "abc" stores 4 bytes with Count 4.
    RawData.push_back(0);
    Count = int32_t(RawData.size());
}

// ---- TBinaryTag ----

std::string TBinaryTag::GetAsString() const {
    if (RawData.empty()) return {};
    // Only more than 10 bytes are truncated; exactly 10 print in full.
    const bool truncate = (Options & toTruncateLists) && RawData.size() > kTruncatedListLength;
    const size_t n = truncate ? kTruncatedListLength : RawData.size();
    std::string out;
    if (Options & toBinaryAsChars) {
        // Bytes 0x20..0x7F print as characters and all others as '.', with no separators between
        // them.
        for (size_t i = 0; i < n; ++i) out.push_back(RawData[i] >= 0x20 && RawData[i] <= 0x7F ? char(RawData[i]) : '.');
    } else {
        const bool lookup = !LookupTable.empty() && DecodeValue();
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) out.push_back(ListSeparator);
            const std::string text = std::to_string(RawData[i]);
            // Each byte prints in decimal, or through the lookup table when toDecodeValue is set.
            out += lookup ? ValueOfLookupKey(text, LookupTable, SameIntegerText) : text;
        }
    }
    if (truncate) {
        // The marker follows a separator, as in "1,...,10, [...]" or "abcdefghij, [...]".
        out.push_back(ListSeparator);
        out += " [...]";
    }
    return out;
}

void TBinaryTag::SetAsString(const std::string& value) {
    if (value.empty()) {
        RawData.clear();
        return;
    }
    std::vector<std::string> items;
    std::string item;
    for (char c : value) {
        // Both the separator and blanks split items, so "1 2,3" and "1, 2, 3" each give three
        // bytes. Empty items vanish.
        if (c == ListSeparator || c == ' ') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (!item.empty()) items.push_back(item);
    Count = int32_t(items.size());
    RawData.assign(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        int32_t v = 0;
        // An item that is not an integer, or lies outside 0..255, empties the whole tag instead of
        // raising.
        if (!TryParseInt32(items[i], v) || v < 0 || v > 255) {
            RawData.clear();
            Count = 0;
            return;
        }
        RawData[i] = uint8_t(v);
    }
}

}  // namespace imagemeta
