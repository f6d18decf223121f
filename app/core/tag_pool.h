#pragma once
// The tag pool: the user's own tags, grouped in categories. A tree of byte
// texts (never re-encoded): categories on level 0, their tags on level 1; a
// pool file edited by hand may bring deeper levels, which are kept. Siblings
// stay sorted by platform::CompareText, ties in byte order.
//
// categoryOfTag is a lookup (trimmed tag text -> first category in pool
// order) rebuilt after every change and published as an immutable snapshot,
// so index work on other threads may call it while the pool changes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {

class TagPool {
public:
    class Node {
    public:
        const std::string& text() const { return text_; }
        const Node* parent() const { return parent_; }
        const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
        // 0 for a category, 1 for a tag, more for deeper nodes.
        int level() const;
        bool isCategory() const { return parent_ == nullptr; }
        // Unique within the process for the node's lifetime (drags carry it).
        uint64_t id() const { return id_; }

    private:
        friend class TagPool;
        std::string text_;
        Node* parent_ = nullptr;
        std::vector<std::unique_ptr<Node>> children_;
        uint64_t id_ = 0;
    };

    TagPool();
    ~TagPool();
    // The pool's nodes move; whoever is told of changes (setOnChange) stays
    // with the pool object and is told that its content was replaced.
    TagPool(TagPool&& other) noexcept;
    TagPool& operator=(TagPool&& other);
    TagPool(const TagPool&) = delete;
    TagPool& operator=(const TagPool&) = delete;

    bool empty() const { return roots_.empty(); }
    // Every node, at every level.
    size_t size() const;

    // Adds in sorted place and returns the new node. `parent` null: a category.
    const Node* add(const Node* parent, std::string text);
    // Removes the node with everything below it.
    void remove(const Node* node);
    // Moves the node with everything below it under `newParent`, in sorted place.
    void moveUnder(const Node* node, const Node* newParent);
    void clear();

    // Visits every node in pool order: each category, then its subtree.
    template <class F>
    void forEach(F&& visit) const {
        for (const auto& c : roots_) visitSubtree(*c, visit);
    }
    // The first node in pool order whose text is exactly `text`; null when none.
    const Node* findFirst(std::string_view text) const;
    const Node* findById(uint64_t id) const;

    // The category texts in pool order (the category nodes are the nodes of
    // level 0 that forEach visits).
    std::vector<std::string> categories() const;
    // The category of the first tag (level 1) in pool order whose trimmed
    // text equals the trimmed `tag`, with the same case; "" when none.
    std::string categoryOfTag(std::string_view tag) const;
    // A frozen copy of that lookup: callable on any thread, unaffected by
    // later changes of the pool (for an index rebuild on a worker thread).
    std::function<std::string(const std::string& tag)> categorySnapshot() const;

    // Called after every change of the pool (a batch load: once, at its end),
    // for what is made of the pool elsewhere (the index's categories).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // Counts every change; a view compares it to know when to rebuild.
    uint64_t revision() const { return revision_; }

    // Batch loading: nodes are added without rebuilding the lookup; call
    // endBatch() once at the end.
    void beginBatch() { batch_ = true; }
    void endBatch();

private:
    using Lookup = std::unordered_map<std::string, std::string>;

    template <class F>
    static void visitSubtree(const Node& n, F& visit) {
        visit(n);
        for (const auto& c : n.children_) visitSubtree(*c, visit);
    }
    Node* mutableNode(const Node* node);
    std::vector<std::unique_ptr<Node>>& siblingsOf(Node* parent);
    void insert(Node* parent, std::unique_ptr<Node> node);
    void changed();

    std::vector<std::unique_ptr<Node>> roots_;
    uint64_t revision_ = 0;
    bool batch_ = false;
    std::atomic<std::shared_ptr<const Lookup>> lookup_;
    std::function<void()> onChange_;
};

// Siblings' order: platform::CompareText, ties in byte order.
bool PoolTextLess(std::string_view a, std::string_view b);

}  // namespace app
