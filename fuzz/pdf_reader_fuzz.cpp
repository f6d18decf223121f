// The PDF reader on arbitrary bytes: the scanner, the cross-reference chain
// and streams, object streams, inflate, the XMP packet and the security
// handler; then the writer's update for what was read, built in memory.
// Conversion errors are a clear failure; anything else is a fault.

#include <cstddef>
#include <cstdint>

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
    formats::BuildPdfUpdate({data, size}, info, formats::WriteOptions{}, platform::DateTime{});
    return 0;
}
