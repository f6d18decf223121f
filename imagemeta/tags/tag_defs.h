#pragma once
// Tag identifiers, types, groups and options, and one row of a definition
// table (TTagDef); the table itself is TTagDefList (tag_def_list.h).
//
// A tag identifier holds the tag number in its low 16 bits and the number of
// the directory it lives in in its high 16 bits; a sub-directory's number is
// the tag number of the pointer tag that leads to it (UserComment, tag 9286
// of the Exif sub-directory 8769, is 0x87699286).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace imagemeta {

class TTag;

using TagId = uint32_t;

constexpr uint16_t TagNumberOf(TagId id) { return uint16_t(id & 0xFFFF); }
constexpr uint16_t DirectoryOf(TagId id) { return uint16_t(id >> 16); }
constexpr TagId MakeTagID(uint16_t directory, uint16_t tag) { return (TagId(directory) << 16) | tag; }

// Directory numbers.
inline constexpr uint16_t dirUnknown = 0x0000;
inline constexpr uint16_t dirIFD0 = 0x0001;
inline constexpr uint16_t dirIFD1 = 0x0002;
inline constexpr uint16_t dirExif = 0x8769;
inline constexpr uint16_t dirGps = 0x8825;
inline constexpr uint16_t dirInterop = 0xA005;
inline constexpr uint16_t dirMakerNote = 0x927C;
inline constexpr uint16_t dirIptc = 0x83BB;

// TIFF field types; a value outside 1..13 is kept as found but is no valid type.
using TTagType = uint8_t;
inline constexpr TTagType ttByte = 1;
inline constexpr TTagType ttAscii = 2;
inline constexpr TTagType ttShort = 3;
inline constexpr TTagType ttLong = 4;
inline constexpr TTagType ttRational = 5;
inline constexpr TTagType ttSByte = 6;
inline constexpr TTagType ttUndefined = 7;
inline constexpr TTagType ttSShort = 8;
inline constexpr TTagType ttSLong = 9;
inline constexpr TTagType ttSRational = 10;
inline constexpr TTagType ttFloat = 11;
inline constexpr TTagType ttDouble = 12;
inline constexpr TTagType ttIFD = 13;

// Bytes per element; 0 for no valid type.
uint32_t TagElementSize(TTagType type);

enum TTagGroup : uint8_t {
    tgUnknown,
    tgJFIF,
    tgExifPrimary,
    tgExifThumbnail,
    tgExifSub,
    tgExifInterop,
    tgExifGps,
    tgExifMakerNote,
    tgExifMakerNoteSub,
    tgIPTC,
};
inline constexpr int kTagGroupCount = 10;

const char* GroupShortName(TTagGroup group);
const char* GroupLongName(TTagGroup group);

using TTagOptions = uint8_t;
inline constexpr TTagOptions toBigEndian = 0x01;
inline constexpr TTagOptions toDecodeValue = 0x02;
inline constexpr TTagOptions toDefFlag = 0x04;
inline constexpr TTagOptions toTruncateLists = 0x08;
inline constexpr TTagOptions toBinaryAsChars = 0x10;
inline constexpr TTagOptions toVolatile = 0x20;

// A class reference of the tag family: makes an empty object of its class,
// which the virtual constructor TTag::Create then fills.
using TagFactory = std::unique_ptr<TTag> (*)();
template <class T>
std::unique_ptr<TTag> NewTagOf() {
    return std::make_unique<T>();
}

// One row of a definition table.
class TTagDef {
public:
    TagId TagID = 0;
    TTagGroup Group = tgUnknown;
    std::string Name;
    std::string Description;
    TTagType TagType = 0;
    uint16_t Count = 1;
    std::string LookupTable;
    std::string FormatString;
    TagFactory TagClass = nullptr;
    bool Flag = false;
};

// The group that an identifier's directory belongs to. Directories of other
// numbers take the group of the first of `count` entries (identifiers by
// index) whose tag number is the directory number; a chain of such entries
// that comes back to itself ends with tgUnknown.
TTagGroup GroupOfTagID(TagId id, int count, const std::function<TagId(int)>& idAt);

// Index of the first item whose tag number is the directory number of `id`, -1 for none.
template <class Items>
int IndexOfParentIn(const Items& items, TagId id) {
    for (size_t i = 0; i < items.size(); ++i)
        if (TagNumberOf(items[i]->TagID) == DirectoryOf(id)) return int(i);
    return -1;
}

// Splits a qualified name at its first dot: group part and tag name.
void SplitQualifiedName(std::string_view name, std::string& group, std::string& tagName);
bool GroupNameMatches(TTagGroup group, std::string_view name);

}  // namespace imagemeta
