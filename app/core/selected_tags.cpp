/*
 * Keeps the tags common to the selected documents and turns the user's edits into TagChange values
 * holding tags to delete and tags to add. Select stores the paths and Refresh rebuilds shown_ from
 * the catalog; shown_ changes only there. The edit methods read shown_ and return nothing when no
 * document is selected or nothing would change.
 */
#include "app/core/selected_tags.h"

#include "platform/text_compare.h"

namespace app {

void SelectedTags::Select(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    Refresh();
}

void SelectedTags::Refresh() {
    std::vector<std::vector<std::string>> tags;
    tags.reserve(paths_.size());
    for (const std::string& path : paths_) {
        tags.push_back(catalog_.TagsOfDocument(path));
        // Stops reading further documents once one has no tags, since CommonTags then has nothing
        // to share.
        if (tags.back().empty()) break;  // nothing can be common any more
    }
    shown_ = CommonTags(tags);
}

bool SelectedTags::Shows(std::string_view tag) const {
    // The tag is trimmed before the comparison; the shown tags are compared with
    // platform::SameText.
    const std::string_view trimmed = platform::Trim(tag);
    for (const std::string& shown : shown_)
        if (platform::SameText(shown, trimmed)) return true;
    return false;
}

std::optional<TagChange> SelectedTags::AddTyped(std::string_view typed, char separator) const {
    if (!HasDocuments()) return std::nullopt;
    TagChange change;
    for (std::string& tag : formats::TypedTags(typed, separator))
        if (!Shows(tag)) change.add.push_back(std::move(tag));
    if (change.add.empty()) return std::nullopt;
    return change;
}

std::optional<TagChange> SelectedTags::Delete(const std::vector<std::string>& entries) const {
    if (!HasDocuments() || entries.empty()) return std::nullopt;
    // The entries are deleted as given, with nothing added.
    return TagChange{entries, {}};
}

std::optional<TagChange> SelectedTags::Paste(std::string_view clipboard) const {
    if (!HasDocuments()) return std::nullopt;
    TagChange change{{}, formats::TagsOfText(clipboard).Items()};
    if (change.add.empty()) return std::nullopt;
    return change;
}

std::optional<TagChange> SelectedTags::Replace(std::string_view clipboard) const {
    if (!HasDocuments()) return std::nullopt;
    // Deletes every shown tag and adds the clipboard's; an empty clipboard gives no change, so the
    // shown tags are never removed without something put in their place.
    TagChange change{shown_, formats::TagsOfText(clipboard).Items()};
    if (change.add.empty()) return std::nullopt;
    return change;
}

SelectedTags::PoolTag SelectedTags::AddPoolTag(std::string_view tag) const {
    PoolTag result;
    const std::string_view trimmed = platform::Trim(tag);
    if (!HasDocuments() || trimmed.empty()) return result;
    // An already shown tag sets AlreadyTagged and leaves Change empty, so the caller can tell it
    // apart from an empty or unselected case.
    if (Shows(trimmed)) {
        result.AlreadyTagged = true;
        return result;
    }
    result.Change = TagChange{{}, {std::string(trimmed)}};
    return result;
}

std::string SelectedTags::ClipboardText(char separator) const { return formats::TagTextOf(shown_, separator); }

}  // namespace app
