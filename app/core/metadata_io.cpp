#include "app/core/metadata_io.h"

#include "formats/mp3/mp3.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/text_compare.h"

namespace app {

std::string UpperExtension(const std::string& FileName) {
    const std::string ext = platform::ExtractFileExt(FileName);
    return platform::UpperAscii(ext.empty() ? ext : ext.substr(1));
}

bool HasReader(const std::string& FileName) {
    const std::string ext = UpperExtension(FileName);
    return ext == "MP3";
}

void ReadMetaData(const std::string& FileName, formats::Info& info, const platform::IniFile& Ini) {
    (void)Ini;
    const std::string ext = UpperExtension(FileName);
    if (ext == "MP3") formats::ReadMp3Info(info, FileName);
}

bool WriteMetaData(const std::string& FileName, const formats::Info& info, const platform::IniFile& Ini) {
    (void)Ini;
    switch (info.FileType) {
        case formats::ftMp3:
            return formats::WriteMp3Info(FileName, info);
        default:
            return false;
    }
}

}  // namespace app
