#pragma once
// The commands of the tag pool and its drag rules, on a TagPool. The window
// asks the questions, calls these and turns the outcome into its message;
// writing "keywords.dat" after an add or a delete is the window's next step.

#include <optional>
#include <string>
#include <string_view>

#include "app/core/tag_pool.h"

namespace app {

enum class PoolOutcome {
    Done,            // the pool changed
    Nothing,         // an empty answer, no selection: nothing to do, no message
    Unchanged,       // a drop that changes nothing
    BadName,         // "A tag or category cannot contain tabs or line breaks."
    CategoryExists,  // "Category already exists."
    TagExists,       // "This tag already exists."
};

struct PoolResult {
    PoolOutcome outcome = PoolOutcome::Nothing;
    const TagPool::Node* node = nullptr;  // the node added or moved
};

// A name from an input box or a tag-list drop: leading spaces and TABs go
// (the file would read them as levels). Null when what is left holds a TAB,
// CR, LF or another control character, which the file cannot keep in a name.
std::optional<std::string> PoolName(std::string_view answer);

// A category named `answer`, unless any node already has exactly that text.
PoolResult AddCategoryToPool(TagPool& pool, std::string_view answer);
// A tag named `answer` under the selected category, unless the first node
// of that text in pool order is a tag. Nothing when `selected` is no category.
PoolResult AddTagToPool(TagPool& pool, const TagPool::Node* selected, std::string_view answer);
// Deletes the selected node with everything below it (asked for before).
PoolResult DeleteItemFromPool(TagPool& pool, const TagPool::Node* selected);

// The pool menu's items "Add category", "Add tag", "Delete item".
struct PoolMenuState {
    bool addCategory = true;
    bool addTag = false;
    bool deleteItem = false;
};
// The states for a selection; null for a node below level 1, which leaves
// the items as they are.
std::optional<PoolMenuState> PoolMenuStateFor(const TagPool::Node* selected);

// A node dragged inside the pool: only a node that is no category, dropped
// on another node that is a category, moves (under it, in sorted place).
bool PoolNodeMoves(const TagPool::Node* dragged, const TagPool::Node* target);
PoolResult DropPoolNode(TagPool& pool, const TagPool::Node* dragged, const TagPool::Node* target);

// An entry of the tag list dragged over the pool: accepted when it makes a
// valid name that no node of the pool has exactly.
bool AcceptsTagListEntry(const TagPool& pool, std::string_view entry);
// The entry dropped on a category becomes a tag there.
PoolResult DropTagListEntry(TagPool& pool, const TagPool::Node* target, std::string_view entry);

}  // namespace app
