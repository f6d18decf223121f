// The set file that ties the four index files into one set, as it lies on
// disk beside the files of a sound index and, under the temporary names a
// save ended before its renames leaves, the files of another one. Any set
// file loads without a fault; each table of a load that is not called
// damaged is one of the two indexes' own, and no table is left without its file.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "app/index/catalog.h"
#include "app/index/catalog_files.h"
#include "platform/file_listing.h"
#include "platform/file_ops.h"
#include "platform/file_reading.h"
#include "platform/safe_replace.h"

namespace {

app::Catalog MakeIndex(int documents) {
    app::Catalog c;
    c.SetCategoryOfTag([](const std::string& tag) { return tag[0] == 't' ? std::string("group") : std::string(); });
    for (int d = 0; d < documents; ++d) {
        formats::Info info;
        info.Keywords = "t" + std::to_string(d % 7) + ";u" + std::to_string(d % 3);
        c.AddFileToCatalog("/docs/" + std::to_string(d) + ".pdf", info);
    }
    return c;
}

struct Folder {
    std::string dir;
    app::Catalog sound = MakeIndex(40), other = MakeIndex(25);
    std::map<std::string, std::vector<uint8_t>> files;  // name -> bytes

    Folder() {
        const char* base = std::getenv("TMPDIR");
        dir = platform::MakeUniqueDirectory(base && *base ? base : "/tmp", "morvel-fuzz-") + "/";
        app::SaveCatalog(other, dir);
        for (const char* table : app::CatalogTableNames) {
            const std::string name = std::string(table) + ".dat";
            files["." + name + ".pending000.tmp"] = platform::ReadWholeFile(dir + name);
        }
        app::SaveCatalog(sound, dir);
        for (const char* table : app::CatalogTableNames) {
            const std::string name = std::string(table) + ".dat";
            files[name] = platform::ReadWholeFile(dir + name);
        }
    }
    ~Folder() { platform::RemoveTree(dir); }

    // Every file as it was, and nothing else.
    void Restore() {
        for (const std::string& path : platform::ListFiles(dir, {"*"}, false))
            if (!files.count(platform::ExtractFileName(path))) platform::DeleteFileAt(path);
        for (const auto& [name, bytes] : files) {
            if (platform::FileExists(dir + name) && platform::ReadWholeFile(dir + name) == bytes) continue;
            platform::AtomicReplaceFile(dir + name, bytes);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    folder.Restore();
    platform::AtomicReplaceFile(app::IndexSetPath(folder.dir), {data, size});
    app::Catalog loaded;
    const app::IndexLoad load = app::LoadIndexFiles(loaded, folder.dir);
    if (!load.damaged)
        for (app::CatalogTable table : app::kCatalogTables) {
            const auto stream = loaded.Table(table).SaveToStream();
            if (stream != folder.sound.Table(table).SaveToStream() &&
                stream != folder.other.Table(table).SaveToStream())
                std::abort();
        }
    // A file renamed into place left no table without its file.
    for (const char* table : app::CatalogTableNames)
        if (!platform::FileExists(folder.dir + table + ".dat")) std::abort();
    return 0;
}
