#pragma once
// ReadPdfInfo: the document texts of a PDF file and the bookkeeping that the
// writer needs to append an incremental update to it.

#include <string>

#include "formats/info.h"
#include "formats/options.h"
#include "formats/pdf/pdf_scan.h"

namespace formats {

// Reads the file (memory-mapped) and parses it. A file that cannot be opened
// raises platform::IoError; one of 2 GiB or more, or a number or string the
// parser cannot convert, raises FormatError.
void ReadPdfInfo(Info& info, const std::string& FileName, const ReadOptions& options);

// The parser behind ReadPdfInfo: bytes in, record out.
void ParsePdfInfo(Info& info, PdfBytes data, const ReadOptions& options);

}  // namespace formats
