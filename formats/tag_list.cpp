/*
 * Implements the sorted, case-insensitive tag list and the delimited text rules behind it.
 * JoinDelimited quotes a piece that holds the delimiter, a double quote or a zero byte, doubling
 * inner quotes, and SplitAtAny undoes that. The tag-text functions are built on this pair.
 * SplitTagText splits at the separator DetectSeparator finds and trims each piece, and TagTextOf
 * only returns a text that SplitTagText reads back unchanged. TypedTags cuts at several separators
 * in one pass, and AutoComplete matches a typed prefix against candidates.
 */
#include "formats/tag_list.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/text_compare.h"

namespace formats {

// The binary search relies on items_ staying sorted by CompareText, which every insert here keeps.
// A tag that compares equal returns the index of the stored entry and keeps the stored spelling.
size_t TagList::Add(std::string_view tag) {
    auto it = std::lower_bound(items_.begin(), items_.end(), tag, [](const std::string& a, std::string_view b) {
        return platform::CompareText(a, b) < 0;
    });
    if (it != items_.end() && platform::CompareText(*it, tag) == 0) return size_t(it - items_.begin());
    it = items_.insert(it, std::string(tag));
    return size_t(it - items_.begin());
}

int TagList::IndexOf(std::string_view tag) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), tag, [](const std::string& a, std::string_view b) {
        return platform::CompareText(a, b) < 0;
    });
    if (it != items_.end() && platform::CompareText(*it, tag) == 0) return int(it - items_.begin());
    return -1;
}

void TagList::Delete(size_t index) {
    // An index past the end is ignored rather than thrown on.
    if (index < items_.size()) items_.erase(items_.begin() + long(index));
}

bool TagList::Remove(std::string_view tag) {
    const int i = IndexOf(tag);
    if (i < 0) return false;
    Delete(size_t(i));
    return true;
}

std::string TagList::DelimitedText() const { return JoinDelimited(items_, delimiter_); }

std::string JoinDelimited(const std::vector<std::string>& tags, char delimiter) {
    const std::vector<std::string_view> views(tags.begin(), tags.end());
    return JoinDelimited(views, delimiter);
}

