#pragma once
// What a tag command does to a document's tag text. Every text is read with
// formats::TagsOfText and written with formats::TagTextOf, so a command sees
// the tags the index and the tag list see, and its result reads back as
// the same tags everywhere.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/info.h"
#include "formats/tag_list.h"

namespace app {

// What a command does to the tags of each document it acts on: the tags that
// go and the tags that come. Tags compare trimmed and without regard to case;
// a tag both removed and added stays.
struct TagChange {
    std::vector<std::string> remove;
    std::vector<std::string> add;
    bool operator==(const TagChange&) const = default;
};

// Whether a tag text fits where a document keeps it (an MP3 file's ID3 v1
// comment holds 28 to 30 bytes); empty: every text fits.
using TagTextFits = std::function<bool(const std::string& text)>;

struct ChangedTags {
    // The document's new tag text, written with the separator in force.
    std::string text;
    // Added tags that did not fit; the document keeps every tag it held.
    std::vector<std::string> leftOut;
    // False when even the tags the document keeps do not fit: nothing may be
    // written.
    bool fits = true;
    // False when the document's tags stay as they were (only their text
    // might differ, for instance in its separator).
    bool changed = false;
};

// A document's new tags: its own (`Keywords`) without those of
// `change.remove`, in the document's spelling, plus those of `change.add` it
// does not hold yet, in the order given while they fit. A tag the document
// held is never dropped to make room for a new one.
ChangedTags ApplyTagChange(std::string_view Keywords, const TagChange& change, char Separator,
                           const TagTextFits& fits = {});

// The tags every one of the documents holds, sorted without regard to case,
// spelled as in the last document. No document gives none.
std::vector<std::string> CommonTags(const std::vector<std::vector<std::string>>& TagsOfDocuments);

// Deletes one space, ',' or ';' at each end of `Keywords`.
std::string TrimTagSeparators(std::string_view Keywords);
void TrimTagSeparators(formats::Info& Info);

}  // namespace app
