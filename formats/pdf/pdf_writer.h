#pragma once
// WritePdfInfo: stores the texts of an Info record in the PDF file they were
// read from, without rebuilding the document: the XMP packet is rewritten in
// place at its old length where that is safe, and an incremental update with
// a new version of the Info dictionary (and, where needed, a new metadata
// stream and catalog) is appended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/info.h"
#include "formats/options.h"
#include "formats/pdf/pdf_scan.h"
#include "platform/clock.h"
#include "platform/file_outcome.h"

namespace formats {

// The changes of one write: bytes replaced in place and bytes appended.
struct PdfUpdate {
    bool Ok = false;           // false: the document must not be written
    int64_t PatchOffset = -1;  // -1: no bytes are replaced
    std::string Patch;
    std::string Appended;
};

// Builds the changes for the file `original` that `info` was read from,
// stamping `now` (local time) as the modification date when `options` ask
// for it. Nothing is written here. `holdsSignature` tells whether the file
// holds a signature's byte ranges, when the caller found that out already
// (by reading the file a piece at a time rather than touching every page of
// a mapped one); otherwise `original` is searched.
PdfUpdate BuildPdfUpdate(PdfBytes original, Info info, const WriteOptions& options, const platform::DateTime& now,
                         std::optional<bool> holdsSignature = std::nullopt);

// The key of a signature's byte ranges, which never move once signed.
inline constexpr std::string_view kSignatureRangesKey = "/ByteRange";

// Writes `info` into the PDF file it was read from, stamping the time of
// `clock` when `options` ask for it. Done when the file was replaced by
// its new version; otherwise the file is byte for byte as it was and the
// outcome says why: not a PDF, the record lacks what an update needs, or the
// read found the chain of cross-reference sections broken or the Info
// dictionary unreadable (Damaged), an encrypted document's key is unknown
// (Encrypted), the file is read-only, missing, a folder, changed since it was
// read, or writing failed.
platform::FileOutcome WritePdfInfo(const std::string& FileName, const Info& info, const WriteOptions& options,
                                   const platform::Clock& clock = platform::SystemClock());

}  // namespace formats
