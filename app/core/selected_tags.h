#pragma once
// The tags of the documents highlighted in the document list, and what each
// tag command does to them. The window hands over the highlighted documents
// at every change of the selection and shows Shown(); a command asks here
// for its change and runs it over exactly those documents through the tag
// pipeline, which applies it to each document's own tags.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/tag_text.h"
#include "app/index/catalog.h"

namespace app {

class SelectedTags {
public:
    explicit SelectedTags(const Catalog& catalog) : catalog_(catalog) {}

    // The highlighted documents (full paths, in list order); the shown tags
    // are computed anew.
    void Select(std::vector<std::string> paths);
    // The index changed: the shown tags are computed anew.
    void Refresh();

    const std::vector<std::string>& Paths() const { return paths_; }
    bool HasDocuments() const { return !paths_.empty(); }
    // The tags every highlighted document carries, as the index knows them,
    // sorted without regard to case; none when nothing is highlighted.
    const std::vector<std::string>& Shown() const { return shown_; }
    bool Shows(std::string_view tag) const;

    // ---- The commands: what goes and what comes on every highlighted
    // document. Nothing when there is nothing to do.

    // Typed tags (cut as TypedTags cuts them): those not shown yet come.
    std::optional<TagChange> AddTyped(std::string_view typed, char separator) const;
    // The given entries of the tag list go.
    std::optional<TagChange> Delete(const std::vector<std::string>& entries) const;
    // The clipboard's tags come.
    std::optional<TagChange> Paste(std::string_view clipboard) const;
    // The shown tags go and the clipboard's tags come (a tag in both stays).
    std::optional<TagChange> Replace(std::string_view clipboard) const;
    // A tag of the pool comes; AlreadyTagged when the list shows it.
    struct PoolTag {
        bool AlreadyTagged = false;
        std::optional<TagChange> Change;
    };
    PoolTag AddPoolTag(std::string_view tag) const;

    // The text a copy puts on the tag clipboard: the shown tags ("" for none).
    std::string ClipboardText(char separator) const;

private:
    const Catalog& catalog_;
    std::vector<std::string> paths_;
    std::vector<std::string> shown_;
};

}  // namespace app
