// Loads the index files of one folder and nothing else, and prints the
// process's peak resident memory (VmHWM, of this program's own address
// space: rusage would count the parent's memory too when it started this
// one by vfork). bench/catalog_bench.cpp runs it.
// Usage: catalog_load_probe <folder>/   Exit status 0 when all four tables loaded.
//
// With --session the folder is a session's data folder: the session opens
// (settings, pool, index) and closes without a change, and the probe prints
// the peak after the opening, the peak after the close and the close's
// seconds (what the window adds of its own is not counted). With
// --session-change one document gets one more tag before the close, which
// then saves the index.

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/session.h"
#include "app/index/catalog.h"
#include "app/index/catalog_files.h"

namespace {

void PrintPeak(const char* label) {
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0 || std::strncmp(line, "VmRSS:", 6) == 0)
                std::printf("%s%s", label, line);
        std::fclose(status);
    }
}

// One document of the index gets one more tag, as a tag run records it.
void ChangeOneDocument(app::Catalog& catalog) {
    const std::vector<int32_t> ids = catalog.AllDocIDs();
    if (ids.empty()) return;
    const std::string path = catalog.FileOfDocID(ids[ids.size() / 2]);
    formats::Info info;
    for (const std::string& tag : catalog.TagsOfDocument(path)) info.Keywords += tag + ";";
    info.Keywords += "changed";
    catalog.ReindexDocument(path, info);
}

int OpenAndClose(const std::string& folder, bool changeOne) {
    app::Session session(folder);
    session.open();
    std::printf("%zu documents\n", session.catalog().DocumentCount());
    PrintPeak("open ");
    if (changeOne) ChangeOneDocument(session.catalog());
    // An index file written anew is another file (a rename brings another inode).
    auto identities = [&] {
        std::string ids;
        for (app::CatalogTable t : app::kCatalogTables) {
            struct stat st {};
            ::stat(app::CatalogFilePath(folder, t).c_str(), &st);
            ids += std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_nsec) + " ";
        }
        return ids;
    };
    const std::string before = identities();
    const auto start = std::chrono::steady_clock::now();
    const auto failures = session.close({"/", 800, 600});
    std::printf("close_seconds: %.4f\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::printf("close_files_written: %d\n", identities() == before ? 0 : 4);
    PrintPeak("close ");
    return failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "--session") == 0) return OpenAndClose(argv[1], false);
    if (argc == 3 && std::strcmp(argv[2], "--session-change") == 0) return OpenAndClose(argv[1], true);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <index folder>/ [--session | --session-change]\n", argv[0]);
        return 2;
    }
    // As the session loads: noting where the files' pieces lie.
    app::Catalog c;
    app::CatalogFileCache cache;
    const auto loaded = app::LoadCatalog(c, argv[1], cache);
    const bool all = loaded[0] && loaded[1] && loaded[2] && loaded[3];
    std::printf("%zu documents, %zu pairs\n", c.DocumentCount(), c.Table(app::CatalogTable::TMatch).RecordCount());
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0) std::fputs(line, stdout);
        std::fclose(status);
    }
    return all ? 0 : 1;
}
