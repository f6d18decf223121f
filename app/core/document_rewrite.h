#pragma once
// The one step by which a document is rewritten, for the tag run and the
// metadata editor alike: back it up, write it, read back what it now holds,
// and record that in the index. The index therefore always holds what the
// file holds, whatever the format could keep of what was written.

#include <functional>
#include <string>

#include "app/index/catalog.h"
#include "formats/info.h"
#include "formats/write_outcome.h"

namespace platform { class IniFile; }

namespace app {

// Reads a document's metadata into `info` (whose FileType is -1 on entry).
using ReadDocumentFn = std::function<void(const std::string& FileName, formats::Info& info)>;
// Writes `info` into the document and says how it went.
using WriteDocumentFn = std::function<formats::WriteOutcome(const std::string& FileName, const formats::Info& info)>;

// How documents are read and written; empty: ReadMetaData / WriteMetaData
// with the options of the settings.
struct DocumentIo {
    ReadDocumentFn Read;
    WriteDocumentFn Write;
};

struct RewriteResult {
    formats::WriteOutcome Outcome;
    // What the document holds after the write (the record written when it
    // cannot be read back). Meaningful when Outcome is ok.
    formats::Info Stored;
};

// Backs the document up (nothing written when a wanted copy could not be
// made: the outcome says why, with backupCopy set), writes `info`, and only when the write succeeded puts
// the backup copy in place, reads the document back and re-indexes it with
// what it holds. A failed write leaves the document, its backup generations
// and the index as they were.
RewriteResult RewriteDocument(const std::string& FileName, const formats::Info& info, Catalog& catalog,
                              const platform::IniFile& Ini, const DocumentIo& io = {});

// `io` with its empty members filled with ReadMetaData / WriteMetaData, whose
// options are made from `Ini` now.
DocumentIo WithDefaults(DocumentIo io, const platform::IniFile& Ini);

}  // namespace app
