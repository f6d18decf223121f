#pragma once
// TTagList: the owning list of the tags of one image, in insertion order.

#include <memory>
#include <vector>

#include "imagemeta/tags/tag.h"

namespace imagemeta {

class TTagList {
public:
    TTagList() = default;
    virtual ~TTagList() = default;
    TTagList(const TTagList&) = delete;
    TTagList& operator=(const TTagList&) = delete;

    int Count() const { return int(items_.size()); }
    TTag* Items(int index) const { return items_[size_t(index)].get(); }
    int Add(std::unique_ptr<TTag> tag);
    void Insert(int index, std::unique_ptr<TTag> tag);
    // Frees the tag at `index`.
    void Delete(int index);
    // Replaces the tag at `index`, freeing the old one.
    void Replace(int index, std::unique_ptr<TTag> tag);
    void Clear() { items_.clear(); }

    int IndexOfTagID(TagId id) const;
    int IndexOfParent(TagId id) const;
    virtual TTagGroup GetGroupOfTagID(TagId id) const;

    const std::vector<std::unique_ptr<TTag>>& items() const { return items_; }

private:
    std::vector<std::unique_ptr<TTag>> items_;
};

}  // namespace imagemeta
