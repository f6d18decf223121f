// The PDF reader on arbitrary bytes: the scanner, the cross-reference chain
// and streams, object streams, inflate, the XMP packet and the security
// handler; then the writer's update for what was read, built in memory.
// Conversion errors are a clear failure; anything else is a fault, and so is
// an update built for a file whose cross-reference chain was found broken.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/format_error.h"
#include "formats/info.h"
#include "formats/pdf/pdf_reader.h"
#include "formats/pdf/pdf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    formats::Info info;
    try {
        formats::ParsePdfInfo(info, {data, size}, formats::ReadOptions{});
    } catch (const formats::FormatError&) {
        return 0;
    }
    info.Title = "T (new) \\";
    info.Keywords = "a;b";
    const formats::PdfUpdate update =
        formats::BuildPdfUpdate({data, size}, info, formats::WriteOptions{}, platform::DateTime{});
    // No update is appended to a file whose cross-reference chain is broken.
    if (update.Ok && !info.PdfDamage.empty()) std::abort();
    return 0;
}
