#pragma once
// The one place that chooses a document's reader (by its extension) and its
// writer (by Info::FileType), and that turns the settings into the options
// the readers and writers take. The tag pipeline, the index rebuild, the
// metadata editor, the folder operations and metatool all go through here.
//
// And the one step by which a document is rewritten, for the tag run and the
// metadata editor alike: back it up, write it, read back what it now holds,
// and record that in the index. The index therefore always holds what the
// file holds, whatever the format could keep of what was written.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/document_rules.h"
#include "app/index/catalog.h"
#include "formats/info.h"
#include "formats/options.h"
#include "platform/clock.h"
#include "platform/file_outcome.h"

namespace app {

// The kinds of document, one for each extension Morvel reads (the list's icons).
enum class DocumentKind { Pdf, Docx, Xlsx, Pptx, Odt, Ods, Odp, Odg, Jpg, Mp3, Other };

// The documents Morvel reads, by upper-case extension: the one list behind
// ReadMetaData, HasReader, the rebuild's file masks and the kinds of document.
struct ReadableExtension {
    std::string_view Extension;
    formats::FileTypeCode Kind;
    DocumentKind Document;
};
inline constexpr ReadableExtension kReadableExtensions[] = {
    {"PDF", formats::ftPdf, DocumentKind::Pdf},          {"DOCX", formats::ftOoxml, DocumentKind::Docx},
    {"XLSX", formats::ftOoxml, DocumentKind::Xlsx},      {"PPTX", formats::ftOoxml, DocumentKind::Pptx},
    {"ODT", formats::ftOpenDocument, DocumentKind::Odt}, {"ODS", formats::ftOpenDocument, DocumentKind::Ods},
    {"ODP", formats::ftOpenDocument, DocumentKind::Odp}, {"ODG", formats::ftOpenDocument, DocumentKind::Odg},
    {"JPG", formats::ftJpeg, DocumentKind::Jpg},         {"MP3", formats::ftMp3, DocumentKind::Mp3},
};

// The kind of document the file's extension names; Other for none Morvel reads.
DocumentKind DocumentKindOf(const std::string& FileName);

// The extension of `FileName` without its dot, ASCII letters upper-cased.
std::string UpperExtension(const std::string& FileName);
// The kind of document the file's extension names; nothing when there is no
// reader for it.
std::optional<formats::FileTypeCode> ReadableKind(const std::string& FileName);
// True when ReadMetaData has a reader for the file's extension.
bool HasReader(const std::string& FileName);
// "*.PDF", "*.DOCX" ...: a mask for every extension with a reader.
std::vector<std::string> ReadableFileMasks();

// Fills `info` with the reader for the file's extension; an extension without
// a reader leaves `info` as it was. What a reader raises passes through.
void ReadMetaData(const std::string& FileName, formats::Info& info, const formats::ReadOptions& options);

// Writes `info` with the writer for info.FileType; a writer that stamps a
// modification date takes the time from `clock`. The outcome says whether the
// document was written and, when not, why (WriteOutcomeText words it for the
// user); a failed write leaves the document as it was. What a writer raises
// becomes the outcome, except bugs (std::logic_error and its kin), which pass
// through.
platform::FileOutcome WriteMetaData(const std::string& FileName, const formats::Info& info,
                                    const formats::WriteOptions& options,
                                    const platform::Clock& clock = platform::SystemClock());

// Info::FileType before a reader has filled the record: a read that leaves
// it so found no reader, or none that could read the document.
inline constexpr int32_t kNoReader = -1;

// How documents are read and written: in the application the formats
// (FormatsIo); the session owns the one in use, and a test puts its own in
// its place once (Session::replaceDocumentIo). Both may be called on several
// threads at once: a rebuild reads on many.
class DocumentIo {
public:
    virtual ~DocumentIo() = default;
    // Reads a document's metadata into `info` (whose FileType is kNoReader on
    // entry; left so, there was no reader for it). What a reader raises passes through.
    virtual void Read(const std::string& FileName, formats::Info& info, const formats::ReadOptions& options) const = 0;
    // Writes `info` into the document and says how it went.
    virtual platform::FileOutcome Write(const std::string& FileName, const formats::Info& info,
                                        const formats::WriteOptions& options) const = 0;
};

// ReadMetaData and WriteMetaData: the documents as the formats read and write them.
const DocumentIo& FormatsIo();

struct RewriteResult {
    platform::FileOutcome outcome;
    // What the document holds after the write (the record written when it
    // cannot be read back). Meaningful when `outcome` is ok.
    formats::Info stored;
};

// True when a document's tag text, read back after a write, holds the tags
// that were written: the same tags, spelled alike, however the text joins them.
bool HoldsTheTagsWritten(const std::string& readBack, const std::string& written);

// Backs the document up (nothing written when a wanted copy could not be
// made: the outcome says why, with backupCopy set), writes `info`, and only when the write succeeded puts
// the backup copy in place, reads the document back and re-indexes it with
// what it holds. A failed write leaves the document, its backup generations
// and the index as they were.
RewriteResult RewriteDocument(const std::string& FileName, const formats::Info& info, Catalog& catalog,
                              const DocumentRules& rules, const DocumentIo& io = FormatsIo());

}  // namespace app
