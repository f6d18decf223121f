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

bool IsOoxml(const std::string& ext) { return ext == "DOCX" || ext == "XLSX" || ext == "PPTX"; }
bool IsOpenDocument(const std::string& ext) { return ext == "ODT" || ext == "ODS" || ext == "ODP" || ext == "ODG"; }

}  // namespace

bool HasReader(const std::string& FileName) {
    const std::string ext = UpperExtension(FileName);
    return ext == "MP3" || ext == "PDF" || ext == "JPG" || IsOoxml(ext) || IsOpenDocument(ext);
}

void ReadMetaData(const std::string& FileName, formats::Info& info, const platform::IniFile& Ini) {
    const std::string ext = UpperExtension(FileName);
    if (ext == "MP3") formats::ReadMp3Info(info, FileName);
    else if (ext == "PDF") formats::ReadPdfInfo(info, FileName, true, Ini);
    else if (IsOoxml(ext)) formats::ReadDocxInfo(info, FileName, true, Ini);
    else if (IsOpenDocument(ext)) formats::ReadOdfInfo(info, FileName, true, Ini);
    else if (ext == "JPG") imagemeta::ReadJpgInfo(info, FileName);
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
            return imagemeta::WriteJpgKeywordsOutcome(FileName, info.Keywords);
        case formats::ftMp3:
            return formats::WriteMp3InfoOutcome(FileName, info);
        default:
            return formats::WriteOutcome::Failed(formats::WriteFailure::NotSupported, FileName);
    }
}

}  // namespace app
