/*
 * Holds the tag pool as a tree of owned nodes with siblings sorted by PoolTextLess; callers get
 * const pointers that mutating calls convert back after checking membership. Every add, remove,
 * move or clear ends in changed(), which bumps the revision, rebuilds the tag-to-category map and
 * calls the callback. In a batch, nodes are appended unsorted and publishing waits until endBatch
 * sorts every level. The map is swapped atomically as an immutable shared object, so readers keep
 * the snapshot they loaded.
 */
#include "app/core/tag_pool.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text_compare.h"

namespace app {

namespace {

// Shared by all pools; relaxed ordering suffices because only distinct values matter.
std::atomic<uint64_t> nextNodeId{1};

const std::string& Text(const std::unique_ptr<TagPool::Node>& n) { return n->text(); }
const std::string& Text(const TagPool::Node* n) { return n->text(); }

}  // namespace

bool PoolTextLess(std::string_view a, std::string_view b) { return platform::TextSortsBefore(a, b); }

int TagPool::Node::level() const {
    int l = 0;
    for (const Node* p = parent_; p; p = p->parent_) ++l;
    return l;
}

TagPool::TagPool() { lookup_.store(std::make_shared<const Lookup>()); }
TagPool::~TagPool() = default;

// The revision is one past the source's so watchers see a change; onChange_ stays behind, and
// clearing the source publishes an empty lookup there.
TagPool::TagPool(TagPool&& other) noexcept
        : roots_(std::move(other.roots_)), revision_(other.revision_ + 1), batch_(false) {
    lookup_.store(other.lookup_.load());
    other.clear();
}

// Takes the source's published lookup instead of rebuilding it, so changed() is skipped and the
// callback is called directly.
TagPool& TagPool::operator=(TagPool&& other) {
    if (this != &other) {
        roots_ = std::move(other.roots_);
        batch_ = false;
        lookup_.store(other.lookup_.load());
        ++revision_;
        other.clear();
        if (onChange_) onChange_();
    }
    return *this;
}

size_t TagPool::size() const {
    size_t n = 0;
    forEach([&](const Node&) { ++n; });
    return n;
}

TagPool::Node* TagPool::mutableNode(const Node* node) {
    // Only nodes of this pool are ever handed out, so a const_cast is sound;
    // the check keeps a node of another pool out.
    if (!node) throw std::invalid_argument("no node");
    // Membership is checked at the root: binary-search the sorted roots for equal texts, then
    // compare addresses.
    const Node* root = node;
    while (root->parent_) root = root->parent_;
    // Batch roots are unsorted, so the search would be meaningless and the check is skipped.
    if (!batch_) {
        const auto range = std::equal_range(roots_.begin(), roots_.end(), root, [](const auto& a, const auto& b) {
            return PoolTextLess(Text(a), Text(b));
        });
        if (std::none_of(range.first, range.second, [&](const auto& r) { return r.get() == root; }))
            throw std::invalid_argument("node is not part of this pool");
    }
    return const_cast<Node*>(node);
}

std::vector<std::unique_ptr<TagPool::Node>>& TagPool::siblingsOf(Node* parent) {
    return parent ? parent->children_ : roots_;
}

void TagPool::insert(Node* parent, std::unique_ptr<Node> node) {
    node->parent_ = parent;
    auto& siblings = siblingsOf(parent);
    if (batch_) {
        siblings.push_back(std::move(node));  // sorted once by endBatch()
        return;
    }
    // After any equal texts: an added node goes behind its equals.
    const auto at = std::upper_bound(siblings.begin(), siblings.end(), node->text_,
                                     [](const std::string& t, const auto& n) { return PoolTextLess(t, n->text_); });
    siblings.insert(at, std::move(node));
}

const TagPool::Node* TagPool::add(const Node* parent, std::string text) {
    Node* p = parent ? mutableNode(parent) : nullptr;
    auto node = std::make_unique<Node>();
    node->text_ = std::move(text);
    node->id_ = nextNodeId.fetch_add(1, std::memory_order_relaxed);
    const Node* added = node.get();
    insert(p, std::move(node));
    changed();
    return added;
}

void TagPool::remove(const Node* node) {
    Node* n = mutableNode(node);
    auto& siblings = siblingsOf(n->parent_);
    // Erasing the owning pointer destroys the whole subtree.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == n; }));
    changed();
}

void TagPool::moveUnder(const Node* node, const Node* newParent) {
    Node* n = mutableNode(node);
    Node* p = newParent ? mutableNode(newParent) : nullptr;
    // Meeting the node while climbing from the new parent means the target lies inside the node's
    // own subtree.
    for (const Node* a = p; a; a = a->parent_)
        if (a == n) throw std::invalid_argument("a node cannot move below itself");
    auto& siblings = siblingsOf(n->parent_);
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == n; });
    std::unique_ptr<Node> owned = std::move(*it);
    siblings.erase(it);
    insert(p, std::move(owned));
    changed();
}

void TagPool::clear() {
    roots_.clear();
    changed();
}

const TagPool::Node* TagPool::findFirst(std::string_view text) const {
    const Node* found = nullptr;
    // Pool order; the first match wins.
    forEach([&](const Node& n) {
        // forEach cannot stop early, so this guard keeps the first hit.
        if (!found && n.text_ == text) found = &n;
    });
    return found;
}

const TagPool::Node* TagPool::findById(uint64_t id) const {
    const Node* found = nullptr;
    forEach([&](const Node& n) {
        if (n.id_ == id) found = &n;
    });
    return found;
}

std::vector<std::string> TagPool::categories() const {
    std::vector<std::string> out;
    out.reserve(roots_.size());
    for (const auto& c : roots_) out.push_back(c->text_);
    return out;
}

std::string TagPool::categoryOfTag(std::string_view tag) const {
    const std::shared_ptr<const Lookup> lookup = lookup_.load(std::memory_order_acquire);
    const auto it = lookup->find(std::string(platform::Trim(tag)));
    return it == lookup->end() ? std::string() : it->second;
}

std::function<std::string(const std::string&)> TagPool::categorySnapshot() const {
    // The lambda owns a shared_ptr to the current map, which later changes replace but never
    // modify.
    return [lookup = lookup_.load(std::memory_order_acquire)](const std::string& tag) {
        const auto it = lookup->find(std::string(platform::Trim(tag)));
        return it == lookup->end() ? std::string() : it->second;
    };
}

void TagPool::endBatch() {
    batch_ = false;
    // Stable: equal texts keep the order in which they were added.
    auto sortLevel = [](auto& self, std::vector<std::unique_ptr<Node>>& siblings) -> void {
        std::stable_sort(siblings.begin(), siblings.end(),
                         [](const auto& a, const auto& b) { return PoolTextLess(a->text_, b->text_); });
        for (auto& s : siblings) self(self, s->children_);
    };
    sortLevel(sortLevel, roots_);
    changed();
}

void TagPool::changed() {
    ++revision_;
    if (batch_) return;
    auto lookup = std::make_shared<Lookup>();
    // Only level-1 nodes become keys; emplace skips a key already present, so a tag under two
    // categories maps to the earlier one.
    for (const auto& category : roots_)
        for (const auto& tag : category->children_)
            lookup->emplace(std::string(platform::Trim(tag->text_)), category->text_);  // first one stays
    // Release pairs with the readers' acquire loads, so the map is fully built before they can see
    // it.
    lookup_.store(std::move(lookup), std::memory_order_release);
    if (onChange_) onChange_();
}

}  // namespace app
