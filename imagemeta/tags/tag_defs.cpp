/*
 * Holds the shared helpers of the tag tables and lists: byte sizes of TIFF field types, each
 * group's short and long names, and the group of a tag identifier. That group is found by walking
 * up through the pointer entries that lead to the identifier's directory. Qualified names are
 * split at their first dot, and the group part is matched case-insensitively against either group
 * name.
 */
#include "imagemeta/tags/tag_defs.h"

#include "imagemeta/utils/errors.h"
#include "platform/ascii.h"

namespace imagemeta {

// A value's byte length is this size times its count, so a RATIONAL with count 3 takes 8 * 3 = 24
// bytes. Type 0 and any value above 13 fall to the default and give 0.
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

// Indexed by TTagGroup, so the rows must stay in the enum's order; row 0 belongs to tgUnknown.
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
        // Example: 0x50000001 has directory 0x5000, which no case names. If an entry 0x00015000
        // exists, the walk moves to it, and its directory 1 gives tgExifPrimary.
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

// "a.b.c" gives group "a" and name "b.c"; a name with no dot clears the group.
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

}  // namespace imagemeta
