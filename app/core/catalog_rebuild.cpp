#include "app/core/catalog_rebuild.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/core/metadata_io.h"
#include "app/core/status_text.h"
#include "app/core/text_template.h"
#include "formats/tag_list.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/text_compare.h"

namespace app {

std::vector<std::string> ListCatalogFiles(const std::string& Root, bool IncludeSubs) {
    auto files = platform::ListFiles(Root, ReadableFileMasks(), IncludeSubs);
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const int c = platform::CompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return files;
}

bool SkippedByRebuild(const std::string& Path) {
    return Path.find(".backup") != std::string::npos || platform::ExtractFileName(Path).starts_with("~$");
}

RebuildResult BuildCatalog(Catalog& catalog, const std::string& Root, platform::IniFile& Ini,
                           const RebuildCallbacks& callbacks) {
    const auto start = std::chrono::steady_clock::now();
    RebuildResult result;
    const auto files = ListCatalogFiles(Root, Ini.ReadBool("Prompts", "Include_subs", true));
    catalog.Clear();
    for (const auto& path : files) {
        if (SkippedByRebuild(path)) continue;
        ++result.Count;
        if (callbacks.Progress) callbacks.Progress(path, result.Count);
        try {
            formats::Info info;  // a fresh record: nothing of the last document carries over
            if (callbacks.ReadDocument) callbacks.ReadDocument(path, info);
            else ReadMetaData(path, info, Ini);
            catalog.AddFileToCatalog(path, info);
        } catch (const std::exception&) {
            ++result.Failures;
            result.FailedFiles.push_back(path);
        }
        if (callbacks.Cancelled && callbacks.Cancelled()) {
            result.Cancelled = true;
            break;
        }
    }
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.Cancelled) Ini.WriteBool("Catalog", "Exists", true);
    return result;
}

std::string FormatSeconds(double Seconds, char DecimalSeparator) {
    // Rounded to 8 significant digits first, then shown with 4 decimals.
    return FormatFixed(std::isfinite(Seconds) ? Seconds : 0.0, 4, 8, DecimalSeparator);
}

std::string CatalogBuiltText(int Count, double Seconds, char DecimalSeparator, std::string_view Template) {
    return FillTemplate(Template, {std::to_string(Count), FormatSeconds(Seconds, DecimalSeparator)});
}

}  // namespace app
