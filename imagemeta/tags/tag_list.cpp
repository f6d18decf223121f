/*
 * Owns the tags of one image in a vector. Add appends and returns the new index, and lookups scan
 * in list order, so the first tag with a given identifier, or the first matching parent, wins.
 */
#include "imagemeta/tags/tag_list.h"

namespace imagemeta {

int TTagList::Add(std::unique_ptr<TTag> tag) {
    items_.push_back(std::move(tag));
    return int(items_.size()) - 1;
}

void TTagList::Insert(int index, std::unique_ptr<TTag> tag) { items_.insert(items_.begin() + index, std::move(tag)); }

void TTagList::Delete(int index) { items_.erase(items_.begin() + index); }

void TTagList::Replace(int index, std::unique_ptr<TTag> tag) { items_[size_t(index)] = std::move(tag); }

int TTagList::IndexOfTagID(TagId id) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->TagID == id) return int(i);
    return -1;
}

int TTagList::IndexOfParent(TagId id) const { return IndexOfParentIn(items_, id); }

TTagGroup TTagList::GetGroupOfTagID(TagId id) const {
    // The lambda lets GroupOfTagID follow the pointer tags held in this list.
    return GroupOfTagID(id, Count(), [this](int i) { return items_[size_t(i)]->TagID; });
}

}  // namespace imagemeta
