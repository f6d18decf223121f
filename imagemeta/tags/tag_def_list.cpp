/*
 * Holds tag definitions in the order they were added and looks them up by ID, by tag number, or by
 * name with an optional group. Each lookup scans linearly and returns the first match. AddTag
 * fills a definition, takes its group from the ID through this list, and falls back to the type's
 * default tag class. The typed adders only fix the type. The list owns each definition through
 * unique_ptr, so the raw pointers it returns stay valid as more definitions are added.
 */
#include "imagemeta/tags/tag_def_list.h"

#include "imagemeta/tags/tag.h"
#include "imagemeta/utils/errors.h"
#include "platform/ascii.h"

namespace imagemeta {

TTagDef* TTagDefList::AddTag(TagId id, const std::string& name, TTagType type, uint16_t count,
                             const std::string& description, const std::string& lookupTable,
                             const std::string& formatString, TagFactory tagClass, bool flag) {
    // A type that TagFactoryOfType maps to nothing raises EImgMeta before anything is added.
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
    // The group is computed before the new definition is appended, so GetGroupOfTagID sees only
    // earlier entries.
    def->Group = GetGroupOfTagID(id);
    def->TagClass = tagClass;
    items_.push_back(std::move(def));
    return items_.back().get();
}

// Each generated adder passes its fixed type on to AddTag.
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
    // String definitions never carry a format string.
    return AddTag(id, name, ttAscii, count, description, lookupTable, "", tagClass, flag);
}

const TTagDef* TTagDefList::FindByID(TagId id) const {
    // When IDs repeat, the definition added first wins.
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
    // Names compare ASCII case-insensitively. A group prefix, when given, must also pass
    // GroupNameMatches; without one, any group is accepted.
    const std::string wanted = platform::LowerAscii(tagName);
    for (const auto& d : items_) {
        if (platform::LowerAscii(d->Name) != wanted) continue;
        if (group.empty() || GroupNameMatches(d->Group, group)) return d.get();
    }
    return nullptr;
}

int TTagDefList::IndexOfParent(TagId id) const { return IndexOfParentIn(items_, id); }

TTagGroup TTagDefList::GetGroupOfTagID(TagId id) const {
    // GroupOfTagID reads the IDs through an index callback over all current definitions.
    return GroupOfTagID(id, Count(), [this](int i) { return items_[size_t(i)]->TagID; });
}

}  // namespace imagemeta
