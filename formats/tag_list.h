#pragma once
// Tag lists and separators. A tag list is kept sorted, compares without
// regard to case, ignores duplicates and splits strictly at its one delimiter.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// The three separators, by the value of the setting "Separator".
inline constexpr char kTagSeparators[3] = {',', ';', ' '};
// The separator in force when the settings name none.
inline constexpr char kDefaultTagSeparator = ';';

class TagList {
public:
    explicit TagList(char delimiter) : delimiter_(delimiter) {}

    char Delimiter() const { return delimiter_; }
    size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](size_t i) const { return items_[i]; }
    const std::vector<std::string>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Inserts in order; an entry equal to one present (without regard to case)
    // leaves the list unchanged. Returns the index of the entry.
    size_t Add(std::string_view tag);
    // Index of the entry equal to `tag` without regard to case, or -1.
    int IndexOf(std::string_view tag) const;
    bool Contains(std::string_view tag) const { return IndexOf(tag) >= 0; }
    void Delete(size_t index);
    // Removes the entry equal to `tag` (without regard to case); false when absent.
    bool Remove(std::string_view tag);
    void Clear() { items_.clear(); }

    // The entries joined with the delimiter; entries holding the delimiter, a
    // double quote or a zero byte are quoted.
    std::string DelimitedText() const;
    // Clears the list and adds the pieces of `text` split at the delimiter.
    void SetDelimitedText(std::string_view text);
    // Adds the pieces of `text` split at the delimiter.
    void AddDelimitedText(std::string_view text);

private:
    char delimiter_;
    std::vector<std::string> items_;
};

TagList NewTagList(char Separator);
char DetectSeparator(std::string_view S);
std::string RemoveChar(std::string_view S, char C);
// `tags` in their order joined with `delimiter` by the tag-list rules (a tag
// holding the delimiter, a double quote or a zero byte is quoted).
std::string JoinDelimited(const std::vector<std::string>& tags, char delimiter);
std::string JoinDelimited(std::span<const std::string_view> tags, char delimiter);
// The pieces of `text` split at `delimiter` by the tag-list rules, in text order.
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter);

// ---- The one reading of a tag text. The index, the tag list of the selected
// documents, Find, the filter and the tag pipeline all read a document's tags
// through TagsOfText, and every tag text Morvel stores is made by TagTextOf,
// so that a tag it wrote reads back as the same tag wherever it is read.

// The tags of a text as a document holds it, in text order: cut at the
// separator found in it (DetectSeparator), quotes as in every tag list, each
// piece trimmed, empty pieces dropped. A tag may come more than once.
std::vector<std::string> SplitTagText(std::string_view text);
// The same tags as a tag list: sorted without regard to case, each tag once.
TagList TagsOfText(std::string_view text);

// A text that SplitTagText reads back as exactly `tags`, in their order (each
// trimmed, empty ones dropped). Joined with `separator` where that reads
// back; a lone tag that holds a space or a comma gets `separator` after it,
// so that it is not cut where it stands ("New York;"). Where the separator
// cannot carry the tags (a tag holding a separator that is found before it),
// they are joined with ";", quoted where needed, which always reads back.
std::string TagTextOf(const std::vector<std::string>& tags, char separator);

// The tags a user typed or pasted: cut at the separator in force and at every
// separator that is found before it in a document's text (";" before ","
// before a space), since a tag holding one of those could not be stored with
// the separator in force. A tag in double quotes stays whole, as in a tag
// list. Each piece trimmed, empty ones dropped, each tag once (without
// regard to case), in the order typed.
std::vector<std::string> TypedTags(std::string_view typed, char separator);

// A completed tag input: the new text and its selected tail, in bytes.
struct Completion {
    std::string Text;
    size_t SelStart = 0;
    size_t SelLength = 0;
    bool operator==(const Completion&) const = default;
};

// Completes `Typed` from the first candidate, in list order, that begins with
// it (compared with A..Z folded to a..z only). The typed part keeps the
// user's spelling, the added part is the candidate's and is selected, so
// typing on replaces it. Nothing (nullopt) when `Typed` is empty, when a
// candidate equals it (it is already complete) before any longer one fits,
// or when no candidate fits.
std::optional<Completion> AutoComplete(std::string_view Typed, std::span<const std::string> Candidates);

}  // namespace formats
