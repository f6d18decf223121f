/*
 * Defines the IPTC dataset table, the TIptcData container and the tag classes that turn stored
 * IPTC values into display text and back. The rows of kIptcRows are built into one TTagDefList the
 * first time it is needed, and the TIptcData constructor forces that build. TIptcData holds the
 * tags together with the Photoshop image resource blocks. MarkAsRead takes a snapshot of each
 * tag's raw bytes and of each block, which Changed and TagChanged later compare against. The tag
 * classes keep several values joined by byte 1, dates as "yyyymmdd", times as "hhnnss" followed by
 * a zone, and the UTF-8 character set as an escape sequence, and they convert to display form only
 * in GetAsString and SetAsString.
 */
#include "imagemeta/iptc/iptc_data.h"

#include <algorithm>

#include "imagemeta/utils/errors.h"
#include "imagemeta/utils/format_settings.h"
#include "imagemeta/utils/value_helpers.h"
#include "imagemeta/utils/value_text.h"
#include "platform/ascii.h"
#include "platform/text_codec.h"

namespace imagemeta {

// The record goes in the high byte and the dataset in the low byte: record 2, dataset 25 gives tag
// number 0x0219 (537).
TagId IptcTagID(uint8_t record, uint8_t dataset) { return MakeTagID(dirIptc, uint16_t(record << 8 | dataset)); }

namespace {

// One dataset: maxLength is handed to the definition as its length, lookup holds comma-separated
// "value:text" pairs, and a null tagClass selects an unsigned-short definition instead of a string
// one.
struct IptcRow {
    uint8_t record;
    uint8_t dataset;
    const char* name;
    uint16_t maxLength;
    TagFactory tagClass;
    const char* description;
    const char* lookup;
};

// Factory pointer for tag class T, so that each row names its class in a few characters.
template <class T>
constexpr TagFactory C = &NewTagOf<T>;

const IptcRow kIptcRows[] = {
    {1, 90, "CodedCharacterSet", 32, C<TIptcCodedCharacterSetTag>, "Coded character set", ""},
    {2, 0, "RecordVersion", 1, nullptr, "Record version", ""},
    {2, 3, "ObjectType", 64, C<TIptcStringTag>, "Object type reference", ""},
    {2, 4, "ObjectAttr", 68, C<TIptcObjectAttrTag>, "Object attribute reference", ""},
    {2, 5, "ObjectName", 64, C<TIptcStringTag>, "Object name", ""},
    {2, 7, "EditStatus", 64, C<TIptcStringTag>, "Edit status", ""},
    {2, 8, "EditorialUpdate", 2, C<TIptcStringTag>, "Editorial update", ""},
    {2, 10, "Urgency", 1, C<TIptcUrgencyTag>, "Urgency", "0:reserved,1:most urgent,5:normal,8:least urgent,9:reserved"},
    {2, 12, "SubRef", 236, C<TIptcMultiStringTag>, "Subject reference", ""},
    {2, 15, "Category", 3, C<TIptcStringTag>, "Category", ""},
    {2, 20, "SuppCategory", 32, C<TIptcMultiStringTag>, "Supplemental category", ""},
    {2, 22, "FixtureID", 32, C<TIptcStringTag>, "Fixture ID", ""},
    {2, 25, "KeyWords", 64, C<TIptcMultiStringTag>, "Keywords", ""},
    {2, 26, "ContentLocCode", 3, C<TIptcMultiStringTag>, "Content location code", ""},
    {2, 27, "ContentLocName", 64, C<TIptcMultiStringTag>, "Content location name", ""},
    {2, 30, "ReleaseDate", 8, C<TIptcDateTag>, "Release date", ""},
    {2, 35, "ReleaseTime", 11, C<TIptcTimeTag>, "Release time", ""},
    {2, 37, "ExpireDate", 8, C<TIptcStringTag>, "Expiration date", ""},
    {2, 38, "ExpireTime", 11, C<TIptcStringTag>, "Expiration time", ""},
    {2, 40, "SpecialInstruct", 256, C<TIptcStringTag>, "Special instructions", ""},
    {2, 42, "ActionAdvised", 2, C<TIptcStringTag>, "Action advised", ""},
    {2, 45, "RefService", 65535, C<TIptcMultiStringTag>, "Reference service", ""},
    {2, 47, "RefDate", 65535, C<TIptcMultiStringTag>, "Reference date", ""},
    {2, 50, "RefNumber", 65535, C<TIptcMultiStringTag>, "Reference number", ""},
    {2, 55, "DateCreated", 8, C<TIptcDateTag>, "Date created", ""},
    {2, 60, "TimeCreated", 11, C<TIptcTimeTag>, "Time created", ""},
    {2, 62, "DigitizeDate", 8, C<TIptcDateTag>, "Digital creation date", ""},
    {2, 63, "DigitizeTime", 11, C<TIptcTimeTag>, "Digital creation time", ""},
    {2, 65, "OriginatingProgram", 32, C<TIptcStringTag>, "Originating program", ""},
    {2, 70, "ProgramVersion", 10, C<TIptcStringTag>, "Program version", ""},
    {2, 75, "ObjectCycle", 1, C<TIptcStringTag>, "Object cycle", "a:morning,p:evening,b:both"},
    {2, 80, "ByLine", 32, C<TIptcMultiStringTag>, "ByLine", ""},
    {2, 85, "ByLineTitle", 32, C<TIptcMultiStringTag>, "ByLine title", ""},
    {2, 90, "City", 32, C<TIptcStringTag>, "City", ""},
    {2, 92, "SubLocation", 32, C<TIptcStringTag>, "Sublocation", ""},
    {2, 95, "State", 32, C<TIptcStringTag>, "Province/State", ""},
    {2, 100, "LocationCode", 3, C<TIptcStringTag>, "Country/primary location code", ""},
    {2, 101, "LocationName", 64, C<TIptcStringTag>, "Country/primary location name", ""},
    {2, 103, "TransmissionRef", 32, C<TIptcStringTag>, "Original transmission reference", ""},
    {2, 105, "ImageHeadline", 256, C<TIptcStringTag>, "Image headline", ""},
    {2, 110, "ImageCredit", 32, C<TIptcStringTag>, "Image credit", ""},
    {2, 115, "Source", 32, C<TIptcStringTag>, "Source", ""},
    {2, 116, "Copyright", 128, C<TIptcStringTag>, "Copyright", ""},
    {2, 118, "Contact", 128, C<TIptcMultiStringTag>, "Contact", ""},
    {2, 120, "ImageCaption", 2000, C<TIptcStringTag>, "Image caption", ""},
    {2, 122, "ImageCaptionWriter", 32, C<TIptcStringTag>, "Image caption writer", ""},
    {2, 130, "ImageType", 2, C<TIptcStringTag>, "Image type", ""},
    {2, 131, "Orientation", 1, C<TIptcStringTag>, "Orientation", "P:Portrait,L:Landscape,S:Square"},
    {2, 135, "LangID", 3, C<TIptcStringTag>, "Language ID", ""},
};

// The caller owns the returned list. RecordVersion (2:0) is the only row with a null tagClass, so
// it is the only unsigned-short definition.
TTagDefList* BuildIptcTable() {
    auto* list = new TTagDefList;
    for (const IptcRow& r : kIptcRows) {
        const TagId id = IptcTagID(r.record, r.dataset);
        if (r.tagClass)
            list->AddStringTag(id, r.name, r.maxLength, r.description, r.lookup, r.tagClass, false);
        else
            list->AddUShortTag(id, r.name, r.maxLength, r.description, r.lookup, "", nullptr, false);
    }
    return list;
}

const char* const kMultiValueSeparator = ", ";
// Joins the values of a multi-value tag inside its stored string; GetAsString shows each one as
// kMultiValueSeparator.
const char kValueSeparator = '\x01';

}  // namespace

const TTagDefList& IptcTagDefs() {
    // A function-local static: it is built on the first call, safely even with concurrent first
    // calls, and is destroyed at program exit.
    static const std::unique_ptr<const TTagDefList> table(BuildIptcTable());
    return *table;
}

// The result is discarded; the call only makes sure the table exists before any tag is created
// from it.
void BuildIptcTagDefs() { (void)IptcTagDefs(); }

const TTagDef* FindIptcTagDef(TagId id) { return IptcTagDefs().FindByID(id); }

// ---- TIptcData ----

TIptcData::TIptcData() { BuildIptcTagDefs(); }

// read_ and StoredDatasets are left untouched, so Changed still compares against the last read
// state.
void TIptcData::Clear() {
    TagList.Clear();
    ImageResourceBlocks.clear();
}

void TIptcData::AddImageResourceBlock(uint16_t id, const std::string& name, const std::vector<uint8_t>& data) {
    auto block = std::make_unique<TAdobeImageResourceBlock>();
    block->ID = id;
    block->Name = name;
    block->Data = data;
    ImageResourceBlocks.push_back(std::move(block));
}

// The index is not checked and must lie in [0, ImageResourceBlockCount()).
void TIptcData::GetImageResourceBlock(int index, uint16_t& id, std::string& name, std::vector<uint8_t>& data) const {
    const TAdobeImageResourceBlock& b = *ImageResourceBlocks[size_t(index)];
    id = b.ID;
    name = b.Name;
    data = b.Data;
}

// A tag with an ID that is already present takes the old tag's place, keeping its index, so each
// ID appears in the list at most once.
int TIptcData::AddOrReplaceTag(std::unique_ptr<TTag> tag) {
    if (!tag) return -1;
    const int i = IndexOfTagID(tag->TagID);
    if (i >= 0) {
        TagList.Replace(i, std::move(tag));
        return i;
    }
    return TagList.Add(std::move(tag));
}

// Only multi-string tags take the extra value, which AddString cuts to MaxLength; for any other
// class this call does nothing.
void TIptcData::AppendValue(const TTag& tag, TTag& existing) {
    if (auto* multi = dynamic_cast<TIptcMultiStringTag*>(&existing)) multi->AddString(tag.GetAsString());
}

TTag* TIptcData::TagByID(TagId id) const {
    const int i = IndexOfTagID(id);
    return i < 0 ? nullptr : TagList.Items(i);
}

// Raw bytes are compared rather than display strings, so a change of date or time display format
// does not count as a change. Keying by TagID works because AddOrReplaceTag keeps IDs unique.
void TIptcData::MarkAsRead() {
    read_ = std::make_unique<ReadState>();
    for (int i = 0; i < TagCount(); ++i) read_->Values[TagByIndex(i)->TagID] = TagByIndex(i)->RawData;
    for (const auto& b : ImageResourceBlocks) read_->Blocks.emplace_back(b->ID, b->Name, b->Data);
}

// Without a snapshot every tag counts as changed, and so does any tag whose ID was absent at read
// time.
bool TIptcData::TagChanged(const TTag& tag) const {
    if (!read_) return true;
    const auto it = read_->Values.find(tag.TagID);
    return it == read_->Values.end() || it->second != tag.RawData;
}

// Differing counts reveal added or removed tags and blocks. Blocks are compared position by
// position, so reordering them also counts as a change. The first IPTC block is stored with empty
// Data, so edits to its content show up only through the tags.
bool TIptcData::Changed() const {
    if (!read_) return TagCount() > 0 || !ImageResourceBlocks.empty();
    if (size_t(TagCount()) != read_->Values.size() || ImageResourceBlocks.size() != read_->Blocks.size()) return true;
    for (int i = 0; i < TagCount(); ++i)
        if (TagChanged(*TagByIndex(i))) return true;
    for (size_t i = 0; i < ImageResourceBlocks.size(); ++i) {
        const auto& b = *ImageResourceBlocks[i];
        if (read_->Blocks[i] != std::make_tuple(b.ID, b.Name, b.Data)) return true;
    }
    return false;
}

// ---- tag classes ----

void TIptcStringTag::Create(const TTagDef& def, TTagOptions options) {
    TStringTag::Create(def, options);
    // The definition's Count becomes the byte limit that AddString cuts each value to.
    MaxLength = def.Count;
    Count = 1;
}

std::string TIptcCodedCharacterSetTag::GetAsString() const {
    const std::string stored = TStringTag::GetAsString();
    // Only this exact escape sequence is shown as "UTF8". Any other sequence is shown byte by byte
    // with spaces between the bytes and ESC spelled out, so "AB" becomes "A B".
    if (stored == "\x1B%G") return "UTF8";
    std::string out;
    for (char c : stored) {
        if (!out.empty()) out.push_back(' ');
        if (c == '\x1B')
            out += "ESC";
        else
            out.push_back(c);
    }
    return out;
}

void TIptcCodedCharacterSetTag::SetAsString(const std::string& value) {
    // "utf8" is matched in any letter case. Any other text is stored as given: the spaced form
    // that GetAsString produces is not turned back into bytes.
    TStringTag::SetAsString(platform::LowerAscii(value) == "utf8" ? std::string("\x1B%G") : value);
}

// "a\x01b" is shown as "a, b".
std::string TIptcMultiStringTag::GetAsString() const {
    std::string out;
    for (char c : TStringTag::GetAsString()) {
        if (c == kValueSeparator)
            out += kMultiValueSeparator;
        else
            out.push_back(c);
    }
    return out;
}

// The old values are dropped first, and an empty value leaves the tag empty. A value containing ",
// " is split, so "a, b" is stored as two values.
void TIptcMultiStringTag::SetAsString(const std::string& value) {
    TStringTag::SetAsString("");
    if (value.empty()) return;
    for (const std::string& part : Split(value, kMultiValueSeparator)) AddString(part);
}

void TIptcMultiStringTag::AddString(const std::string& value) {
    // Cut to the dataset's length, never inside a character.
    const std::string cut(platform::Utf8Prefix(value, size_t(std::max(MaxLength, 0))));
    // Appends the new value after the existing ones, with kValueSeparator between them.
    const std::string stored(TStringTag::GetAsString());
    TStringTag::SetAsString(stored.empty() ? cut : stored + kValueSeparator + cut);
}

void TIptcObjectAttrTag::AddString(const std::string& value) { TIptcMultiStringTag::AddString(value); }

// Empty text is accepted and clears the value. Anything else must parse as an integer from 0 to 9,
// otherwise EImgMeta is thrown and nothing is stored.
void TIptcUrgencyTag::SetAsString(const std::string& value) {
    int32_t v = 0;
    if (!value.empty() && (!TryParseInt32(value, v) || v < 0 || v > 9))
        throw EImgMeta("Tag \"Urgency\" can only contain one numeric character 0..9");
    TStringTag::SetAsString(value);
}

namespace {

// Returns -1 for a field that does not parse. substr may return fewer than n characters at the end
// of the text, which is why the callers check the length first.
int32_t Field(const std::string& text, size_t at, size_t n) {
    int32_t v = -1;
    return TryParseInt32(text.substr(at, n), v) ? v : -1;
}

}  // namespace

// Text "12345678" gives year 1234, month 56 and day 78; TryEncodeDate rejects that, so 0 is
// returned. The same happens for text shorter than 8 characters.
DateSerial TIptcDateTag::GetAsDate() const {
    const std::string text = TStringTag::GetAsString();
    DateSerial d = 0;
    if (text.size() < 8 || !TryEncodeDate(Field(text, 0, 4), Field(text, 4, 2), Field(text, 6, 2), d)) return 0;
    return d;
}

// Stores "yyyymmdd" whatever FormatString holds, so the raw value always has the stored form.
void TIptcDateTag::SetAsDate(DateSerial value) {
    TStringTag::SetAsString(FormatDateTime("yyyymmdd", value, ExifFormatSettings()));
}

// A non-empty FormatString overrides the settings' short date format. The reader sets it to
// "yyyymmdd" for the duration of one parse.
std::string TIptcDateTag::DateFormat() const {
    return FormatString.empty() ? ExifFormatSettings().ShortDateFormat : FormatString;
}

std::string TIptcDateTag::GetAsString() const {
    return FormatDateTime(DateFormat(), GetAsDate(), ExifFormatSettings());
}

void TIptcDateTag::SetAsString(const std::string& value) {
    const std::string format = DateFormat();
    // Both branches end in SetAsDate, so text in any accepted format is stored as "yyyymmdd".
    SetAsDate(format == "yyyymmdd" ? IptcTextToDate(value) : ScanDateTime(format, value, ExifFormatSettings()));
}

// Only the first six characters are read; a zone suffix is ignored and the milliseconds are 0.
DateSerial TIptcTimeTag::GetAsTime() const {
    const std::string text = TStringTag::GetAsString();
    DateSerial t = 0;
    if (text.size() < 6 || !TryEncodeTime(Field(text, 0, 2), Field(text, 2, 2), Field(text, 4, 2), 0, t)) return 0;
    return t;
}

void TIptcTimeTag::SetAsTime(DateSerial value) {
    // The zone suffix does not affect GetAsTime, which reads only the first six characters.
    TStringTag::SetAsString(FormatDateTime("hhnnss", value, ExifFormatSettings()) +
                            LocalTimeZoneText(platform::SystemClock()));
}

std::string TIptcTimeTag::TimeFormat() const {
    return FormatString.empty() ? ExifFormatSettings().LongTimeFormat : FormatString;
}

std::string TIptcTimeTag::GetAsString() const {
    return FormatDateTime(TimeFormat(), GetAsTime(), ExifFormatSettings());
}

void TIptcTimeTag::SetAsString(const std::string& value) {
    const std::string format = TimeFormat();
    // Both branches end in SetAsTime, so the stored value is always "hhnnss" followed by the
    // current local zone.
    SetAsTime(format == "hhnnss" ? IptcTextToTime(value) : ScanDateTime(format, value, ExifFormatSettings()));
}

}  // namespace imagemeta
