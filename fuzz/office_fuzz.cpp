// Office packages and their metadata parts: input that starts like a zip
// package goes through both readers, and its metadata parts through both
// writers' edits; anything else is taken as a metadata part and edited by
// both writers' edits. Damaged input may raise FormatError, nothing else.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/format_error.h"
#include "formats/office/office_metadata.h"
#include "formats/office/office_package.h"
#include "platform/ini_file.h"

namespace {

const platform::IniFile& Settings() {
    static const platform::IniFile ini;
    return ini;
}

void EditPart(std::string_view part) {
    formats::Info info;
    info.Keywords = "a;\"b;c\";;d";
    info.Title = "t";
    info.ModDate = "2024-01-01T00:00:00Z";
    try {
        formats::EditDocxCorePart(part, info, "fuzz.docx");
    } catch (const formats::FormatError&) {
    }
    try {
        formats::EditOdfMetaPart(part, info, "fuzz.odt");
    } catch (const formats::FormatError&) {
    }
}

// The package's metadata parts as the writers would edit them.
void EditPackageParts(std::span<const uint8_t> bytes) {
    try {
        const formats::OfficePackage package(bytes, "fuzz.zip");
        for (const char* name : {formats::kDocxMetadataPart, formats::kOdfMetadataPart}) {
            const int64_t index = package.Find(name);
            if (index >= 0) EditPart(package.Read(uint64_t(index)));
        }
    } catch (const formats::FormatError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    formats::Info info;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        try {
            formats::ReadDocxInfoFrom(info, bytes, "fuzz.docx", true, Settings());
        } catch (const formats::FormatError&) {
        }
        try {
            formats::ReadOdfInfoFrom(info, bytes, "fuzz.odt", true, Settings());
        } catch (const formats::FormatError&) {
        }
        EditPackageParts(bytes);
        return 0;
    }
    EditPart(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
