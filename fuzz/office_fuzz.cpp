// Office packages and their metadata parts: input that starts like a zip
// package goes through both readers, its metadata parts through both
// writers' edits, and its lists through what a write that adds a metadata
// part does with them; input that starts like a compound file goes through
// the readers and the search for an encrypted package; anything else is taken
// as a metadata part and edited by both writers' edits. Damaged input may
// raise FormatError, nothing else. A part read without the zip library must
// be what the zip library reads.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/format_error.h"
#include "formats/office/compound_file.h"
#include "formats/office/office_metadata.h"
#include "formats/office/office_package.h"
#include "formats/office/package_manifest.h"
#include "formats/office/plain_package.h"

namespace {

void EditPart(std::string_view part) {
    formats::Info info;
    info.Keywords = "a;\"b;c\";;d";
    info.Title = "t";
    info.ModDate = "2024-01-01T00:00:00Z";
    try {
        formats::EditDocxCorePart(part, info, "fuzz.docx");
    } catch (const formats::FormatError&) {}
    try {
        formats::EditOdfMetaPart(part, info, "fuzz.odt");
    } catch (const formats::FormatError&) {}
}

// The package's metadata parts as the writers would edit them.
void EditPackageParts(std::span<const uint8_t> bytes) {
    try {
        const formats::OfficePackage package(bytes, "fuzz.zip");
        for (const char* name : {formats::kDocxMetadataPart, formats::kOdfMetadataPart}) {
            const int64_t index = package.Find(name);
            if (index >= 0) EditPart(package.Read(uint64_t(index)));
        }
    } catch (const formats::FormatError&) {}
}

// What a write that gives the package a metadata part reads and changes.
void NameNewParts(std::span<const uint8_t> bytes) {
    try {
        const formats::OfficePackage entries(bytes, "fuzz.zip");
        const formats::DocxCorePart core = formats::LocateDocxCorePart(entries);
        if (!core.name.empty()) formats::NewDocxCorePart(entries, core.name);
        formats::NewOdfMetaPart(entries);
        formats::IsEncryptedOdfEntry(entries, formats::kOdfMetadataPart);
    } catch (const formats::FormatError&) {}
}

// Where the quick reading of a part answers, the zip library gives the same.
void CompareWithLibrary(std::span<const uint8_t> bytes) {
    for (const char* name : {formats::kDocxMetadataPart, formats::kOdfMetadataPart}) {
        std::string quick;
        const formats::PlainPart answer = formats::ReadPlainPackagePart(bytes, name, formats::kMaxPartSize, quick);
        if (answer == formats::PlainPart::NotPlain) continue;
        try {
            const formats::OfficePackage package(bytes, "fuzz.zip");
            const int64_t index = package.Find(name);
            if ((index >= 0) != (answer == formats::PlainPart::Read)) __builtin_trap();
            if (index >= 0 && package.Read(uint64_t(index)) != quick) __builtin_trap();
        } catch (const formats::FormatError&) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    formats::Info info;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        try {
            formats::ReadDocxInfoFrom(info, bytes, "fuzz.docx", formats::ReadOptions{});
        } catch (const formats::FormatError&) {}
        try {
            formats::ReadOdfInfoFrom(info, bytes, "fuzz.odt", formats::ReadOptions{});
        } catch (const formats::FormatError&) {}
        EditPackageParts(bytes);
        NameNewParts(bytes);
        CompareWithLibrary(bytes);
        return 0;
    }
    if (formats::IsCompoundFile(bytes)) {
        formats::HoldsEncryptedPackage(bytes);
        try {
            formats::ReadDocxInfoFrom(info, bytes, "fuzz.docx", formats::ReadOptions{});
        } catch (const formats::FormatError&) {}
        return 0;
    }
    EditPart(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
