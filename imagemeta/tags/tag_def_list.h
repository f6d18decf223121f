#pragma once
// TTagDefList: a table of tag definitions (TTagDef rows), as the EXIF and
// IPTC tables and a maker-note reader keep them, looked up by identifier,
// tag number or name. A row added without a tag class gets the class of its
// type (TagFactoryOfType, tag.h).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imagemeta/tags/tag_defs.h"

namespace imagemeta {

class TTagDefList {
public:
    TTagDefList() = default;
    virtual ~TTagDefList() = default;
    TTagDefList(const TTagDefList&) = delete;
    TTagDefList& operator=(const TTagDefList&) = delete;

    // Appends a row; without a class the class of its type is taken. Types
    // without a class (0, FLOAT, DOUBLE, above 13) raise EImgMeta.
    TTagDef* AddTag(TagId id, const std::string& name, TTagType type, uint16_t count, const std::string& description,
                    const std::string& lookupTable, const std::string& formatString, TagFactory tagClass, bool flag);
    TTagDef* AddByteTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                        const std::string& lookupTable, const std::string& formatString, TagFactory tagClass,
                        bool flag);
    TTagDef* AddStringTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                          const std::string& lookupTable, TagFactory tagClass, bool flag);
    TTagDef* AddUShortTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                          const std::string& lookupTable, const std::string& formatString, TagFactory tagClass,
                          bool flag);
    TTagDef* AddULongTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                         const std::string& lookupTable, const std::string& formatString, TagFactory tagClass,
                         bool flag);
    TTagDef* AddURationalTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                             const std::string& lookupTable, const std::string& formatString, TagFactory tagClass,
                             bool flag);
    TTagDef* AddBinaryTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                          const std::string& lookupTable, const std::string& formatString, TagFactory tagClass,
                          bool flag);
    TTagDef* AddSLongTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                         const std::string& lookupTable, const std::string& formatString, TagFactory tagClass,
                         bool flag);
    TTagDef* AddSRationalTag(TagId id, const std::string& name, uint16_t count, const std::string& description,
                             const std::string& lookupTable, const std::string& formatString, TagFactory tagClass,
                             bool flag);

    const TTagDef* FindByID(TagId id) const;
    const TTagDef* FindByTagNumber(uint16_t number) const;
    // "Name" or "Group.Name", without regard to case.
    const TTagDef* FindByName(std::string_view name) const;
    int IndexOfParent(TagId id) const;
    virtual TTagGroup GetGroupOfTagID(TagId id) const;

    int Count() const { return int(items_.size()); }
    const TTagDef* Items(int index) const { return items_[size_t(index)].get(); }
    void Clear() { items_.clear(); }

    const std::vector<std::unique_ptr<TTagDef>>& items() const { return items_; }

private:
    std::vector<std::unique_ptr<TTagDef>> items_;
};

}  // namespace imagemeta