std::string JoinDelimited(std::span<const std::string_view> tags, char delimiter) {
    // A lone empty tag is written as "" because plain empty text would split back into no pieces.
    // SplitAtAny reads "" as one empty piece.
    if (tags.size() == 1 && tags[0].empty()) return "\"\"";
    size_t length = 0;
    // This counts each tag plus one delimiter, so quoting can exceed it; the reserve is only a
    // size hint.
    for (std::string_view s : tags) length += s.size() + 1;
    std::string out;
    out.reserve(length);
    // The texts of a long list may lie anywhere in memory: those some way
    // ahead are fetched (both ends) while one is copied.
    constexpr size_t kAhead = 32;
    for (size_t i = 0; i < tags.size(); ++i) {
        // Empty texts are skipped because data() + size() - 1 would point before their start.
        if (i + kAhead < tags.size() && !tags[i + kAhead].empty()) {
            const std::string_view ahead = tags[i + kAhead];
            __builtin_prefetch(ahead.data());
            __builtin_prefetch(ahead.data() + ahead.size() - 1);
        }
        if (i) out.push_back(delimiter);
        const std::string_view s = tags[i];
        // With ';' as delimiter, a;b becomes "a;b" and ab"c becomes "ab""c".
        const bool quote = s.find(delimiter) != s.npos || s.find('"') != s.npos || s.find('\0') != s.npos;
        if (!quote) {
            out += s;
            continue;
        }
        out.push_back('"');
        for (char c : s) {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    return out;
}

namespace {

// SplitDelimited with any of the delimiters cutting.
std::vector<std::string> SplitAtAny(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    // Empty text yields no pieces, while ";" yields two empty ones.
    if (text.empty()) return pieces;
    size_t i = 0;
    while (true) {
        std::string piece;
        // A quote opens a quoted piece only at the piece's start; elsewhere it is kept as a
        // literal character.
        if (i < text.size() && text[i] == '"') {
            // Quoted: runs to the next quote that is not doubled.
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        piece.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece.push_back(text[i++]);
            }
        }
        // Unquoted text, or whatever follows a closing quote, up to the delimiter.
        const size_t cut = std::min(text.find_first_of(delimiters, i), text.size());
        piece.append(text.substr(i, cut - i));
        i = cut;
        pieces.push_back(std::move(piece));
        if (i >= text.size()) break;
        // For example, a; gives the pieces a and an empty one.
        ++i;  // the delimiter; one at the very end gives an empty last piece
    }
    return pieces;
}

}  // namespace

std::vector<std::string> SplitDelimited(std::string_view text, char delimiter) {
    return SplitAtAny(text, std::string_view(&delimiter, 1));
}

void TagList::AddDelimitedText(std::string_view text) {
    for (const auto& p : SplitDelimited(text, delimiter_)) Add(p);
}

void TagList::SetDelimitedText(std::string_view text) {
    items_.clear();
    AddDelimitedText(text);
}

TagList NewTagList(char Separator) { return TagList(Separator); }

std::vector<std::string> SplitTagText(std::string_view text) {
    const std::string_view trimmed = platform::Trim(text);
    std::vector<std::string> tags;
    // The separator is detected on the trimmed text, and each piece is trimmed again after the
    // split, so a quoted piece with outer spaces loses them too.
    for (std::string& piece : SplitDelimited(trimmed, DetectSeparator(trimmed))) {
        const std::string_view tag = platform::Trim(piece);
        if (tag.empty()) continue;
        // The piece is moved when trimming removed nothing, and copied from the trimmed view
        // otherwise.
        if (tag.size() == piece.size())
            tags.push_back(std::move(piece));
        else
            tags.emplace_back(tag);
    }
    return tags;
}

TagList TagsOfText(std::string_view text) {
    // The list's delimiter is the separator found in the text, so DelimitedText writes it back
    // with that same separator.
    TagList tags(DetectSeparator(platform::Trim(text)));
    for (const std::string& tag : SplitTagText(text)) tags.Add(tag);
    return tags;
}

std::string TagTextOf(const std::vector<std::string>& tags, char separator) {
    std::vector<std::string> trimmed;
    trimmed.reserve(tags.size());
    for (const std::string& tag : tags)
        if (const std::string_view t = platform::Trim(tag); !t.empty()) trimmed.emplace_back(t);
    if (trimmed.empty()) return {};
    std::string text;
    // Suppose separator is ' ' and the tags are a,b and c. Joining with ' ' gives a,b c, which
    // reads back as a and b c, so the attempt fails. The ';' pass then gives a,b;c, which reads
    // back correctly.
    for (const char with : {separator, ';'}) {
        text = JoinDelimited(trimmed, with);
        if (SplitTagText(text) == trimmed) return text;
        // A trailing space would be trimmed away before detection, so only ';' or ',' is appended.
        // For example, New York with ';' becomes New York; and reads back as one tag.
        if (trimmed.size() == 1 && with != ' ') {
            text.push_back(with);
            if (SplitTagText(text) == trimmed) return text;
        }
    }
    return text;  // not reached: ";" carries any trimmed tags
}

std::vector<std::string> TypedTags(std::string_view typed, char separator) {
    // Cut at all of them in one pass, so that a tag in double quotes stays
    // whole, as in a stored tag text ("New York" with the space in force).
    std::string cuts;
    // Cuts become ";" for ';', ";," for ',', and ";, " for ' '.
    for (const char cut : {';', ',', ' '}) {
        cuts.push_back(cut);
        if (cut == separator) break;
    }
    const std::vector<std::string> pieces = SplitAtAny(typed, cuts);
    std::vector<std::string> tags;
    TagList seen(separator);
    for (const std::string& piece : pieces) {
        const std::string_view tag = platform::Trim(piece);
        // The seen list drops later case variants, so the first spelling typed is the one kept.
        if (tag.empty() || seen.Contains(tag)) continue;
        seen.Add(tag);
        tags.emplace_back(tag);
    }
    return tags;
}

char DetectSeparator(std::string_view S) {
    // The order of precedence is ';', then ',', then space. Text with none of them reads as ';'.
    if (S.find(';') != std::string_view::npos) return ';';
    if (S.find(',') != std::string_view::npos) return ',';
    if (S.find(' ') != std::string_view::npos) return ' ';
    return ';';
}

std::string RemoveChar(std::string_view S, char C) {
    std::string out;
    out.reserve(S.size());
    for (char c : S)
        if (c != C) out.push_back(c);
    return out;
}

std::optional<Completion> AutoComplete(std::string_view Typed, std::span<const std::string> Candidates) {
    if (Typed.empty()) return std::nullopt;
    const std::string typed = platform::LowerAscii(Typed);
    for (const std::string& candidate : Candidates) {
        if (candidate.size() < typed.size()) continue;
        const std::string head = platform::LowerAscii(std::string_view(candidate).substr(0, typed.size()));
        if (head != typed) continue;
        // An exact match ends the search, even if a later, longer candidate would also fit.
        if (candidate.size() == typed.size()) return std::nullopt;  // already complete
        Completion c;
        // Typed keeps the user's case, and the tail comes from the candidate. Both lengths are in
        // bytes, as SelStart and SelLength are.
        c.Text = std::string(Typed) + candidate.substr(Typed.size());
        c.SelStart = Typed.size();
        c.SelLength = candidate.size() - Typed.size();
        return c;
    }
    return std::nullopt;
}

}  // namespace formats
