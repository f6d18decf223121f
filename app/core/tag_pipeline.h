#pragma once
// The one road by which tags reach documents: for each selected document in
// turn, read it, merge its tags, back it up, write it, and only then bring
// its rows in the index in step with what the document now holds.
//
// A document that fails (vanished, unknown kind, damaged, refused, backup
// impossible, a reader or writer exception, a writer's failure) is counted,
// left as it was, and keeps its rows in the index; the run goes on with the
// next one. Cancel stops before the next document.

#include <functional>
#include <string>
#include <vector>

#include "app/core/catalog.h"
#include "formats/info.h"
#include "formats/write_outcome.h"

namespace platform { class IniFile; }

namespace app {

// Reads a document's metadata into `info` (whose FileType is -1 on entry).
using ReadDocumentFn = std::function<void(const std::string& FileName, formats::Info& info)>;
// Writes `info` into the document and says how it went.
using WriteDocumentFn = std::function<formats::WriteOutcome(const std::string& FileName, const formats::Info& info)>;

struct TagUpdateCallbacks {
    // After each document: its path and the number of documents done.
    std::function<void(const std::string& FileName, int Done)> Progress;
    // Before each document; true stops the run there.
    std::function<bool()> Cancelled;
    // By default ReadMetaData / WriteMetaData with the settings of the run.
    ReadDocumentFn ReadDocument;
    WriteDocumentFn WriteDocument;
};

struct TagUpdateResult {
    int Errors = 0;
    // Why each failed document was not written (WriteOutcomeText words it):
    // Vanished or NotAFile, NotSupported for a kind without a reader, why it
    // could not be read (OutcomeOfFailedRead), why no backup copy could be
    // made (backupCopy set), or the writer's own outcome.
    std::vector<formats::WriteOutcome> Failures;
    // Written, but the format could not hold every tag (an ID3 v1 comment holds
    // 28 to 30 bytes): the document and the index keep the tags that fit.
    std::vector<std::string> ShortenedFiles;
    int Written = 0;
    bool Cancelled = false;
};

// Applies RemoveTags and AddTags (tag texts joined with Separator) to each
// of `FileNames` in order. With one document, AddTags is its new list (see
// SingleDocumentKeywords); with several, MergeKeywords applies to each.
TagUpdateResult UpdateTagsOfSelectedFiles(const std::vector<std::string>& FileNames, const std::string& RemoveTags,
                                          const std::string& AddTags, char Separator, Catalog& catalog,
                                          const platform::IniFile& Ini, const TagUpdateCallbacks& callbacks = {});

// Drops whole tags from the end of Keywords until the text fits where the
// document's format keeps it (an MP3 file's ID3 v1 comment). True when tags
// were dropped.
bool FitKeywordsToFormat(const std::string& FileName, formats::Info& info, char Separator);

// The tags the index pairs with the document, each exactly as recorded.
std::vector<std::string> IndexedTagsOf(const Catalog& catalog, const std::string& FileName);

}  // namespace app
