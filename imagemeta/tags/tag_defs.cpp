#include "imagemeta/tags/tag_defs.h"

#include "imagemeta/tags/tag.h"
#include "imagemeta/utils/errors.h"
#include "platform/ascii.h"

namespace imagemeta {

uint32_t TagElementSize(TTagType type) {
    switch (type) {
        case ttByte:
        case ttAscii:
        case ttSByte:
        case ttUndefined: return 1;
        case ttShort:
        case ttSShort: return 2;
        case ttLong:
        case ttSLong:
        case ttFloat:
        case ttIFD: return 4;
        case ttRational:
        case ttSRational:
        case ttDouble: return 8;
        default: return 0;
    }
}

namespace {

struct GroupNames {
    const char* shortName;
    const char* longName;
};

const GroupNames kGroupNames[kTagGroupCount] = {
    {"", ""},
    {"JFIF", "JPEG"},
    {"IFD0", "Primary"},
    {"IFD1", "Thumbnail"},
    {"EXIF", "EXIF"},
    {"INTEROP", "InterOperability"},
    {"GPS", "GPS"},
    {"MAKERNOTE", "Maker Notes"},
    {"MAKERNOTE_SUBIFD", "Maker Notes Subdir"},
    {"IPTC", "IPTC"},
};

}  // namespace

const char* GroupShortName(TTagGroup group) { return group < kTagGroupCount ? kGroupNames[group].shortName : ""; }
const char* GroupLongName(TTagGroup group) { return group < kTagGroupCount ? kGroupNames[group].longName : ""; }

TTagGroup GroupOfTagID(TagId id, int count, const std::function<TagId(int)>& idAt) {
    // Each step follows one entry; more steps than entries means a cycle.
    for (int step = 0; step <= count; ++step) {
        switch (DirectoryOf(id)) {
            case dirUnknown: return tgUnknown;
            case dirIFD0: return tgExifPrimary;
            case dirIFD1: return tgExifThumbnail;
            case dirExif: return tgExifSub;
            case dirGps: return tgExifGps;
            case dirMakerNote: return tgExifMakerNote;
            case dirInterop: return tgExifInterop;
            default: break;
        }
        int parent = -1;
        for (int i = 0; i < count; ++i)
            if (TagNumberOf(idAt(i)) == DirectoryOf(id)) {
                parent = i;
                break;
            }
        if (parent < 0) return tgUnknown;
        id = idAt(parent);
    }
    return tgUnknown;
}

TagFactory TagFactoryOfType(TTagType type) {
    switch (type) {
        case ttByte:
        case ttShort:
        case ttLong:
        case ttSByte:
        case ttSShort:
        case ttSLong: return &NewTagOf<TIntegerTag>;
        case ttAscii: return &NewTagOf<TStringTag>;
        case ttRational:
        case ttSRational: return &NewTagOf<TFloatTag>;
        case ttUndefined: return &NewTagOf<TBinaryTag>;
        case ttIFD: return &NewTagOf<TSubIFDTag>;
        default: return nullptr;
    }
}

void SplitQualifiedName(std::string_view name, std::string& group, std::string& tagName) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        group.clear();
        tagName = std::string(name);
    } else {
        group = std::string(name.substr(0, dot));
        tagName = std::string(name.substr(dot + 1));
    }
}

bool GroupNameMatches(TTagGroup group, std::string_view name) {
    const std::string n = platform::LowerAscii(name);
    return platform::LowerAscii(GroupShortName(group)) == n || platform::LowerAscii(GroupLongName(group)) == n;
}

TTagDef* TTagDefList::AddTag(TagId id, const std::string& name, TTagType type, uint16_t count,
                             const std::string& description, const std::string& lookupTable,
                             const std::string& formatString, TagFactory tagClass, bool flag) {
    if (!tagClass) tagClass = TagFactoryOfType(type);
    if (!tagClass) throw EImgMeta("[TTagDefList.AddTag] TagType not supported.");
    auto def = std::make_unique<TTagDef>();
    def->TagID = id;
    def->Name = name;
    def->TagType = type;
    def->Count = count;
    def->Description = description;
    def->LookupTable = lookupTable;
    def->FormatString = formatString;
    def->Flag = flag;
    def->Group = GetGroupOfTagID(id);
    def->TagClass = tagClass;
    items_.push_back(std::move(def));
    return items_.back().get();
}

#define MORVEL_TYPED_ADDER(Fn, Type)                                                                               \
    TTagDef* TTagDefList::Fn(TagId id, const std::string& name, uint16_t count, const std::string& description,    \
                             const std::string& lookupTable, const std::string& formatString, TagFactory tagClass, \
                             bool flag) {                                                                          \
        return AddTag(id, name, Type, count, description, lookupTable, formatString, tagClass, flag);              \
    }
MORVEL_TYPED_ADDER(AddByteTag, ttByte)
MORVEL_TYPED_ADDER(AddUShortTag, ttShort)
MORVEL_TYPED_ADDER(AddULongTag, ttLong)
MORVEL_TYPED_ADDER(AddURationalTag, ttRational)
MORVEL_TYPED_ADDER(AddBinaryTag, ttUndefined)
MORVEL_TYPED_ADDER(AddSLongTag, ttSLong)
MORVEL_TYPED_ADDER(AddSRationalTag, ttSRational)
#undef MORVEL_TYPED_ADDER

TTagDef* TTagDefList::AddStringTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                                   const std::string& lookupTable, TagFactory tagClass, bool flag) {
    return AddTag(id, name, ttAscii, count, description, lookupTable, "", tagClass, flag);
}

const TTagDef* TTagDefList::FindByID(TagId id) const {
    for (const auto& d : items_)
        if (d->TagID == id) return d.get();
    return nullptr;
}

const TTagDef* TTagDefList::FindByTagNumber(uint16_t number) const {
    for (const auto& d : items_)
        if (TagNumberOf(d->TagID) == number) return d.get();
    return nullptr;
}

const TTagDef* TTagDefList::FindByName(std::string_view name) const {
    std::string group, tagName;
    SplitQualifiedName(name, group, tagName);
    const std::string wanted = platform::LowerAscii(tagName);
    for (const auto& d : items_) {
        if (platform::LowerAscii(d->Name) != wanted) continue;
        if (group.empty() || GroupNameMatches(d->Group, group)) return d.get();
    }
    return nullptr;
}

int TTagDefList::IndexOfParent(TagId id) const { return IndexOfParentIn(items_, id); }

TTagGroup TTagDefList::GetGroupOfTagID(TagId id) const {
    return GroupOfTagID(id, Count(), [this](int i) { return items_[size_t(i)]->TagID; });
}

}  // namespace imagemeta
