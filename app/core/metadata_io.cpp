#include "app/core/metadata_io.h"

#include "formats/mp3/mp3.h"
#include "formats/office/office_metadata.h"
#include "formats/pdf/pdf_reader.h"
#include "formats/pdf/pdf_writer.h"
#include "imagemeta/container/jpeg_tags.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/text_compare.h"

namespace app {

std::string UpperExtension(const std::string& FileName) {
    const std::string ext = platform::ExtractFileExt(FileName);
    return platform::UpperAscii(ext.empty() ? ext : ext.substr(1));
}

namespace {

// The entry of kReadableExtensions for the file's extension, if any.
const ReadableExtension* ReadableExtensionOf(const std::string& FileName) {
    const std::string ext = UpperExtension(FileName);
    for (const ReadableExtension& r : kReadableExtensions)
        if (r.Extension == ext) return &r;
    return nullptr;
}

}  // namespace

std::optional<formats::FileTypeCode> ReadableKind(const std::string& FileName) {
    const ReadableExtension* r = ReadableExtensionOf(FileName);
    return r ? std::optional(r->Kind) : std::nullopt;
}

DocumentKind DocumentKindOf(const std::string& FileName) {
    const ReadableExtension* r = ReadableExtensionOf(FileName);
    return r ? r->Document : DocumentKind::Other;
}

bool HasReader(const std::string& FileName) { return ReadableKind(FileName).has_value(); }

std::vector<std::string> ReadableFileMasks() {
    std::vector<std::string> masks;
    for (const ReadableExtension& r : kReadableExtensions) masks.push_back("*." + std::string(r.Extension));
    return masks;
}

void ReadMetaData(const std::string& FileName, formats::Info& info, const platform::IniFile& Ini) {
    const std::optional<formats::FileTypeCode> kind = ReadableKind(FileName);
    if (!kind) return;
    switch (*kind) {
        case formats::ftMp3: formats::ReadMp3Info(info, FileName); break;
        case formats::ftPdf: formats::ReadPdfInfo(info, FileName, true, Ini); break;
        case formats::ftOoxml: formats::ReadDocxInfo(info, FileName, true, Ini); break;
        case formats::ftOpenDocument: formats::ReadOdfInfo(info, FileName, true, Ini); break;
        case formats::ftJpeg: imagemeta::ReadJpgInfo(info, FileName); break;
    }
}

formats::WriteOutcome WriteMetaData(const std::string& FileName, const formats::Info& info,
                                    const platform::IniFile& Ini, const platform::Clock& clock) {
    switch (info.FileType) {
        case formats::ftPdf:
            return formats::WritePdfInfoOutcome(FileName, info, Ini, clock);
        case formats::ftOoxml:
            return formats::WriteDocxInfoOutcome(FileName, info, Ini, clock);
        case formats::ftOpenDocument:
            return formats::WriteOdfInfoOutcome(FileName, info, Ini, clock);
        case formats::ftJpeg:
            return imagemeta::WriteJpgKeywordsOutcome(FileName, info.Keywords, info.ReadFrom);
        case formats::ftMp3:
            return formats::WriteMp3InfoOutcome(FileName, info);
        default:
            return formats::WriteOutcome::Failed(formats::WriteFailure::NotSupported, FileName);
    }
}

}  // namespace app
