#pragma once
// Pure functions on tag texts: the pieces of a typed, pasted or stored text,
// the tags the selected documents share, the new tags of one document, and
// the cleaning of a tag text's ends. Tags compare whole, trimmed and without
// regard to case.

#include <string>
#include <string_view>
#include <vector>

#include "formats/info.h"
#include "formats/tag_list.h"

namespace app {

// The tags of `Text` split at `Separator` (quotes as in every tag list),
// each trimmed; empty pieces dropped; sorted without regard to case, each
// tag once.
formats::TagList SplitTags(std::string_view Text, char Separator);

// True when `Tags` holds `Tag` (trimmed, without regard to case).
bool HoldsTag(const formats::TagList& Tags, std::string_view Tag);

// The tags that every one of `TagTexts` holds (each text split at
// `Separator`), sorted without regard to case, spelled as in the last text.
// No text, or one without tags, gives none.
std::vector<std::string> CommonTags(const std::vector<std::string>& TagTexts, char Separator);

// The new tag text of a document among several selected ones: its tags
// (`Keywords` split at `Separator`) without those of `RemoveTags`, in the
// document's own spelling, plus those of `AddTags` it does not hold yet.
// Sorted, each tag once, joined with `Separator`.
std::string MergeKeywords(std::string_view Keywords, std::string_view RemoveTags, std::string_view AddTags,
                          char Separator);

// The new tag text of the one selected document: `AddTags` is its new list
// (the tag list showed what the index knows). Tags the document carries that
// `IndexedTags` does not show (a document not indexed, or changed by another
// program since the last rebuild) are kept, unless `RemoveTags` names them.
// When the index shows every tag the document carries, the result is `AddTags`.
std::string SingleDocumentKeywords(std::string_view Keywords, const std::vector<std::string>& IndexedTags,
                                   std::string_view RemoveTags, std::string_view AddTags, char Separator);

// Deletes one space, ',' or ';' at each end of `Keywords`.
std::string TrimTagSeparators(std::string_view Keywords);
void TrimTagSeparators(formats::Info& Info);

// True when both texts hold the same tags, each split at the separator found
// in it (as the index splits a document's text), trimmed, without regard to case.
bool SameTagsAsIndexed(std::string_view A, std::string_view B);

}  // namespace app
