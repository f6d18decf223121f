#pragma once
// Listing the files of a folder (and of its subfolders) whose names match
// masks, as they come or in the order of TextSortsBefore, optionally removing
// the stale temporary files of interrupted writes met on the way.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Whether a listing also removes the stale temporary files of interrupted
// writes it meets (see RemoveStaleTemporaryFiles, platform/safe_replace.h).
enum class StaleTemporaries { Keep, Remove };

// The files below `dir` whose names match one of `masks` ("*.pdf", "*.docx";
// '*' and '?', without regard to case), optionally in subfolders too. Paths
// are `dir` joined with the relative path. Folders reached twice (through
// links) are listed once.
std::vector<std::string> ListFiles(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                                   StaleTemporaries stale = StaleTemporaries::Keep);
// The files ListFiles lists, handed out in the order of TextSortsBefore
// (platform/text_compare.h) while the listing goes on: `found` is given, in
// that order, each run of files as soon as no file still to be found can sort
// before them, and every file once. A folder reached twice (through links) is
// listed once, under whichever of its paths is listed first, as in ListFiles
// (the folders here are listed in the order of their paths). `found` may take
// the files out of the vector; returning false ends the listing. With
// `recursive`, a few threads list the folders ahead of that order (and
// remove stale temporaries there, also in folders listed ahead of a listing
// that then ends early); `found` is called on the calling thread.
void ListFilesSorted(const std::string& dir, const std::vector<std::string>& masks, bool recursive,
                     StaleTemporaries stale, const std::function<bool(std::vector<std::string>& files)>& found);
bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace platform
