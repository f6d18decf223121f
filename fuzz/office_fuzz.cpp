// Office packages and their metadata parts: input that starts like a zip
// package goes through both readers; anything else is taken as a metadata
// part and edited by both writers' edits. Damaged input may raise
// FormatError, nothing else.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/format_error.h"
#include "formats/office/office_metadata.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const platform::IniFile ini;
    const std::span<const uint8_t> bytes(data, size);
    formats::Info info;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        try {
            formats::ReadDocxInfoFrom(info, bytes, "fuzz.docx", true, ini);
        } catch (const formats::FormatError&) {
        }
        try {
            formats::ReadOdfInfoFrom(info, bytes, "fuzz.odt", true, ini);
        } catch (const formats::FormatError&) {
        }
        return 0;
    }
    const std::string_view part(reinterpret_cast<const char*>(data), size);
    info.Keywords = "a;\"b;c\";;d";
    info.Title = "t";
    info.ModDate = "2024-01-01T00:00:00Z";
    try {
        formats::EditDocxCorePart(part, info, "fuzz.docx");
    } catch (const formats::FormatError&) {
    }
    try {
        formats::EditOdfMetaPart(part, info, ini, "fuzz.odt");
    } catch (const formats::FormatError&) {
    }
    return 0;
}
