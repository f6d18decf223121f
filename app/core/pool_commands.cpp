/*
 * Turns input-box answers and drops into TagPool changes, each reporting a PoolResult. PoolName
 * cleans and checks a name before any command uses it. Each command checks the selection, the name
 * and duplicates before touching the pool. Every outcome other than Done therefore leaves the pool
 * as it was. PoolMenuStateFor and PoolNodeMoves only inspect nodes.
 */
#include "app/core/pool_commands.h"

#include <algorithm>

#include "app/core/pool_file.h"

namespace app {

// Only leading blanks go: "  Music " becomes "Music ", and an all-blank answer becomes "", which
// the commands treat as Nothing.
std::optional<std::string> PoolName(std::string_view answer) {
    const size_t start = answer.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::string();
    const std::string_view name = answer.substr(start);
    // TAB, CR, LF and other control characters would not read back.
    if (name.find_first_of("\t\r\n") != std::string_view::npos || std::any_of(name.begin(), name.end(), IsControl))
        return std::nullopt;
    return std::string(name);
}

PoolResult AddCategoryToPool(TagPool& pool, std::string_view answer) {
    const auto name = PoolName(answer);
    if (!name) return {PoolOutcome::BadName};
    if (name->empty()) return {PoolOutcome::Nothing};
    // Any node with exactly that text blocks the category, whether tag or category.
    if (pool.findFirst(*name)) return {PoolOutcome::CategoryExists};
    return {PoolOutcome::Done, pool.add(nullptr, *name)};
}

PoolResult AddTagToPool(TagPool& pool, const TagPool::Node* selected, std::string_view answer) {
    // The selection is checked before the name, so a bad name typed with no category selected
    // gives Nothing, not BadName.
    if (!selected || !selected->isCategory()) return {PoolOutcome::Nothing};
    const auto name = PoolName(answer);
    if (!name) return {PoolOutcome::BadName};
    if (name->empty()) return {PoolOutcome::Nothing};
    // Only the first node of that text counts: a category of the name does not stop the tag.
    if (const TagPool::Node* first = pool.findFirst(*name); first && !first->isCategory())
        return {PoolOutcome::TagExists};
    return {PoolOutcome::Done, pool.add(selected, *name)};
}

PoolResult DeleteItemFromPool(TagPool& pool, const TagPool::Node* selected) {
    if (!selected) return {PoolOutcome::Nothing};
    pool.remove(selected);
    return {PoolOutcome::Done};
}

std::optional<PoolMenuState> PoolMenuStateFor(const TagPool::Node* selected) {
    // No selection allows only a category. A level-0 node allows all three items, and a level-1
    // node allows adding a category and deleting.
    if (!selected) return PoolMenuState{true, false, false};
    switch (selected->level()) {
        case 0: return PoolMenuState{true, true, true};
        case 1: return PoolMenuState{true, false, true};
        default: return std::nullopt;
    }
}

bool PoolNodeMoves(const TagPool::Node* dragged, const TagPool::Node* target) {
    // Only a tag dropped on a category moves; any null node refuses the move.
    return dragged && target && dragged != target && !dragged->isCategory() && target->isCategory();
}

PoolResult DropPoolNode(TagPool& pool, const TagPool::Node* dragged, const TagPool::Node* target) {
    if (!PoolNodeMoves(dragged, target)) return {PoolOutcome::Unchanged};
    pool.moveUnder(dragged, target);
    return {PoolOutcome::Done, dragged};
}

bool AcceptsTagListEntry(const TagPool& pool, std::string_view entry) {
    const auto name = PoolName(entry);
    // Any existing node of that text refuses the entry, which is stricter than AddTagToPool.
    return name && !name->empty() && !pool.findFirst(*name);
}

PoolResult DropTagListEntry(TagPool& pool, const TagPool::Node* target, std::string_view entry) {
    if (!target || !target->isCategory()) return {PoolOutcome::Unchanged};
    if (!AcceptsTagListEntry(pool, entry)) return {PoolOutcome::Unchanged};
    // PoolName succeeds here, because AcceptsTagListEntry has just accepted the same entry.
    return {PoolOutcome::Done, pool.add(target, *PoolName(entry))};
}

}  // namespace app
