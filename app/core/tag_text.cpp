#include "app/core/tag_text.h"

#include "platform/text_compare.h"

namespace app {

formats::TagList SplitTags(std::string_view Text, char Separator) {
    formats::TagList tags(Separator);
    for (const std::string& piece : formats::SplitDelimited(Text, Separator)) {
        const std::string_view tag = platform::Trim(piece);
        if (!tag.empty()) tags.Add(tag);
    }
    return tags;
}

bool HoldsTag(const formats::TagList& Tags, std::string_view Tag) { return Tags.Contains(platform::Trim(Tag)); }

std::vector<std::string> CommonTags(const std::vector<std::string>& TagTexts, char Separator) {
    if (TagTexts.empty()) return {};
    formats::TagList common = SplitTags(TagTexts.front(), Separator);
    for (size_t i = 1; i < TagTexts.size() && !common.Empty(); ++i) {
        formats::TagList next(Separator);
        for (const std::string& tag : SplitTags(TagTexts[i], Separator))
            if (common.Contains(tag)) next.Add(tag);
        common = std::move(next);
    }
    return common.Items();
}

std::string MergeKeywords(std::string_view Keywords, std::string_view RemoveTags, std::string_view AddTags,
                          char Separator) {
    formats::TagList tags = SplitTags(Keywords, Separator);
    for (const std::string& tag : SplitTags(RemoveTags, Separator)) tags.Remove(tag);
    for (const std::string& tag : SplitTags(AddTags, Separator)) tags.Add(tag);
    return tags.DelimitedText();
}

namespace {

// A document's tags as the index splits them: at the separator found in the text.
formats::TagList TagsAsIndexed(std::string_view Keywords) {
    const std::string_view text = platform::Trim(Keywords);
    return SplitTags(text, formats::DetectSeparator(text));
}

}  // namespace

std::string SingleDocumentKeywords(std::string_view Keywords, const std::vector<std::string>& IndexedTags,
                                   std::string_view RemoveTags, std::string_view AddTags, char Separator) {
    formats::TagList result = SplitTags(AddTags, Separator);
    formats::TagList indexed(Separator);
    for (const std::string& tag : IndexedTags) indexed.Add(platform::Trim(tag));

    bool inStep = true;
    for (const std::string& tag : TagsAsIndexed(Keywords))
        if (!indexed.Contains(tag)) inStep = false;
    if (!inStep) {
        const formats::TagList removed = SplitTags(RemoveTags, Separator);
        for (const std::string& tag : SplitTags(Keywords, Separator))
            if (!indexed.Contains(tag) && !removed.Contains(tag)) result.Add(tag);
    }
    return result.DelimitedText();
}

std::string TrimTagSeparators(std::string_view Keywords) {
    auto isSeparator = [](char c) { return c == ' ' || c == ',' || c == ';'; };
    std::string_view s = Keywords;
    if (!s.empty() && isSeparator(s.front())) s.remove_prefix(1);
    if (!s.empty() && isSeparator(s.back())) s.remove_suffix(1);
    return std::string(s);
}

void TrimTagSeparators(formats::Info& Info) { Info.Keywords = TrimTagSeparators(Info.Keywords); }

bool SameTagsAsIndexed(std::string_view A, std::string_view B) {
    const formats::TagList a = TagsAsIndexed(A), b = TagsAsIndexed(B);
    if (a.Count() != b.Count()) return false;
    for (size_t i = 0; i < a.Count(); ++i)
        if (!platform::SameText(a[i], b[i])) return false;
    return true;
}

}  // namespace app
