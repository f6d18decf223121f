#pragma once
// The one road by which tags reach documents: for each selected document in
// turn, read it, apply the command's change to the tags it holds itself,
// then rewrite it (backup, write, read back, index) through RewriteDocument.
//
// Each document's new tags are its own tags as the file holds them when it is
// written, minus the removed ones, plus the added ones: never a list made
// elsewhere, so a stale tag list or index cannot take a tag from a document.
//
// A document that fails (vanished, unknown kind, damaged, refused, backup
// impossible, a reader or writer exception, a writer's failure) is counted,
// left as it was, and keeps its rows in the index; the run goes on with the
// next one. Cancel stops before the next document.

#include <functional>
#include <string>
#include <vector>

#include "app/core/metadata_io.h"
#include "app/core/tag_text.h"
#include "app/index/catalog.h"
#include "formats/info.h"
#include "platform/file_outcome.h"

namespace app {

struct TagUpdateCallbacks {
    // After each document: its path and the number of documents done.
    std::function<void(const std::string& FileName, int Done)> progress;
    // Before each document; true stops the run there.
    std::function<bool()> cancelled;
    // How documents are read and written; none: FormatsIo (the session's
    // DocumentIo in the window).
    const DocumentIo* io = nullptr;
};

// Added tags a document could not hold (an ID3 v1 comment holds 28 to 30
// bytes); it keeps every tag it held.
struct TagsLeftOut {
    std::string file;
    std::vector<std::string> tags;
};

struct TagUpdateResult {
    int errors = 0;
    // Why each failed document was not written (WriteOutcomeText words it):
    // Vanished or NotAFile, NotSupported for a kind without a reader, why it
    // could not be read (OutcomeOfFailedRead), why no backup copy could be
    // made (backupCopy set), TooLarge when even the tags it keeps do not fit,
    // or the writer's own outcome.
    std::vector<platform::FileOutcome> failures;
    std::vector<TagsLeftOut> leftOut;
    int written = 0;
    // Documents whose tags were already what the change asks: not rewritten.
    int unchanged = 0;
    bool cancelled = false;
};

// Applies `change` to each of `FileNames` in order; the new tag texts are
// joined with the separator of `rules`, the one the documents are read with.
TagUpdateResult UpdateTagsOfSelectedFiles(const std::vector<std::string>& FileNames, const TagChange& change,
                                          Catalog& catalog, const DocumentRules& rules,
                                          const TagUpdateCallbacks& callbacks = {});

// Whether a tag text fits where the document keeps its tags: an MP3 file's
// ID3 v1 comment (28 or 30 bytes, as its block has a track number or not);
// every text fits the other kinds.
TagTextFits TagTextFitsFormat(const std::string& FileName, const formats::Info& info);

}  // namespace app
