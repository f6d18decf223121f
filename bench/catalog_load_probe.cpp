// Loads the index files of one folder and nothing else, and prints the
// process's peak resident memory (VmHWM, of this program's own address
// space: rusage would count the parent's memory too when it started this
// one by vfork). bench/catalog_bench.cpp runs it.
// Usage: catalog_load_probe <folder>/   Exit status 0 when all four tables loaded.

#include <cstdio>
#include <cstring>

#include "app/core/catalog.h"
#include "app/core/catalog_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <index folder>/\n", argv[0]);
        return 2;
    }
    // As the session loads: noting where the files' pieces lie.
    app::Catalog c;
    app::CatalogFileCache cache;
    const auto loaded = app::LoadCatalog(c, argv[1], cache);
    const bool all = loaded[0] && loaded[1] && loaded[2] && loaded[3];
    std::printf("%zu documents, %zu pairs\n", c.TDoks.RecordCount(), c.TMatch.RecordCount());
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0) std::fputs(line, stdout);
        std::fclose(status);
    }
    return all ? 0 : 1;
}
