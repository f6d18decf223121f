/*
 * Computes a document's new tag text from its current tags, a remove/add change and an optional
 * size test, intersects tag lists, and strips one separator at each end of a keyword string.
 */
#include "app/core/tag_text.h"

#include "formats/tag_list.h"
#include "platform/text_compare.h"

namespace app {

ChangedTags ApplyTagChange(std::string_view Keywords, const TagChange& change, char Separator,
                           const TagTextFits& fits) {
    const formats::TagList before = formats::TagsOfText(Keywords);
    formats::TagList tags = before;
    for (const std::string& tag : change.remove) tags.Remove(platform::Trim(tag));

    ChangedTags result;
    auto fitsText = [&](const std::string& text) { return !fits || fits(text); };
    result.text = formats::TagTextOf(tags.Items(), Separator);
    // If even the text after removals does not fit, nothing can be written, so the result is
    // marked unfit.
    if (!fitsText(result.text)) {
        result.fits = false;
        return result;
    }
    for (const std::string& added : change.add) {
        const std::string_view tag = platform::Trim(added);
        if (tag.empty() || tags.Contains(tag)) continue;
        // Each addition is tried on a copy and kept only if the grown text fits; a later, shorter
        // tag can still fit after a longer one was left out.
        formats::TagList more = tags;
        more.Add(tag);
        std::string text = formats::TagTextOf(more.Items(), Separator);
        if (!fitsText(text)) {
            result.leftOut.emplace_back(tag);
            continue;
        }
        tags = std::move(more);
        result.text = std::move(text);
    }
    // Compared as tag lists, so a text that differs only in separator counts as unchanged.
    result.changed = tags.Items() != before.Items();
    return result;
}

std::vector<std::string> CommonTags(const std::vector<std::vector<std::string>>& TagsOfDocuments) {
    if (TagsOfDocuments.empty()) return {};
    formats::TagList common(formats::kDefaultTagSeparator);
    for (const std::string& tag : TagsOfDocuments.front()) common.Add(tag);
    // Stops once nothing is common; the intersection can only shrink.
    for (size_t i = 1; i < TagsOfDocuments.size() && !common.Empty(); ++i) {
        formats::TagList next(formats::kDefaultTagSeparator);
        for (const std::string& tag : TagsOfDocuments[i])
            if (common.Contains(tag)) next.Add(tag);
        common = std::move(next);
    }
    return common.Items();
}

std::string TrimTagSeparators(std::string_view Keywords) {
    auto isSeparator = [](char c) { return c == ' ' || c == ',' || c == ';'; };
    std::string_view s = Keywords;
    if (!s.empty() && isSeparator(s.front())) s.remove_prefix(1);
    if (!s.empty() && isSeparator(s.back())) s.remove_suffix(1);
    return std::string(s);
}

void TrimTagSeparators(formats::Info& Info) { Info.Keywords = TrimTagSeparators(Info.Keywords); }

}  // namespace app
